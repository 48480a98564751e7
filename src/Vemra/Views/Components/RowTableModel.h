#pragma once
// The model under a row table: the rows the table was handed, one a row, in
// `columnTotal` columns; a row is found by its `id`. The table's own model
// says what its cells show and how new rows come in.
#include <QAbstractTableModel>
#include <QList>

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
    int m_columnTotal;
};

} // namespace Vemra
