/*
 * Tests sortedKeywordRows, which orders keyword rows by a KeywordSortOrder, a list of comparators
 * applied in turn. It also tests the conversions between comparators, sort fields and the stored
 * KeywordSortState. Rows are built bare from a few values with ids 1, 2, … in input order, so
 * results are read back as terms or, for stability, as ids. The tests pin where rows without a
 * value go, how text and market columns compare, how later comparators break ties, and how an
 * unreadable stored sort is dropped for the rank-ascending default.
 */
#include "Vemra/Views/Keywords/KeywordSort.h"

#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Keywords/KeywordSortState.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Vemra;

namespace {

// Holds only the values the sort columns read. Omitted ones stay empty and the market defaults to
// "us", so a brace list like {"mid", 3} is a term with a position.
struct Values {
    Values(const char *term, std::optional<qint64> position = {}, std::optional<qint64> daily = {},
           std::optional<qint64> popularity = {}, const char *code = "us")
        : term(term), position(position), daily(daily), popularity(popularity), code(code) {}
    QString term;
    std::optional<qint64> position;
    std::optional<qint64> daily;
    std::optional<qint64> popularity;
    QString code;
};

// Ids run 1, 2, … in the order given, letting a test tell apart rows with identical terms.
QList<KeywordRow> rows(std::initializer_list<Values> values) {
    QList<KeywordRow> result;
    PersistentID id = 1;
    for (const Values &v : values) {
        KeywordRow row;
        row.id = id++;
        row.term = v.term;
        row.position = v.position;
        row.dailyDelta = v.daily;
        row.popularity = v.popularity;
        row.storefrontCode = v.code;
        result.append(row);
    }
    return result;
}

QStringList terms(const QList<KeywordRow> &rows) {
    QStringList result;
    for (const KeywordRow &row : rows)
        result << row.term;
    return result;
}

QList<PersistentID> ids(const QList<KeywordRow> &rows) {
    QList<PersistentID> result;
    for (const KeywordRow &row : rows)
        result << row.id;
    return result;
}

// A sort order of one comparator for the given column and direction.
KeywordSortOrder by(KeywordSortField field, SortOrder order = SortOrder::forward) {
    return {comparator(field, order)};
}

} // namespace

// By rank, 3, 12, 40 come forward and in reverse the other way, but the unranked "a" and "b" stay
// at the end, "a" first, in either direction. The same holds for the daily change and popularity:
// "none" and the unmeasured rows stay last.
TEST(KeywordSorting, RowsWithoutAValueStayLastByTermInBothDirections) {
    const auto input = rows({{"zeta", 12}, {"b", std::nullopt}, {"mid", 3}, {"a", std::nullopt}, {"far", 40}});
    EXPECT_EQ(terms(sortedKeywordRows(input, by(KeywordSortField::rank))),
              (QStringList{"mid", "zeta", "far", "a", "b"}));
    EXPECT_EQ(terms(sortedKeywordRows(input, by(KeywordSortField::rank, SortOrder::reverse))),
              (QStringList{"far", "zeta", "mid", "a", "b"}));

    const auto changes = rows({{"fell", std::nullopt, -5}, {"none", 1}, {"rose", std::nullopt, 2}});
    EXPECT_EQ(terms(sortedKeywordRows(changes, by(KeywordSortField::daily))), (QStringList{"fell", "rose", "none"}));
    EXPECT_EQ(terms(sortedKeywordRows(changes, by(KeywordSortField::daily, SortOrder::reverse))),
              (QStringList{"rose", "fell", "none"}));

    const auto unmeasured = rows({{"b"}, {"a"}, {"measured", std::nullopt, std::nullopt, 30}});
    for (auto order : {SortOrder::forward, SortOrder::reverse})
        EXPECT_EQ(terms(sortedKeywordRows(unmeasured, by(KeywordSortField::popularity, order))),
                  (QStringList{"measured", "a", "b"}));
}

// The term column ignores case and compares digits as numbers, so "app 1" < "App 2" < "app 10".
// The fallback tail does neither.
TEST(KeywordSorting, TextOrderIsLocalizedButTheTailIsPlainScalarOrder) {
    const auto input = rows({{"app 10"}, {"App 2"}, {"app 1"}, {"Zoo"}, {"apple"}});
    EXPECT_EQ(terms(sortedKeywordRows(input, by(KeywordSortField::term))),
              (QStringList{"app 1", "App 2", "app 10", "apple", "Zoo"}));
    EXPECT_EQ(terms(sortedKeywordRows(input, by(KeywordSortField::term, SortOrder::reverse))),
              (QStringList{"Zoo", "apple", "app 10", "App 2", "app 1"}));
    // Unmeasured in a popularity sort: "App 2" < "Zoo" < "app 1" < "app 10" < "apple" by scalar value.
    EXPECT_EQ(terms(sortedKeywordRows(input, by(KeywordSortField::popularity))),
              (QStringList{"App 2", "Zoo", "app 1", "app 10", "apple"}));
    // "app 2" comes before "app 10" by term, but after it in the tail, where '1' precedes '2'
    // character by character.
    const auto appTerms = rows({{"app 2"}, {"app 10"}});
    EXPECT_EQ(terms(sortedKeywordRows(appTerms, by(KeywordSortField::term))), (QStringList{"app 2", "app 10"}));
    EXPECT_EQ(terms(sortedKeywordRows(appTerms, by(KeywordSortField::popularity))), (QStringList{"app 10", "app 2"}));

    // The market column compares the codes, not the country names.
    const auto markets = rows({{"x", 1, {}, {}, "us"}, {"y", 1, {}, {}, "de"}, {"z", 1, {}, {}, "at"}});
    // The codes "at", "de", "us" put the rows in the order z, y, x.
    EXPECT_EQ(terms(sortedKeywordRows(markets, by(KeywordSortField::market))), (QStringList{"z", "y", "x"}));
}

// Rank alone places "first". The three rows tied at 5 are then ordered by popularity ascending,
// where the unmeasured row lands before 10 rather than in a last tail.
TEST(KeywordSorting, LaterComparatorsBreakTiesWithTheirFallbacks) {
    const auto input = rows({{"unmeasured", 5}, {"high", 5, {}, 60}, {"low", 5, {}, 10}, {"first", 1}});
    const KeywordSortOrder order{comparator(KeywordSortField::rank, SortOrder::forward),
                                 comparator(KeywordSortField::popularity, SortOrder::forward)};
    // Among equal positions an unmeasured row counts as -1.
    EXPECT_EQ(terms(sortedKeywordRows(input, order)), (QStringList{"first", "unmeasured", "low", "high"}));
}

// The four rows share a term. The two ranked at 4 (ids 3 and 4) come first, then the unranked
// ones, and each pair keeps its input order even in reverse. An empty order leaves the rows as
// given.
TEST(KeywordSorting, StableAndUntouchedWithoutComparators) {
    const auto sameTerm = rows({{"photo", std::nullopt}, {"photo", std::nullopt}, {"photo", 4}, {"photo", 4}});
    EXPECT_EQ(ids(sortedKeywordRows(sameTerm, by(KeywordSortField::rank))), (QList<PersistentID>{3, 4, 1, 2}));
    EXPECT_EQ(ids(sortedKeywordRows(sameTerm, by(KeywordSortField::rank, SortOrder::reverse))),
              (QList<PersistentID>{3, 4, 1, 2}));
    EXPECT_EQ(ids(sortedKeywordRows(sameTerm, {})), (QList<PersistentID>{1, 2, 3, 4}));

    // A key path no field uses sorts plainly with the fallbacks (no tail).
    const auto input = rows({{"b", 9}, {"a", std::nullopt}, {"c", 2}});
    // All three rows have the same default word count, so rankSortKey decides. Reversed, it puts
    // the unranked "a" ahead of 9 and 2, so under this key a missing rank sorts above any
    // position.
    const KeywordSortOrder plain{{KeywordRowKeyPath::wordCount, SortOrder::forward},
                                 {KeywordRowKeyPath::rankSortKey, SortOrder::reverse}};
    EXPECT_EQ(terms(sortedKeywordRows(input, plain)), (QStringList{"a", "b", "c"}));
}

// Each field survives the trip from comparator to field, then to stored state and back to an equal
// order; forward maps to isAscending true.
TEST(KeywordSorting, ComparatorsAndStoredStatesConvert) {
    for (KeywordSortField field : allKeywordSortFields)
        for (auto order : {SortOrder::forward, SortOrder::reverse}) {
            EXPECT_EQ(keywordSortField(comparator(field, order)), field);
            const KeywordSortState state = keywordSortState({comparator(field, order)});
            EXPECT_EQ(state, (KeywordSortState{field, order == SortOrder::forward}));
            EXPECT_EQ(keywordSortOrder(state), KeywordSortOrder{comparator(field, order)});
        }
    // An empty order, or one whose first comparator belongs to no field, yields the default state.
    EXPECT_EQ(keywordSortState({}), KeywordSortState());
    EXPECT_EQ(keywordSortState({{KeywordRowKeyPath::storefrontName, SortOrder::reverse}}), KeywordSortState());
    EXPECT_EQ(keywordSortField({KeywordRowKeyPath::positionLabel, SortOrder::forward}), std::nullopt);
    // Only the first comparator counts.
    EXPECT_EQ(keywordSortState({comparator(KeywordSortField::weekly, SortOrder::reverse),
                                comparator(KeywordSortField::term, SortOrder::forward)}),
              (KeywordSortState{KeywordSortField::weekly, false}));
}

// A temporary ini file keeps the stored preference away from real settings. The stored JSON names
// a field that does not exist, so load gives nothing and removes the key; the default state then
// becomes rank ascending.
TEST(KeywordSorting, AnUnreadableStoredSortFallsBackToRankAscending) {
    QTemporaryDir dir;
    Platform::UserDefaults defaults(dir.filePath("defaults.ini"));
    PerAppPreferences preferences(defaults);
    const QString key = PerAppPreferences::key(PerAppPreferences::keywordSortPrefix, 42);
    defaults.setValue(key, QByteArray(R"({"field":"volume","isAscending":true})"));
    const auto loaded = preferences.load<KeywordSortState>(key);
    EXPECT_EQ(loaded, std::nullopt);
    EXPECT_EQ(keywordSortOrder(loaded.value_or(KeywordSortState())),
              by(KeywordSortField::rank, SortOrder::forward));
    EXPECT_FALSE(defaults.contains(key));
}
