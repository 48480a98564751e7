#pragma once
// The model under a row table: the rows the table was handed, one a row, in
// `columnTotal` columns; a row is found by its `id`. The table's own model
// says what its cells show and how new rows come in.
//
// The one way a table that follows the store takes new rows in place:
// replaceRows() removes the rows that left, gives the rows that stay their new
// order in one layout change (so the view keeps its selection, its current row
// and its scroll position; persistent indexes follow their rows), inserts new
// rows where they stand, and announces only the rows with new values.
// updateRows() and reorder() are its two short roads for a table whose rows
// stay the same: new values where they stand, or a new order. A table that
// does something when a row takes new values (the tracking table rolls its
// rank label) overrides aboutToUpdate().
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
    // Hands over `rows` in place. An id that `rows` repeats counts once, at
    // its first place. Without `changed` the rows that stay take new values
    // where those differ; with it, the caller names the rows whose values may
    // differ: those are announced (and aboutToUpdate() told) whatever they
    // hold, the others take their values unannounced.
    void replaceRows(QList<Row> rows, const std::optional<QSet<ID>> &changed = std::nullopt) {
        QHash<ID, int> before;
        before.reserve(m_rows.size());
        for (qsizetype i = 0; i < m_rows.size(); ++i)
            before.insert(m_rows[i].id, int(i));
        QSet<ID> shown;
        shown.reserve(rows.size());
        rows.removeIf([&shown](const Row &row) {
            if (shown.contains(row.id))
                return true;
            shown.insert(row.id);
            return false;
        });
        // The rows that stay and are announced with their new values.
        QSet<ID> updated;
        for (const Row &row : std::as_const(rows)) {
            const auto old = before.constFind(row.id);
            if (old != before.constEnd() && (changed ? changed->contains(row.id) : !(m_rows[*old] == row)))
                updated.insert(row.id);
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
            if (updated.contains(rows[i].id))
                take(int(i), std::move(rows[i]));
            else if (changed && before.contains(rows[i].id))
                m_rows[i] = std::move(rows[i]);
        }
    }

    // New values for rows already shown, where none comes, goes or moves:
    // each takes them where it stands and is announced. A row not shown is
    // passed over.
    void updateRows(const QList<Row> &rows) {
        for (const Row &row : rows)
            if (const auto at = indexOf(row.id))
                take(*at, row);
    }

    // Puts the rows in `order` (every shown id once) in one layout change;
    // persistent indexes move with their rows.
    void reorder(const QList<ID> &order) {
        QHash<ID, int> place;
        place.reserve(order.size());
        for (qsizetype i = 0; i < order.size(); ++i)
            place.insert(order[i], int(i));
        Q_ASSERT(place.size() == m_rows.size());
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

    // A shown row is about to take new values (`old`: the values it shows).
    virtual void aboutToUpdate(const Row &old, const Row &row) {
        Q_UNUSED(old);
        Q_UNUSED(row);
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
    void take(int at, Row row) {
        aboutToUpdate(m_rows[at], row);
        m_rows[at] = std::move(row);
        emit this->dataChanged(this->index(at, 0), this->index(at, m_columnTotal - 1));
    }

    int m_columnTotal;
};

} // namespace Vemra
