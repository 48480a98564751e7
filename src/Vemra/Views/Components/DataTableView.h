#pragma once
// What the application's row tables (tracking, research, competitors) share:
// a table of whole-row single selection that the owner drives (it hands the
// rows in, sorted, and hears of selections and header clicks).
//
// - The width: each resize measures the table's width and tells
//   widthChanged(), by which a table leaves columns out; a width never
//   measured (0) counts as wide (isWide).
// - Return or Enter opens the selection (openSelected()), a double click a
//   row (openRow()).
// - The hovered row: with trackHover(column), the row whose cell in that
//   column the pointer is over (-1: none); leaving the table clears it.
// - setUpRows(): the shared set-up of a table whose rows scroll by pixels
//   under a TableHeader of fixed-width sortable columns; followColours():
//   the table's colours from the palette (rows on Base, the selection in
//   AccentSoft), kept with the colour scheme.
#include <QTableView>

#include <functional>
#include <optional>

class QMenu;

namespace Vemra {

class DataTableView : public QTableView {
    Q_OBJECT
public:
    explicit DataTableView(QWidget *parent = nullptr);

    // The titles of the columns shown, left to right.
    QStringList visibleColumnTitles() const;
    // The row under the pointer (-1: none); see trackHover.
    int hoveredRow() const { return m_hoveredRow; }
    // The width last measured (0 before the first measurement).
    int measuredWidth() const { return m_width; }
    // Whether a table `width` wide has `threshold`; an unmeasured one has every width.
    static bool isWide(qreal width, qreal threshold) { return width <= 0 || width >= threshold; }

protected:
    void setUpRows(QHeaderView *header, int rowHeight);
    // `adjust` sets the table's own further roles.
    void followColours(const std::function<void(QPalette &)> &adjust = {});
    // Secondary clicks open `make`'s menu at the point (none where it gives null).
    void popUpMenus(std::function<QMenu *(const QPoint &viewportPoint)> make);

    // Selects the whole row, or clears the selection for none.
    void showSelectedRow(std::optional<int> row);
    // The header's sort indicator on the column, or on none.
    void showSortColumn(std::optional<int> column, Qt::SortOrder order);

    virtual void widthChanged(int width);
    // Whether a selection was opened.
    virtual bool openSelected();
    virtual void openRow(int row);

    void trackHover(int column);
    void setHoveredRow(int row);
    // The hovered row moved with new rows (the same row at another index): no change to report.
    void moveHoveredRow(int row) { m_hoveredRow = row; }
    // After the hovered row changed; repaints by default.
    virtual void hoveredRowChanged(int previous);

    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void leaveEvent(QEvent *event) override;

private:
    int m_width = 0;
    std::optional<int> m_hoverColumn;
    int m_hoveredRow = -1;
};

} // namespace Vemra
