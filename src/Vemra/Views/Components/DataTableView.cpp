/*
 * Holds what the row tables share and leaves the rest to subclasses through virtual hooks:
 * widthChanged() and openRow() do nothing, openSelected() returns false, and hoveredRowChanged()
 * repaints. A resize stores the width and calls widthChanged(). Return or Enter calls
 * openSelected() before the default key handling. A mouse move over the tracked column goes
 * through setHoveredRow() to hoveredRowChanged(). The protected helpers set rows, colours, menus,
 * the selection and the sort indicator for the owner.
 */
#include "Vemra/Views/Components/DataTableView.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QHeaderView>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

namespace Vemra {

DataTableView::DataTableView(QWidget *parent) : QTableView(parent) {
    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        // A double click outside any cell gives an invalid index and opens nothing.
        if (index.isValid())
            openRow(index.row());
    });
}

void DataTableView::setUpRows(QHeaderView *header, int rowHeight) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(false);
    setWordWrap(false);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setContextMenuPolicy(Qt::CustomContextMenu);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalHeader(header);
    verticalHeader()->hide();
    // Rows have a fixed height, and the header keeps columns fixed with a 40-px minimum, so only
    // the subclass sets column widths.
    verticalHeader()->setDefaultSectionSize(rowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    header->setSortIndicatorShown(true);
    header->setMinimumSectionSize(40);
    header->setSectionResizeMode(QHeaderView::Fixed);
}

void DataTableView::followColours(const std::function<void(QPalette &)> &adjust) {
    // `adjust` is captured by copy, so the lambda still holds it when the scheme signal calls it
    // later.
    const auto apply = [this, adjust] {
        QPalette palette = this->palette();
        for (auto role : {QPalette::Base, QPalette::Window, QPalette::Button})
            palette.setColor(role, Palette::color(PaletteRole::Base));
        palette.setColor(QPalette::Highlight, Palette::color(PaletteRole::AccentSoft));
        palette.setColor(QPalette::HighlightedText, Palette::color(PaletteRole::Ink));
        palette.setColor(QPalette::Text, Palette::color(PaletteRole::Ink));
        palette.setColor(QPalette::WindowText, Palette::color(PaletteRole::Ink));
        if (adjust)
            adjust(palette);
        setPalette(palette);
        horizontalHeader()->setPalette(palette);
        viewport()->update();
    };
    apply();
    // The table is the connection's context, so the connection ends with the table. Each call adds
    // one more connection.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, apply);
}

void DataTableView::popUpMenus(std::function<QMenu *(const QPoint &)> make) {
    connect(this, &QWidget::customContextMenuRequested, this, [this, make = std::move(make)](const QPoint &point) {
        // A null menu shows nothing. WA_DeleteOnClose frees each menu after it closes, and the
        // point is in viewport coordinates, hence the mapping through viewport().
        if (QMenu *menu = make(point)) {
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(viewport()->mapToGlobal(point));
        }
    });
}

QStringList DataTableView::visibleColumnTitles() const {
    QStringList titles;
    if (!model())
        return titles;
    for (int c = 0; c < model()->columnCount(); ++c)
        if (!isColumnHidden(c))
            titles << model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

void DataTableView::showSelectedRow(std::optional<int> row) {
    // Making column 0 current with the Rows flag selects the whole row. `row` must exist in the
    // model.
    if (row)
        selectionModel()->setCurrentIndex(model()->index(*row, 0),
                                          QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    else
        selectionModel()->clearSelection();
}

void DataTableView::showSortColumn(std::optional<int> column, Qt::SortOrder order) {
    // Signals are blocked so setting the indicator here does not report a sort change back to the
    // owner. Column -1 shows no indicator.
    const QSignalBlocker blocker(horizontalHeader());
    if (column)
        horizontalHeader()->setSortIndicator(*column, order);
    else
        horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
}

void DataTableView::widthChanged(int) {}

bool DataTableView::openSelected() {
    return false;
}

void DataTableView::openRow(int) {}

void DataTableView::trackHover(int column) {
    m_hoverColumn = column;
    // Mouse tracking is needed so moves arrive with no button pressed.
    setMouseTracking(true);
}

void DataTableView::setHoveredRow(int row) {
    // The same row reports nothing, so moves within one row cause no repaint.
    if (row == m_hoveredRow)
        return;
    const int previous = m_hoveredRow;
    m_hoveredRow = row;
    hoveredRowChanged(previous);
}

void DataTableView::hoveredRowChanged(int) {
    viewport()->update();
}

void DataTableView::resizeEvent(QResizeEvent *event) {
    QTableView::resizeEvent(event);
    m_width = event->size().width();
    widthChanged(m_width);
}

void DataTableView::keyPressEvent(QKeyEvent *event) {
    // Return is taken only when openSelected() opened something; otherwise the default handling
    // runs.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && openSelected()) {
        event->accept();
        return;
    }
    QTableView::keyPressEvent(event);
}

void DataTableView::mouseMoveEvent(QMouseEvent *event) {
    if (m_hoverColumn) {
        const QModelIndex index = indexAt(event->position().toPoint());
        // A pointer over a cell of any other column counts as no row (-1).
        setHoveredRow(index.isValid() && index.column() == *m_hoverColumn ? index.row() : -1);
    }
    QTableView::mouseMoveEvent(event);
}

void DataTableView::leaveEvent(QEvent *event) {
    if (m_hoverColumn)
        setHoveredRow(-1);
    QTableView::leaveEvent(event);
}

} // namespace Vemra
