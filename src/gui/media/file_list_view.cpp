/*
 * Shows the file list as a table with a totals footer under its columns and a centred hint while
 * the model has no rows. The view reserves the footer's height as a bottom viewport margin and
 * places the footer in it. The footer reads the shared horizontal header for each column's
 * position, width and visibility, so resizing, moving and horizontal scrolling all repaint it. A
 * header click sorts through the model, not through QTableView's built-in sorting. The view's own
 * row drags reorder rows through TFileListModel::moveRowsTo; URL drops from elsewhere become local
 * paths emitted as filesDropped.
 */
#include "gui/media/file_list_view.h"

#include "gui/media/file_list_model.h"
#include "gui/media/file_sources.h"
#include "gui/shared/list_delegates.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

using namespace Qt::StringLiterals;

// The footer only borrows the header. Each header change that can shift a section (resize, move,
// geometry) triggers a repaint, because the footer draws every total at the section's current
// place.
TFileListFooter::TFileListFooter(QHeaderView *header, QWidget *parent)
    : QWidget(parent)
    , m_header(header)
{
    setObjectName(u"ngFooter"_s);
    connect(header, &QHeaderView::sectionResized, this, qOverload<>(&QWidget::update));
    // A column shown again fits its total too.
    connect(header, &QHeaderView::sectionResized, this, [this](int, int oldSize, int) {
        // A section whose old size was 0 had been hidden. fitColumns skips hidden sections, so a
        // total set while its column was hidden is widened only here, once the column is shown
        // again.
        if (oldSize == 0)
            fitColumns();
    });
    connect(header, &QHeaderView::sectionMoved, this, qOverload<>(&QWidget::update));
    connect(header, &QHeaderView::geometriesChanged, this, qOverload<>(&QWidget::update));
}

void TFileListFooter::setTexts(const QStringList &texts)
{
    // Equal texts return early, so a refresh with unchanged totals neither resizes header sections
    // nor repaints.
    if (texts == m_texts)
        return;
    m_texts = texts;
    // Widening comes before update so that the repaint already uses the new section widths.
    fitColumns();
    update();
}

void TFileListFooter::fitColumns()
{
    // A total wider than its column (a three-digit checked count under the narrow check column)
    // widens the column rather than turning into an ellipsis. Columns never shrink here.
    for (int logical = 0; logical < m_texts.size() && logical < m_header->count(); ++logical) {
        if (m_texts.at(logical).isEmpty())
            continue;
        // The width of the text plus padding on both sides plus 2 pixels of slack. Example: a 24
        // px total needs 24 + 6 + 2 = 32, so a 28 px section grows to 32 and a 40 px one stays.
        // Texts beyond the header's section count are ignored.
        const int needed = fontMetrics().horizontalAdvance(m_texts.at(logical)) + 2 * kCellPadding + 2;
        if (m_header->isSectionHidden(logical) || m_header->sectionSize(logical) >= needed)
            continue;
        m_header->resizeSection(logical, needed);
    }
}

// The width is nominal because TFileListView sets the footer's geometry itself. The height is one
// text line plus 8 pixels.
QSize TFileListFooter::sizeHint() const
{
    return {100, fontMetrics().height() + 8};
}

void TFileListFooter::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Button));
    p.setPen(palette().color(QPalette::Mid));
    p.drawLine(rect().topLeft(), rect().topRight());
    p.setPen(palette().color(QPalette::ButtonText));
    // Section positions are relative to the header, so they are shifted by the header's left edge
    // to line the totals up with the header above.
    const int offset = m_header->geometry().left();
    for (int logical = 0; logical < m_texts.size(); ++logical) {
        if (m_texts.at(logical).isEmpty() || m_header->isSectionHidden(logical))
            continue;
        const int x = m_header->sectionViewportPosition(logical) + offset;
        // Each total is centred inside its section minus the padding. A column narrowed by hand
        // below its total's width shows the total elided at the right.
        const QRect cell(x + kCellPadding, 0, m_header->sectionSize(logical) - 2 * kCellPadding, height());
        p.drawText(cell, Qt::AlignCenter | Qt::TextSingleLine,
                   p.fontMetrics().elidedText(m_texts.at(logical), Qt::ElideRight, cell.width()));
    }
}

QColor SelectedRowGridColor(const QPalette &palette, bool focused, int selectedRows)
{
    // selectedRows is the count of whole selected rows that paintEvent computes. Only a single
    // focused row gets the plain highlight colour.
    if (focused && selectedRows <= 1)
        return palette.color(QPalette::Active, QPalette::Highlight);
    return DarkenColor(palette.color(focused ? QPalette::Active : QPalette::Inactive, QPalette::Highlight), 10);
}

// The footer is built on this view's horizontal header. The hint label is a child of the viewport,
// so it is placed in viewport coordinates.
TFileListView::TFileListView(QWidget *parent)
    : QTableView(parent)
    , m_footer(new TFileListFooter(horizontalHeader(), this))
    , m_emptyHint(new QLabel(viewport()))
{
    setObjectName(u"ng"_s);
    m_emptyHint->setObjectName(u"lblEmptyList"_s);
    m_emptyHint->setAlignment(Qt::AlignCenter);
    m_emptyHint->setWordWrap(true);
    m_emptyHint->setForegroundRole(QPalette::PlaceholderText);
    // Drops and clicks go to the list beneath.
    m_emptyHint->setAttribute(Qt::WA_TransparentForMouseEvents);
    // Rows are chosen whole: Tab moves on to the next control instead of from cell to cell.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setSortingEnabled(false); // sorting is started by a header click, see below
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setDragDropMode(QAbstractItemView::DragDrop);
    setDefaultDropAction(Qt::MoveAction);
    setWordWrap(false);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setMinimumSectionSize(12);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setFixedWidth(14);
    horizontalHeader()->setSectionsMovable(true);
    horizontalHeader()->setHighlightSections(false);
    // The indicator stays hidden. The click handler still sets it, only to remember the last
    // sorted column and order for the next click.
    horizontalHeader()->setSortIndicatorShown(false);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    // The click position is mapped to global coordinates, so a receiver can pop up a menu there
    // directly.
    connect(horizontalHeader(), &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { Q_EMIT headerContextMenuRequested(horizontalHeader()->mapToGlobal(pos)); });
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int logical) {
        // The icon column never sorts, and without a model there is nothing to sort.
        if (logical == colIcon || !model())
            return;
        // A second click on the same column reverses the order.
        QHeaderView *h = horizontalHeader();
        // Example: the first click on column 3 sorts ascending, the second descending, and the
        // third ascending again. A click on column 5 after that starts ascending.
        const Qt::SortOrder order =
            h->sortIndicatorSection() == logical && h->sortIndicatorOrder() == Qt::AscendingOrder ? Qt::DescendingOrder
                                                                                                  : Qt::AscendingOrder;
        h->setSortIndicator(logical, order);
        model()->sort(logical, order);
    });
    // Scrolling shifts sections without resizing or moving them, so the footer needs its own
    // repaint here.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
}

void TFileListView::setEmptyHint(const QString &text)
{
    m_emptyHint->setText(text);
}

void TFileListView::setModel(QAbstractItemModel *newModel)
{
    // Every connection from the old model to this view is dropped, so updateEmptyHint is never
    // left connected to a model the view no longer shows.
    if (model())
        disconnect(model(), nullptr, this, nullptr);
    QTableView::setModel(newModel);
    if (newModel) {
        // Each of these signals triggers a fresh row-count check for the hint.
        connect(newModel, &QAbstractItemModel::rowsInserted, this, &TFileListView::updateEmptyHint);
        connect(newModel, &QAbstractItemModel::rowsRemoved, this, &TFileListView::updateEmptyHint);
        connect(newModel, &QAbstractItemModel::modelReset, this, &TFileListView::updateEmptyHint);
        connect(newModel, &QAbstractItemModel::layoutChanged, this, &TFileListView::updateEmptyHint);
    }
    updateEmptyHint();
}

void TFileListView::updateEmptyHint()
{
    // The hint shows when there is no model or the model has zero rows.
    m_emptyHint->setVisible(!model() || model()->rowCount() == 0);
}

void TFileListView::setFooterVisible(bool visible)
{
    m_footerVisible = visible;
    m_footer->setVisible(visible);
    // The viewport margins are recomputed at once, so the footer's space is added or taken away
    // without waiting for the next layout.
    updateGeometries();
}

QList<int> TFileListView::selectedRowIndexes() const
{
    QList<int> rows;
    if (!selectionModel())
        return rows;
    // With whole-row selection, selectedRows gives one index per row. The result is therefore free
    // of duplicates, and it is empty when no selection model exists.
    const QModelIndexList sel = selectionModel()->selectedRows();
    rows.reserve(sel.size());
    for (const QModelIndex &i : sel)
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TFileListView::updateGeometries()
{
    // isHidden, not isVisible: the margins must be right before the window is first shown.
    const int footerHeight = m_footerVisible ? m_footer->sizeHint().height() : 0;
    const int indicator = verticalHeader()->isHidden() ? 0 : verticalHeader()->width();
    // Left margin: the row indicator's width, if shown. Top margin: the header's height. Bottom
    // margin: the footer's height, which is 0 when the footer is off.
    setViewportMargins(indicator, horizontalHeader()->isHidden() ? 0 : horizontalHeader()->sizeHint().height(), 0,
                       footerHeight);
    QTableView::updateGeometries();
    // The hint keeps 20 px clear on the left and right and 10 px on the top and bottom of the
    // viewport.
    m_emptyHint->setGeometry(viewport()->rect().adjusted(20, 10, -20, -10));
    const QRect vg = viewport()->geometry();
    // The footer sits right under the viewport and reaches left under the row indicator. Example:
    // with a 500 px viewport and a 14 px indicator, the footer is 514 px wide and starts 14 px
    // left of the viewport.
    m_footer->setGeometry(vg.left() - indicator, vg.bottom() + 1, vg.width() + indicator, footerHeight);
}

// After the base paint, lines are drawn around each visible selected row in a colour that stays
// visible against the highlight. Nothing is drawn when the grid is off or nothing is selected.
void TFileListView::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    if (!showGrid() || !model() || !selectionModel() || !selectionModel()->hasSelection())
        return;
    // No row at the top of the viewport means the table is empty.
    const int first = rowAt(0);
    if (first < 0)
        return;
    // When the rows end above the viewport's bottom, rowAt returns -1 and the last model row
    // bounds the loop.
    int last = rowAt(viewport()->height() - 1);
    if (last < 0)
        last = model()->rowCount() - 1;
    const QModelIndex root = rootIndex();
    int selectedRows = 0; // whole rows are selected, so each range counts its height once
    const QItemSelection selection = selectionModel()->selection();
    for (const QItemSelectionRange &range : selection)
        selectedRows += range.height();
    QPainter p(viewport());
    p.setPen(SelectedRowGridColor(palette(), hasFocus(), selectedRows));
    // Lines stop at the right edge of the last column, not at the viewport's edge. Example: with
    // columns 600 px wide in total and a scroll of 100, right is 499.
    const int right = horizontalHeader()->length() - horizontalHeader()->offset() - 1;
    for (int r = first; r <= last; ++r) { // only the rows on screen
        if (!selectionModel()->isRowSelected(r, root))
            continue;
        const int top = rowViewportPosition(r);
        const int bottom = top + rowHeight(r) - 1;
        // The top line goes one pixel above the row, on the previous row's grid line, so each
        // selected row is framed above and below.
        p.drawLine(0, top - 1, right, top - 1);
        p.drawLine(0, bottom, right, bottom);
        // A vertical line is drawn at the right edge of each visible column. Hidden columns are
        // skipped, since they have no width on screen.
        for (int c = 0; c < model()->columnCount(root); ++c)
            if (!isColumnHidden(c)) {
                const int x = columnViewportPosition(c) + columnWidth(c) - 1;
                p.drawLine(x, top, x, bottom);
            }
    }
}

static bool isOwnRowDrag(const QDropEvent *event, const QObject *self)
{
    // Both tests are needed: a drag counts as an internal row move only when it comes from this
    // view and carries the list's own row format.
    return event->source() == self && event->mimeData()->hasFormat(u"application/x-halvex-file-list-rows"_s);
}

void TFileListView::dragEnterEvent(QDragEnterEvent *event)
{
    // A URL drag from outside is accepted anywhere, including over rows, without the base class's
    // item checks. Only the view's own row drags go through the base class.
    if (event->mimeData()->hasUrls() && !isOwnRowDrag(event, this)) {
        event->acceptProposedAction();
        return;
    }
    QTableView::dragEnterEvent(event);
}

// Mirrors dragEnterEvent, so the acceptance stays the same while the cursor moves.
void TFileListView::dragMoveEvent(QDragMoveEvent *event)
{
    if (event->mimeData()->hasUrls() && !isOwnRowDrag(event, this)) {
        event->acceptProposedAction();
        return;
    }
    QTableView::dragMoveEvent(event);
}

void TFileListView::dropEvent(QDropEvent *event)
{
    if (isOwnRowDrag(event, this)) {
        auto *m = qobject_cast<TFileListModel *>(model());
        if (m) {
            const QModelIndex at = indexAt(event->position().toPoint());
            // A drop on a row passes that row's index. A drop on empty space below the rows passes
            // rowCount, the end of the list. With a model that is not a TFileListModel, the drop
            // is accepted but nothing moves.
            const int dest = at.isValid() ? at.row() : m->rowCount();
            m->moveRowsTo(selectedRowIndexes(), dest);
        }
        // Reported as a copy so that the view does not remove the dragged rows afterwards.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        return;
    }
    if (event->mimeData()->hasUrls()) {
        // Non-local URLs are skipped. The drop is still accepted when none remain, but then no
        // signal is sent.
        const QStringList paths = DroppedLocalPaths(event->mimeData());
        event->acceptProposedAction();
        if (!paths.isEmpty())
            Q_EMIT filesDropped(paths);
        return;
    }
    // A drag that is neither the view's own rows nor URLs is refused.
    event->ignore();
}
