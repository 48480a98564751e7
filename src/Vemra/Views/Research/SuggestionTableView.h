#pragma once
// The list of the research tab: one row per research row handed in (already
// filtered and sorted by the tab), nine columns
//
//   Keyword (≥ 240, stretches)  Top apps 60  Market 50  Pop. 70  Diff. 70
//   Opp. 70  Your rank 78  Rivals 60  Source 84
//
// Market and Rivals are left out while the measured width is under 900,
// Source while it is under 1150 (a width never measured counts as wide). A
// header click writes the sort order (Top apps does not sort; Source sorts by
// the row's sourceOrder, which belongs to no sort field); the tab sorts and
// hands the rows back. The metric bars show their spinner while the row's
// suggestion is being measured and has no value yet.
//
// The keyword cell shows the term, a "brand" badge for brand-like terms and,
// while the pointer is over the cell (and hover visuals are on), the buttons
// "Track" and the dismiss cross in an 86-px group at its trailing edge; the
// group keeps its room while hidden, so the term never moves.
//
// The context menu works on the right-clicked row, or on the selection when
// the click was on it: "Track", "Analyze", "Find similar" (one row only), a
// divider, "Dismiss"; nothing on empty space. A double click (or Return)
// opens the row's detail. The table calls the tab's actions and keeps no data.
#include "Vemra/Views/Components/DataTableView.h"
#include "Vemra/Views/Components/RowTableModel.h"
#include "Vemra/Views/Research/SuggestionRow.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QMenu;

namespace Vemra {

class SuggestionTableModel : public RowTableModel<SuggestionRow> {
    Q_OBJECT
public:
    enum Column { keyword, topApps, market, popularity, difficulty, opportunity, rank, rivals, source };
    static constexpr int columnTotal = 9;

    explicit SuggestionTableModel(QObject *parent = nullptr);

    // Replaces the rows in place (RowTableModel::replaceRows).
    void setRows(QList<SuggestionRow> rows);

    void setMeasuringIDs(QSet<PersistentID> ids);
    bool isMeasuring(PersistentID id) const { return m_measuring.contains(id); }

    static QString title(Column column);
    static int fixedWidth(Column column);
    // The row property a column sorts by; none for Top apps.
    static std::optional<SuggestionSortKey> sortKey(Column column);
    static std::optional<Column> column(SuggestionSortKey key);

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QSet<PersistentID> m_measuring;
};

class SuggestionTableView : public DataTableView {
    Q_OBJECT
public:
    struct Actions {
        std::function<void(const SuggestionRow &)> track;
        std::function<void(const SuggestionRow &)> findSimilar;
        std::function<void(const SuggestionRow &)> analyze;
        std::function<void(const SuggestionRow &)> dismiss;
        std::function<void(const SuggestionRow &)> openDetail;
    };

    explicit SuggestionTableView(Actions actions, QWidget *parent = nullptr);

    void setRows(QList<SuggestionRow> rows);
    SuggestionTableModel *tableModel() const { return m_model; }
    void setMeasuringIDs(QSet<PersistentID> ids) { m_model->setMeasuringIDs(std::move(ids)); }

    // The owner's selection (no signal); 0 selects nothing.
    void setSelectedSuggestion(PersistentID id);
    PersistentID selectedSuggestion() const { return m_selected; }
    // The owner's sort order (no signal); the header shows its first comparator.
    void setSortOrder(const SuggestionSortOrder &order);
    const SuggestionSortOrder &sortOrder() const { return m_sortOrder; }

    // False suppresses the hover buttons of the keyword cells.
    void setShowsHoverVisuals(bool shows);
    // Whether the buttons of a row show: the pointer is over its keyword cell (hoveredRow()).
    bool showsHoverButtons(int row) const { return m_showsHoverVisuals && row >= 0 && row == hoveredRow(); }
    // The room the hover group keeps at the trailing edge of a keyword cell:
    // 86, or what the two buttons and their 8-px trailing margin need.
    static int hoverGroupWidth();
    // The hover buttons of a keyword cell, in viewport coordinates.
    QRect trackButtonRect(int row) const;
    QRect dismissButtonRect(int row) const;
    // The help of the hover button under a viewport point; empty elsewhere.
    QString hoverButtonHelp(const QPoint &pos) const;

    static bool showsMarketAndRivals(int width) { return isWide(width, 900); }
    static bool showsSource(int width) { return isWide(width, 1150); }

    // The menu for these rows (display order); null when none of them is shown.
    QMenu *contextMenuFor(const QList<PersistentID> &ids);
    // The rows the menu acts on for a right click on `row` (-1: empty space).
    QList<PersistentID> pickedIDs(int row) const;
    // The primary action: the detail of the first row (display order) among `ids`.
    void openFirst(const QList<PersistentID> &ids);
    // A header click on a column.
    void headerClicked(int section);

signals:
    void selectionWritten(Vemra::PersistentID id);
    void sortOrderWritten(const Vemra::SuggestionSortOrder &order);

protected:
    void widthChanged(int width) override;
    bool openSelected() override;
    void openRow(int row) override;
    void mousePressEvent(QMouseEvent *event) override;
    bool viewportEvent(QEvent *event) override;

private:
    void showHeaderIndicator();
    void syncSelection();
    QList<SuggestionRow> rowsFor(const QList<PersistentID> &ids) const;

    Actions m_actions;
    SuggestionTableModel *m_model;
    PersistentID m_selected = 0;
    SuggestionSortOrder m_sortOrder;
    bool m_syncing = false;
    bool m_showsHoverVisuals = true;
};

} // namespace Vemra
