// What the parts of the conversion settings panel share: the record they bind, the strings, the
// window's "writing the controls" flag and the small builders of named controls.
#pragma once

#include "core/localization/app_strings.h"
#include "core/settings/conversion_settings.h"
#include "core/settings/enabling.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QPushButton;
class QSpinBox;
class QToolButton;

// The window owns all three; every panel of the window refers to the same ones.
struct TSettingsPanelContext {
    TConversionSettings &Settings;
    const TAppStrings &Strings;
    const bool &Updating; // true while the window writes the controls itself: no change goes back
};

// One part of the panel: it owns its controls, writes the user's changes into the record, shows the
// record and applies the enabling result to its controls.
class TSettingsPanel : public QWidget
{
    Q_OBJECT
public:
    explicit TSettingsPanel(const TSettingsPanelContext &ctx, QWidget *parent = nullptr);

    virtual void fillLists() = 0;          // the lists whose entries come from the string tables
    virtual void settingsToControls() = 0; // the record shown (the window holds its updating flag)
    virtual void applyEnabling(const TEnabling &e) = 0;
    // The texts of the current language; lists are refilled in place, and the record's automatic
    // entries take the new word for "Auto" (the window shows the record afterwards).
    virtual void setLang() = 0;
    // The encoders of the installed ffmpeg; a panel shows the ones it needs and lacks disabled.
    virtual void setEncoders(const QStringList &encoders) { Q_UNUSED(encoders); }

Q_SIGNALS:
    void settingsEdited(); // a change of the user's went into the record
    // The change also set fields that other controls show: the window shows the whole record again.
    void recordChanged();

protected:
    TConversionSettings &settings() { return m_ctx.Settings; }
    const TConversionSettings &settings() const { return m_ctx.Settings; }
    const TAppStrings &strings() const { return m_ctx.Strings; }

    // Calls apply with the signal's value when the user (not the window) changed the control.
    template <typename Sender, typename Owner, typename Arg, typename Apply>
    void onEdit(Sender *sender, void (Owner::*signal)(Arg), Apply apply)
    {
        connect(sender, signal, this, [this, apply](Arg value) {
            if (m_ctx.Updating)
                return;
            apply(value);
            Q_EMIT settingsEdited();
        });
    }
    template <typename Sender, typename Owner, typename Apply>
    void onEdit(Sender *sender, void (Owner::*signal)(), Apply apply)
    {
        connect(sender, signal, this, [this, apply] {
            if (m_ctx.Updating)
                return;
            apply();
            Q_EMIT settingsEdited();
        });
    }

private:
    TSettingsPanelContext m_ctx;
};

// The controls' builders: each control carries its name as objectName.
namespace panelui {
template <typename T> T *named(T *w, const char16_t *name)
{
    w->setObjectName(QString::fromUtf16(name));
    return w;
}
QComboBox *combo(const char16_t *name, bool editable);
QLabel *label(const char16_t *name);
QCheckBox *check(const char16_t *name);
QSpinBox *spin(const char16_t *name, int min, int max, int step);
QLabel *headerLabel(const char16_t *name);
// A framed part with a bold title, the menu button beside it and the body below.
QFrame *headerPanel(QLabel *title, QToolButton *menuButton, QWidget *body, const char16_t *name);
QToolButton *menuButton(const char16_t *name, QMenu *menu);

// As wide as its text and the style's margins need, and at least minimumWidth.
void fitButtonToText(QPushButton *button, int minimumWidth = 40);
// At least as wide as the box needs to show text whole.
void fitComboToText(QComboBox *cb, const QString &text);
// Puts the items into a list, keeping the selection and the shown text when only texts change.
void fillCombo(QComboBox *cb, const QStringList &items);
// Shows a text in an editable list: the matching entry when there is one, else the typed text.
void setComboText(QComboBox *cb, const QString &text);
void setComboIndex(QComboBox *cb, int index);
void setEnabled(bool on, std::initializer_list<QWidget *> widgets);
// An entry of a list that can or cannot be chosen now; the hint tells why not.
void setItemAvailable(QComboBox *cb, int index, bool available, const QString &hint);
// A frame rate shown after a language change: a number stays, anything else becomes the new "Auto".
// Not the paste test (LooksLikeNumber): that one lets an empty text and "-1" through.
QString numberOrAuto(const QString &text, const TAppStrings &strings);
} // namespace panelui
