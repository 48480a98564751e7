// The one way the row tables take new rows in place, on a model of its own:
// what it announces, what it tells the table about rows taking new values, and
// rows handed over with an id twice.
#include "Vemra/Views/Components/RowTableModel.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace Vemra;

namespace {

struct Row {
    int id = 0;
    QString text;
    friend bool operator==(const Row &, const Row &) = default;
};

class Model : public RowTableModel<Row> {
public:
    Model() : RowTableModel(2, nullptr) {}
    using RowTableModel::replaceRows;

    QVariant data(const QModelIndex &index, int role) const override {
        return index.isValid() && role == Qt::DisplayRole ? QVariant(row(index.row()).text) : QVariant();
    }
    // "id:old>new" for each aboutToUpdate, in order.
    QStringList updates;

protected:
    void aboutToUpdate(const Row &old, const Row &row) override {
        updates << QStringLiteral("%1:%2>%3").arg(row.id).arg(old.text, row.text);
    }
};

// "1a 2b" is row 1 with the text "a", then row 2 with "b".
QList<Row> rowsOf(const QString &text) {
    QList<Row> rows;
    for (const QString &item : text.split(' ', Qt::SkipEmptyParts))
        rows.append({item.left(1).toInt(), item.mid(1)});
    return rows;
}

QString textOf(const Model &model) {
    QStringList items;
    for (const Row &row : model.rows())
        items << QString::number(row.id) + row.text;
    return items.join(' ');
}

} // namespace

// An id handed over twice counts once, at its first place with its first
// values, whether the row is new or stays.
TEST(RowTableModel, AnIDRepeatedInTheNewRowsIsTakenOnceAtItsFirstPlace) {
    struct Case {
        const char *before;
        const char *handed;
        const char *shown;
    };
    const Case cases[] = {
        {"", "1a 1b 2c 1d", "1a 2c"},
        {"1a 2b 3c", "3c 1a 3x 2b 1y", "3c 1a 2b"},
        {"1a 2b 3c", "2B 4d 2b 4e 1a", "2B 4d 1a"},
        {"1a 2b", "5e 5f 5g", "5e"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.before) + " <- " + c.handed);
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.replaceRows(rowsOf(c.before));
        model.replaceRows(rowsOf(c.handed));
        EXPECT_EQ(textOf(model), c.shown);
        EXPECT_EQ(model.rowCount(), rowsOf(c.shown).size());
    }
}

// Without names, the rows that stay and differ are announced and take their
// values; with names, exactly the named rows that stay are announced, and the
// others take their values unannounced. The table hears of each announced row
// before it changes.
TEST(RowTableModel, AnnouncesTheRowsThatDifferOrTheNamedOnes) {
    struct Case {
        const char *name;
        std::optional<QSet<int>> changed;
        QList<int> announced;   // ids, in order
        QStringList updates;
    };
    const Case cases[] = {
        {"without names", std::nullopt, {3, 1}, {"3:c>C", "1:a>A"}},
        {"with names", QSet<int>{1, 2, 4}, {1, 2}, {"1:a>A", "2:b>b"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Model model;
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
        model.replaceRows(rowsOf("1a 2b 3c"));
        QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
        model.replaceRows(rowsOf("3C 1A 4d 2b"), c.changed);
        EXPECT_EQ(textOf(model), "3C 1A 4d 2b");
        QList<int> announced;
        for (const QList<QVariant> &signal : changed) {
            const QModelIndex from = signal.at(0).toModelIndex();
            const QModelIndex to = signal.at(1).toModelIndex();
            EXPECT_EQ(from.row(), to.row());
            EXPECT_EQ(from.column(), 0);
            EXPECT_EQ(to.column(), 1);
            announced << model.row(from.row()).id;
        }
        EXPECT_EQ(announced, c.announced);
        EXPECT_EQ(model.updates, c.updates);
    }
}
