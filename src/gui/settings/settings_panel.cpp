/*
 * Implements the panel base and the panelui builders that every settings page uses. The builders
 * create named controls with preset behaviour and fit widths to texts from the style's metrics.
 * Other helpers write list contents and selections with the box's signals blocked, so an update
 * made by code never reaches the onEdit handlers, whatever the window's updating flag says.
 * setItemAvailable handles entries that cannot be chosen, and numberOrAuto handles automatic
 * values.
 */
#include "gui/settings/settings_panel.h"

#include "core/support/numbers.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

// The context is copied, but its members are references: every panel reads and writes the window's
// own record, strings and flag, which must outlive the panel.
TSettingsPanel::TSettingsPanel(const TSettingsPanelContext &ctx, QWidget *parent)
    : QWidget(parent)
    , m_ctx(ctx)
{}

namespace panelui {

QComboBox *combo(const char16_t *name, bool editable)
{
    auto *cb = named(new QComboBox, name);
    cb->setEditable(editable);
    cb->setMaxVisibleItems(20);
    // The lists are the program's own and translated: the box takes the width of its longest entry, so
    // that no language's entry is cut. Lists that hold the user's own names set their width themselves.
    cb->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Its size hint follows a changed list, its cached minimum does not: the layout keeps the hint.
    cb->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Fixed);
    // With NoInsert, typing into an editable list changes only its shown text and never adds an
    // entry, so the list keeps the program's entries.
    if (editable)
        cb->setInsertPolicy(QComboBox::NoInsert);
    return cb;
}

QLabel *label(const char16_t *name)
{
    return named(new QLabel, name);
}

QCheckBox *check(const char16_t *name)
{
    return named(new QCheckBox, name);
}

QSpinBox *spin(const char16_t *name, int min, int max, int step)
{
    auto *s = named(new QSpinBox, name);
    s->setRange(min, max);
    s->setSingleStep(step);
    // Holding an arrow down makes the steps come faster.
    s->setAccelerated(true);
    return s;
}

QLabel *headerLabel(const char16_t *name)
{
    auto *l = label(name);
    QFont f = l->font();
    f.setBold(true);
    l->setFont(f);
    return l;
}

QFrame *headerPanel(QLabel *title, QToolButton *menuButton, QWidget *body, const char16_t *name)
{
    auto *panel = named(new QFrame, name);
    panel->setFrameShape(QFrame::StyledPanel);
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(4, 2, 4, 4);
    v->setSpacing(2);
    auto *head = new QHBoxLayout;
    // The title takes all of the head row's spare width, which keeps the menu button at the right
    // edge. Without a button the row holds only the title.
    head->addWidget(title, 1);
    if (menuButton)
        head->addWidget(menuButton);
    v->addLayout(head);
    // The body takes all of the spare height below the head row.
    v->addWidget(body, 1);
    return panel;
}

QToolButton *menuButton(const char16_t *name, QMenu *menu)
{
    auto *b = named(new QToolButton, name);
    b->setMenu(menu);
    b->setPopupMode(QToolButton::InstantPopup);
    b->setAutoRaise(true);
    b->setText(u"\u2630"_s);
    // As wide as the symbol and the style's menu arrow need; as low as the header's title.
    b->setFixedHeight(18);
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    return b;
}

void fitButtonToText(QPushButton *button, int minimumWidth)
{
    QStyleOptionButton opt;
    opt.initFrom(button);
    const QStyle *style = button->style();
    // The button margin and the frame width are counted on both sides. Example: a margin of 6 and
    // a frame of 2 give 16; a 50-pixel text gives max(40, 66) = 66.
    const int margins = 2 * (style->pixelMetric(QStyle::PM_ButtonMargin, &opt, button) +
                             style->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button));
    button->setFixedWidth(std::max(minimumWidth, button->fontMetrics().horizontalAdvance(button->text()) + margins));
}

void fitComboToText(QComboBox *cb, const QString &text)
{
    QStyleOptionComboBox opt;
    opt.initFrom(cb);
    opt.editable = cb->isEditable();
    opt.currentText = text;
    // The contents are one line of the text. The style adds the frame, the arrow and the padding.
    // The result is only a minimum, so a longer list can still make the box wider.
    const QSize contents(cb->fontMetrics().boundingRect(text).width(), cb->fontMetrics().height());
    cb->setMinimumWidth(cb->style()->sizeFromContents(QStyle::CT_ComboBox, &opt, contents, cb).width());
}

void fillCombo(QComboBox *cb, const QStringList &items)
{
    const QSignalBlocker block(cb);
    // An equal count is taken to mean the same entries in another language. Replacing only the
    // texts that differ keeps the current index. With any other count the box is cleared, and the
    // old selection is not kept.
    if (cb->count() == items.size()) {
        for (int i = 0; i < items.size(); ++i)
            if (cb->itemText(i) != items.at(i))
                cb->setItemText(i, items.at(i));
        return;
    }
    cb->clear();
    cb->addItems(items);
}

void setComboText(QComboBox *cb, const QString &text)
{
    const QSignalBlocker block(cb);
    // MatchFixedString ignores case. An exact match is selected. A match that differs only in case
    // is selected in a fixed list, but an editable list shows the text as given. Example: a stored
    // "auto" against an entry "Auto" selects the entry in a fixed list and shows "auto" in an
    // editable one. The final check makes an editable list show the exact text.
    const int i = cb->findText(text, Qt::MatchFixedString);
    if (i >= 0 && cb->itemText(i) == text)
        cb->setCurrentIndex(i);
    else if (i >= 0 && !cb->isEditable())
        cb->setCurrentIndex(i);
    else
        cb->setEditText(text);
    if (cb->isEditable() && cb->currentText() != text)
        cb->setEditText(text);
}

void setComboIndex(QComboBox *cb, int index)
{
    const QSignalBlocker block(cb);
    // An out-of-range index clears the selection instead of leaving the previous one.
    cb->setCurrentIndex(index >= 0 && index < cb->count() ? index : -1);
}

void setEnabled(bool on, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        w->setEnabled(on);
}

void setItemAvailable(QComboBox *cb, int index, bool available, const QString &hint)
{
    // Entries can be disabled one by one only through a QStandardItemModel, the combo box's
    // default model. Any other model, or an index outside the rows, is left unchanged.
    auto *model = qobject_cast<QStandardItemModel *>(cb->model());
    if (!model || index < 0 || index >= model->rowCount())
        return;
    QStandardItem *item = model->item(index);
    item->setEnabled(available);
    // The hint shows as a tooltip only while the entry cannot be chosen.
    item->setToolTip(available ? QString() : hint);
}

QString numberOrAuto(const QString &text, const TAppStrings &strings)
{
    const auto v = TryStrToFloat(text);
    // Example: "25" stays "25". "-1", an empty text or a word that is not a number becomes the
    // current "Auto".
    return !v || *v == -1 ? strings.Main.Auto : text;
}

} // namespace panelui
