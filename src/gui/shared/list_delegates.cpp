/*
 * Draws the entries of the profile and resolution lists. TProfileItemDelegate finds each row's
 * kind in m_items; without items, rows 0 and 1 are the built-in entries and row n from 2 on is
 * profile n − 2. itemColors gives the unselected colours for that kind. paint draws a vertical
 * gradient, a separator line at the top and the text, and puts a preset's description after its
 * name. TResolutionItemDelegate tints rows from 2 on by the kind of resolution entry and leaves
 * the rest of the drawing to the base class.
 */
#include "gui/shared/list_delegates.h"

#include "core/settings/conversion_settings.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QTextOption>

using namespace Qt::StringLiterals;

QColor WinColorToQColor(quint32 c)
{
    return QColor(int(c & 0xFF), int((c >> 8) & 0xFF), int((c >> 16) & 0xFF));
}

QColor LightenColor(const QColor &c, int percent)
{
    // The change is relative to the component and truncated by integer division. Example:
    // lightening 200 by 4 percent gives 208, 250 gives 260 and is clamped to 255, and darkening
    // 100 by 15 percent gives 85.
    auto up = [percent](int v) { return qBound(0, v + percent * v / 100, 255); };
    return QColor(up(c.red()), up(c.green()), up(c.blue()));
}

QColor DarkenColor(const QColor &c, int percent)
{
    auto down = [percent](int v) { return qBound(0, v - percent * v / 100, 255); };
    return QColor(down(c.red()), down(c.green()), down(c.blue()));
}

TProfileItemDelegate::TProfileItemDelegate(const QList<TProfileInfo> &profiles, QObject *parent)
    : QStyledItemDelegate(parent)
    , m_profiles(profiles)
{}

QPair<QColor, QColor> TProfileItemDelegate::itemColors(int item) const
{
    QColor bg(240, 240, 240);
    QColor fg(Qt::black);
    // Without items, rows 0 and 1 give profile −2 and −1 and keep the default grey and black.
    int profile = item - 2;
    if (!m_items.isEmpty()) {
        const TProfileItemKind kind =
            item >= 0 && item < m_items.size() ? m_items.at(item).Kind : TProfileItemKind::pkLastSession;
        if (kind == TProfileItemKind::pkHeading)
            return {QColor(214, 219, 226), QColor(40, 48, 60)};
        profile = kind == TProfileItemKind::pkProfile ? m_items.at(item).Entry : -1;
    }
    // A profile index outside the profile list also keeps the default colours.
    if (profile >= 0 && profile < m_profiles.size()) {
        const TProfileItemColors c = ProfileItemColors(m_profiles.at(profile));
        bg = WinColorToQColor(c.Background);
        fg = WinColorToQColor(c.Text);
    }
    return {bg, fg};
}

void TProfileItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    auto [bg, fg] = itemColors(index.row());
    // When the row is selected, the palette's highlight colours replace both colours.
    const bool selected = option.state & QStyle::State_Selected;
    if (selected) {
        bg = option.palette.color(QPalette::Highlight);
        fg = option.palette.color(QPalette::HighlightedText);
    }
    painter->save();
    QLinearGradient gradient(option.rect.topLeft(), option.rect.bottomLeft());
    // An unselected row runs from 4 percent lighter at the top to its colour. A selected row runs
    // from the highlight colour to 15 percent darker.
    gradient.setColorAt(0, selected ? bg : LightenColor(bg, 4));
    gradient.setColorAt(1, selected ? DarkenColor(bg, 15) : bg);
    painter->fillRect(option.rect, gradient);
    // The separator at the top edge is 6 percent darker than the background.
    painter->setPen(DarkenColor(bg, 6));
    painter->drawLine(option.rect.topLeft(), option.rect.topRight());
    // Here, a row past the items, or any row when there are no items, is drawn as a profile.
    const TProfileItemKind kind =
        index.row() >= 0 && index.row() < m_items.size() ? m_items.at(index.row()).Kind : TProfileItemKind::pkProfile;
    QFont f = option.font;
    // Row 1 is always bold, whatever its kind.
    if (index.row() == 1 || kind == TProfileItemKind::pkHeading)
        f.setBold(true);
    painter->setFont(f);
    painter->setPen(fg);
    const QString text = index.data(Qt::DisplayRole).toString();
    const QRect r = option.rect.adjusted(4, 2, -2, 0);
    QTextOption to;
    // Tab stops are three average character widths apart.
    to.setTabStopDistance(3 * painter->fontMetrics().averageCharWidth());
    // Text with line breaks wraps from the top. A single line is centred vertically. sizeHint
    // makes the row tall enough for the lines.
    if (text.contains(u'\n')) {
        to.setWrapMode(QTextOption::WordWrap);
        to.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    } else {
        to.setWrapMode(QTextOption::NoWrap);
        to.setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    QString shown = text;
    // Carriage returns are removed, so a CR LF pair shows as a single line break.
    shown.remove(u'\r');
    if (kind == TProfileItemKind::pkPreset && !m_items.at(index.row()).Description.isEmpty()) {
        // The name, then as much of the description as fits, paler.
        const int nameWidth = painter->fontMetrics().horizontalAdvance(shown);
        painter->drawText(r, shown, to);
        QColor pale = fg;
        pale.setAlpha(150);
        painter->setPen(pale);
        const QRect rest = r.adjusted(nameWidth + 10, 0, 0, 0);
        const QString description =
            painter->fontMetrics().elidedText(m_items.at(index.row()).Description, Qt::ElideRight, rest.width());
        painter->drawText(rest, description, to);
    } else {
        painter->drawText(r, shown, to);
    }
    painter->restore();
}

QSize TProfileItemDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QSize s = QStyledItemDelegate::sizeHint(option, index);
    // Example: a text with two line breaks has 3 lines, so the row is at least 3 font heights plus
    // 6 pixels high.
    const int lines = int(index.data(Qt::DisplayRole).toString().count(u'\n')) + 1;
    s.setHeight(qMax(s.height(), lines * option.fontMetrics.height() + 6));
    return s;
}

QColor TResolutionItemDelegate::backgroundFor(const QString &entry, int item)
{
    // Rows 0 and 1 are never tinted.
    if (item < 2)
        return {};
    switch (ResolutionItemKind(entry)) {
    case TResolutionItemKind::rkPercent:
        return QColor(255, 245, 215);
    case TResolutionItemKind::rkWide:
        return QColor(222, 240, 255);
    case TResolutionItemKind::rkStandard:
        return QColor(228, 250, 228);
    default:
        return {};
    }
}

void TResolutionItemDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                                    const QModelIndex &index) const
{
    QStyleOptionViewItem opt = option;
    if (index.row() < 2)
        opt.font.setBold(true);
    const QColor bg = backgroundFor(index.data(Qt::DisplayRole).toString(), index.row());
    // The tint is painted only for unselected rows, so the base class's selection highlight stays
    // visible. The copied option makes rows 0 and 1 bold without changing the caller's option.
    if (bg.isValid() && !(option.state & QStyle::State_Selected))
        painter->fillRect(option.rect, bg);
    QStyledItemDelegate::paint(painter, opt, index);
}
