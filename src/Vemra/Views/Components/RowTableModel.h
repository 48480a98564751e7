#pragma once
// The model under a row table: the rows the table was handed, one a row, in
// `columnTotal` columns; a row is found by its `id`. The table's own model
// says what its cells show and how new rows come in.
//
// replaceRows() hands over new rows in place, for a table that follows the
// store: the rows that left are removed, the rows that stay keep their model
// rows (moved in one layout change when their order changed, so the view keeps
// its selection, its current row and its scroll position), new rows come in
// where they stand, and only rows whose values differ are announced.
#include <QAbstractTableModel>
#include <QHash>
#include <QList>
#include <QSet>

#include <optional>

namespace Vemra {

template <class Row>
class RowTableModel : public QAbstractTableModel {
public:
    using ID = decltype(Row::id);

    RowTableModel(int columnTotal, QObject *parent) : QAbstractTableModel(parent), m_columnTotal(columnTotal) {}

    const QList<Row> &rows() const { return m_rows; }
    const Row &row(int index) const { return m_rows.at(index); }
    std::optional<int> indexOf(const ID &id) const {
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            if (m_rows[i].id == id)
                return int(i);
        return std::nullopt;
    }

    int rowCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : int(m_rows.size()); }
    int columnCount(const QModelIndex &parent = {}) const override { return parent.isValid() ? 0 : m_columnTotal; }

protected:
    void replaceRows(QList<Row> rows) {
        QHash<ID, int> before;
        before.reserve(m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            before.insert(m_rows[i].id, int(i));
        QSet<ID> changed;
        QSet<ID> shown;
        shown.reserve(rows.size());
        for (const Row &row : std::as_const(rows)) {
            shown.insert(row.id);
            const auto old = before.constFind(row.id);
            if (old != before.constEnd() && !(m_rows[*old] == row))
                changed.insert(row.id);
        }

        // Rows that are gone leave, from the bottom up, in runs.
        for (int i = int(m_rows.size()) - 1; i >= 0;) {
            if (shown.contains(m_rows[i].id)) {
                --i;
                continue;
            }
            int first = i;
            while (first > 0 && !shown.contains(m_rows[first - 1].id))
                --first;
            beginRemoveRows({}, first, i);
            m_rows.remove(first, i - first + 1);
            endRemoveRows();
            i = first - 1;
        }

        // The rows that stay take their new order in one layout change.
        QList<ID> order;
        order.reserve(m_rows.size());
        for (const Row &row : std::as_const(rows))
            if (before.contains(row.id))
                order.append(row.id);
        bool reordered = false;
        for (qsizetype i = 0; i < order.size() && !reordered; ++i)
            reordered = order[i] != m_rows[i].id;
        if (reordered)
            reorder(order);

        // New rows come in at their places, in runs.
        for (qsizetype i = 0; i < rows.size();) {
            if (i < m_rows.size() && m_rows[i].id == rows[i].id) {
                ++i;
                continue;
            }
            qsizetype last = i;
            while (last + 1 < rows.size() && !before.contains(rows[last + 1].id))
                ++last;
            beginInsertRows({}, int(i), int(last));
            for (qsizetype j = i; j <= last; ++j)
                m_rows.insert(j, rows[j]);
            endInsertRows();
            i = last + 1;
        }

        // Then the new values, announced row by row.
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (!changed.contains(rows[i].id))
                continue;
            m_rows[i] = std::move(rows[i]);
            emit this->dataChanged(this->index(int(i), 0), this->index(int(i), m_columnTotal - 1));
        }
    }

    // The first of the columns whose `keyOf(column)` is `key`.
    template <class Column, class Key, class KeyOf>
    static std::optional<Column> firstColumn(int columnTotal, const Key &key, KeyOf keyOf) {
        for (int c = 0; c < columnTotal; ++c)
            if (keyOf(Column(c)) == key)
                return Column(c);
        return std::nullopt;
    }

    QList<Row> m_rows;

private:
    // Puts the rows in `order` (every id once) in one layout change; persistent
    // indexes move with their rows.
    void reorder(const QList<ID> &order) {
        QHash<ID, int> place;
        place.reserve(order.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            place.insert(order[i], int(i));
        emit this->layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        const QModelIndexList persistent = this->persistentIndexList();
        QModelIndexList moved;
        moved.reserve(persistent.size());
        for (const QModelIndex &index : persistent)
            moved.append(this->createIndex(place.value(m_rows[index.row()].id), index.column()));
        QList<Row> rows(m_rows.size());
        for (Row &row : m_rows)
            rows[place.value(row.id)] = std::move(row);
        m_rows = std::move(rows);
        this->changePersistentIndexList(persistent, moved);
        emit this->layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }

    int m_columnTotal;
};

} // namespace Vemra
