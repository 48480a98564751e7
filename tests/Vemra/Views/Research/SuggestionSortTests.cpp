// The research sort: rows without the sorted value last, stable ties.
#include "Vemra/Views/Research/SuggestionRow.h"
#include "Vemra/Views/Research/SuggestionSort.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include <gtest/gtest.h>

#include <limits>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;
using Evidence = TopAppsIndex::RivalEvidence;

namespace {

// Builds a row whose term is "term <id>" in storefront "us" with the given score; popularity,
// position and analysis state stay unset.
SuggestionRow row(PersistentID id, double score = 0) {
    SuggestionRow r;
    r.id = id;
    r.term = QStringLiteral("term %1").arg(id);
    r.storefrontCode = "us";
    r.score = score;
    return r;
}

// Reduces sorted rows to their ids in order, so each expectation compares only the resulting
// sequence.
QList<PersistentID> ids(const std::vector<SuggestionRow> &rows) {
    QList<PersistentID> result;
    for (const auto &r : rows)
        result << r.id;
    return result;
}

} // namespace

// Rows 1 and 3 have popularity 40 and 80; rows 2 and 4 have none, with scores 3 and 9. Descending
// gives 3, 1, and ascending gives 1, 3. In both directions the rows without popularity follow,
// ordered by score from high to low: 4 (9), then 2 (3).
TEST(SuggestionSort, RowsWithoutTheValueGoLastByScoreInBothDirections) {
    auto a = row(1), b = row(2, 3), c = row(3), d = row(4, 9);
    a.popularity = 40;
    c.popularity = 80;
    const std::vector rows{a, b, c, d};
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::popularity, Qt::DescendingOrder)})),
              (QList<PersistentID>{3, 1, 4, 2}));
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::popularity, Qt::AscendingOrder)})),
              (QList<PersistentID>{1, 3, 4, 2}));
}

// Row 1 is analysed at #3, row 2 is analysed with no position, and row 3 was never analysed.
// Ascending gives 1, 2, 3; descending puts the analysed but unranked row 2 first. The
// never-analysed row stays last in both directions.
TEST(SuggestionSort, RankSetsApartOnlyRowsNeverAnalysed) {
    auto ranked = row(1), unranked = row(2), never = row(3);
    ranked.isAnalyzed = true;
    ranked.position = 3;
    unranked.isAnalyzed = true;
    never.position = 1;   // a stale position of a row never checked does not count
    const std::vector rows{never, unranked, ranked};
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::rank, Qt::AscendingOrder)})),
              (QList<PersistentID>{1, 2, 3}));
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::rank, Qt::DescendingOrder)})),
              (QList<PersistentID>{2, 1, 3}));
}

// Terms compare by plain code point order: "Zulu" before "alpha" before "beta", with the accented
// "été" last. For market, "at" and "de" precede the two "us" rows, which keep their input order 2,
// 3. For score descending, rows 2 and 3 tie at 5 and also keep input order.
TEST(SuggestionSort, TextAndScoreFieldsSetNothingApartAndTiesKeepInputOrder) {
    auto a = row(1, 2), b = row(2, 5), c = row(3, 5), d = row(4, 1);
    a.term = "beta";
    b.term = "alpha";
    c.term = "Zulu";   // plain scalar order: capitals first
    d.term = "\u00E9t\u00E9";
    a.storefrontCode = "de";
    d.storefrontCode = "at";
    const std::vector rows{a, b, c, d};
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::term, Qt::AscendingOrder)})),
              (QList<PersistentID>{3, 2, 1, 4}));
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::market, Qt::AscendingOrder)})),
              (QList<PersistentID>{4, 1, 2, 3}));
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::score, Qt::DescendingOrder)})),
              (QList<PersistentID>{2, 3, 1, 4}));
}

// Row 4 (70) comes first; rows 1 and 2 tie at 50, so the term comparator puts "apple" (2) before
// "zebra" (1). Row 3, with no popularity, ends the list.
TEST(SuggestionSort, SecondComparatorBreaksTiesAndSourceSortsPlainly) {
    auto a = row(1, 1), b = row(2, 2), c = row(3, 8), d = row(4, 4);
    a.popularity = b.popularity = 50;
    a.term = "zebra";
    b.term = "apple";
    d.popularity = 70;
    const std::vector rows{a, b, c, d};
    EXPECT_EQ(ids(SuggestionSort::sorted(rows, {comparator(SuggestionSortField::popularity, Qt::DescendingOrder),
                                                comparator(SuggestionSortField::term, Qt::AscendingOrder)})),
              (QList<PersistentID>{4, 2, 1, 3}));

    // The Source column's comparator belongs to no field: nothing is set apart.
    a.isFromSearch = true;
    // Source keys now run row 1 search (0), row 2 description (4), row 3 combination without
    // sources (5), row 4 nothing (6). The input is given reversed.
    b.sources = {CandidateSource::description};
    c.isCombination = true;
    const std::vector sourced{d, c, b, a};
    EXPECT_EQ(ids(SuggestionSort::sorted(sourced, {{SuggestionSortKey::sourceOrder, Qt::AscendingOrder}})),
              (QList<PersistentID>{1, 2, 3, 4}));
    // With no comparators the input order is returned unchanged.
    EXPECT_EQ(ids(SuggestionSort::sorted(sourced, {})), (QList<PersistentID>{4, 3, 2, 1}));
}
