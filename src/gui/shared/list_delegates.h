// How the profile list and the resolution list draw their entries.
#pragma once

#include "core/persistence/presets.h"
#include "core/persistence/profiles.h"

#include <QColor>
#include <QStyledItemDelegate>

// Windows colour value (red in the low byte) to a colour.
QColor WinColorToQColor(quint32 c);
// Each of red, green and blue changed by percent × component / 100, clamped to 0..255.
QColor LightenColor(const QColor &c, int percent);
QColor DarkenColor(const QColor &c, int percent);

// Item 0 and 1 are the built-in entries (item 1 bold); profile entries take their colours, with a
// gradient from the lightened colour and the escapes of the display name turned into line breaks and tabs.
// Headings are bold on a darker grey; a preset shows its description in grey after its name.
class TProfileItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    TProfileItemDelegate(const QList<TProfileInfo> &profiles, QObject *parent);
    void setProfiles(const QList<TProfileInfo> &profiles) { m_profiles = profiles; }
    // What each item of the list is; without it every item from 2 on is a profile.
    void setItems(const QList<TProfileComboItem> &items) { m_items = items; }
    // Background and text of an item when it is not selected.
    QPair<QColor, QColor> itemColors(int item) const;
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;

private:
    QList<TProfileInfo> m_profiles;
    QList<TProfileComboItem> m_items;
};

// Items 0 and 1 bold; percentages, 16:9 and 4:3 entries each on their own background colour.
class TResolutionItemDelegate final : public QStyledItemDelegate
{
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    static QColor backgroundFor(const QString &entry, int item);
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
