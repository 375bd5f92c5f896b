// The file list grid: a table with a check column, an icon column, movable rows and columns, a
// footer row with totals, and files dropped from the desktop.
#pragma once

#include <QColor>
#include <QStringList>
#include <QTableView>

class QLabel;
class TFileListModel;

// The cell lines of selected rows: the selection colour while the grid has the focus and at most one
// row is selected; otherwise the selection colour (focused) or the inactive selection colour, darkened
// by 10 % per channel, so that the lines stay visible between several highlighted rows.
QColor SelectedRowGridColor(const QPalette &palette, bool focused, int selectedRows);

// The totals under the columns; follows the header's section sizes, order and scrolling.
class TFileListFooter final : public QWidget
{
    Q_OBJECT
public:
    explicit TFileListFooter(QHeaderView *header, QWidget *parent = nullptr);
    void setTexts(const QStringList &texts);
    const QStringList &texts() const { return m_texts; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void fitColumns();
    static constexpr int kCellPadding = 3;

    QHeaderView *m_header;
    QStringList m_texts;
};

class TFileListView final : public QTableView
{
    Q_OBJECT
public:
    explicit TFileListView(QWidget *parent = nullptr);
    TFileListFooter *footer() const { return m_footer; }
    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    QList<int> selectedRowIndexes() const; // sorted, each row once
    // The words shown in the middle of the list while it holds no file.
    void setEmptyHint(const QString &text);
    void setModel(QAbstractItemModel *model) override;

Q_SIGNALS:
    void filesDropped(const QStringList &paths);
    void headerContextMenuRequested(const QPoint &globalPos);

protected:
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dragMoveEvent(QDragMoveEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    void updateGeometries() override;
    void paintEvent(QPaintEvent *event) override;

private:
    void updateEmptyHint();

    TFileListFooter *m_footer;
    QLabel *m_emptyHint;
    bool m_footerVisible = true;
};
