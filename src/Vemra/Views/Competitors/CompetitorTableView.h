#pragma once
// The competitor term table, the body of the competitors tab: one row per
// search in which a competitor ranks, in the order the tab gives (the table
// neither filters nor sorts; a click on a column header writes the tab's sort
// order, and the tab hands the rows over sorted anew).
//
// Columns: "Keyword" (at least 240, takes the room left), "They rank" (116:
// the ranking competitors' icons at 18 px and "<coverage>/<competitors>",
// their names and positions as tooltip), "Their best" (86: "#n" or "—"),
// "Your rank" (86: the rank label, Muted when the app does not rank) and
// "Market" (50: flag and code, the country as tooltip), which a table that
// has been measured narrower than 900 drops.
//
// The keyword cell: the term, then "watching" (neutral, tracked terms) or
// "gap" (accent, searches the app misses; never on a tracked row), then, at
// its trailing end in a 58-px frame that keeps its room, the two round
// actions "plus" (Track this keyword) and "sparkles" (Add it to Research).
// They show, fading in and out over 0.25 s, only while the pointer is over
// the cell, hover visuals are on and the row is not tracked; hidden they take
// no clicks. The context menu of a row ("Track", "Add to research") acts on
// the rows it concerns that are not tracked; there is none over empty space.
//
// Object name "competitorTable"; the model is CompetitorTableModel.
#include "Vemra/Views/Competitors/CompetitorRow.h"
#include "Vemra/Views/Competitors/CompetitorsTabRules.h"

#include "Vemra/Views/Components/DataTableView.h"
#include "Vemra/Views/Components/RowTableModel.h"
#include "Vemra/Views/Look/Palette.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QSet>
#include <QStyledItemDelegate>

#include <functional>
#include <optional>

class QAbstractAnimation;
class QMenu;

namespace Vemra {

// The rules of the table's cells, without pixels.
namespace CompetitorTable {

enum Column { keyword, theyRank, theirBest, yourRank, market, columnCount };

inline constexpr qreal narrowWidth = 900;
inline constexpr int iconSize = 18;
inline constexpr int actionsWidth = 58;

struct Badge {
    QString text;
    bool accent = false;   // else neutral
    QString help;
    friend bool operator==(const Badge &, const Badge &) = default;
};
// "watching" for a tracked row, "gap" for an untracked gap, else none.
std::optional<Badge> badge(const CompetitorRow &row);
QString coverageText(const CompetitorRow &row);   // "2/5"
QString bestText(const CompetitorRow &row);       // "#3" or "—"
PaletteRole ownColor(const CompetitorRow &row);
// The "Market" column is there before the first measurement (0) and from 900 on.
bool showsMarket(qreal width);
// The hover actions show.
bool showsActions(bool hovering, bool hoverVisuals, const CompetitorRow &row);
// The rows a context menu over `ids` acts on: the given rows in their order
// whose id is among them and that are not tracked.
QList<CompetitorRow> actionableRows(const QList<CompetitorRow> &rows, const QSet<QString> &ids);
QString columnTitle(Column column);
CompetitorSortKey::Column sortColumn(Column column);

} // namespace CompetitorTable

class CompetitorTableModel : public RowTableModel<CompetitorRow> {
    Q_OBJECT
public:
    static constexpr int RowRole = Qt::UserRole + 1;

    explicit CompetitorTableModel(QObject *parent = nullptr);

    // Replaces the rows in place (RowTableModel::replaceRows).
    void setRows(QList<CompetitorRow> rows) { replaceRows(std::move(rows)); }
    // The row at `index`; null outside the rows.
    const CompetitorRow *rowAt(int index) const;

    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    // A header click: writes the sort order instead of sorting.
    void sort(int column, Qt::SortOrder order) override;

signals:
    void sortOrderWritten(const Vemra::CompetitorSortOrder &order);
};

class CompetitorTableView;

class CompetitorTermDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit CompetitorTermDelegate(CompetitorTableView *table);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override;
    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override;

    // The two action circles of a keyword cell.
    static QRectF trackRect(const QRect &cell);
    static QRectF researchRect(const QRect &cell);
    static QRectF badgeRect(const QRect &cell, const QString &term, const QString &badge);

private:
    void paintKeyword(QPainter *painter, const QStyleOptionViewItem &option, const CompetitorRow &row, int rowIndex) const;
    CompetitorTableView *m_table;
};

class CompetitorTableView : public DataTableView {
    Q_OBJECT
public:
    explicit CompetitorTableView(QWidget *parent = nullptr);

    CompetitorTableModel *tableModel() const { return m_model; }
    void setRows(QList<CompetitorRow> rows);
    void setSelectedID(const std::optional<QString> &id);
    std::optional<QString> selectedID() const;
    // The column the header shows as sorted.
    void setSortOrder(const CompetitorSortOrder &order);

    bool isMarketShown() const { return !isColumnHidden(CompetitorTable::market); }

    // How far the actions of a row (the hovered row, or the one it left) have faded in (0...1).
    qreal actionOpacity(int row) const;
    // The rows the context menu at a viewport point acts on; none (and no
    // menu) over empty space.
    std::optional<QList<CompetitorRow>> contextRows(const QPoint &viewportPoint) const;
    // Builds the menu that a secondary click at the point opens (null over empty space).
    QMenu *makeContextMenu(const QPoint &viewportPoint);

    std::function<void(const CompetitorRow &)> track;
    std::function<void(const CompetitorRow &)> research;

signals:
    void selectionWritten(const std::optional<QString> &id);
    void sortOrderWritten(const Vemra::CompetitorSortOrder &order);

protected:
    void widthChanged(int width) override;
    void hoveredRowChanged(int previous) override;
    bool viewportEvent(QEvent *event) override;

private:
    friend class CompetitorTermDelegate;
    // After new rows: the hovered row is the one under the pointer, its actions
    // kept when it is still the row with `hoveredID`.
    void keepHover(const std::optional<QString> &hoveredID);

    CompetitorTableModel *m_model;
    qreal m_hoverOpacity = 0;
    int m_fadingRow = -1;
    qreal m_fadingOpacity = 0;
    QPointer<QAbstractAnimation> m_hoverAnimation;
    QPointer<QAbstractAnimation> m_fadeAnimation;
    bool m_applyingSelection = false;
};

} // namespace Vemra
