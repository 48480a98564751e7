/*
 * Checks CompetitorOverlap::rows, which turns each term's ranked app ids into a row holding the
 * 1-based positions of the chosen competitor ids, the own app's position and the ranking depth.
 * Rows whose coverage (the number of distinct competitors found) falls below the minimum are
 * dropped, and a row with no competitor at all is never returned. Rows sort by coverage
 * descending, then by best competitor position ascending, then by a further key, with input order
 * kept for full ties.
 */
#include "KeywordMetrics/CompetitorOverlap.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace KeywordMetrics;

namespace {

const QDateTime fetched(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// Builds a ranking with the shared fetch time; the storefront code defaults to "us" and also forms
// the first part of a row's id.
TermRanking ranking(const QString &term, QList<qint64> ids, const QString &code = "us") {
    return TermRanking{term, code, fetched, std::move(ids)};
}

QStringList terms(const QList<CompetitorTermRow> &rows) {
    QStringList out;
    for (const auto &row : rows)
        out << row.term;
    return out;
}

} // namespace

TEST(CompetitorOverlap, RowOfOneRanking) {
    // In 5, 222, 999, 111 the competitors sit at positions 2 and 4 and the own id 999 at 3, so
    // coverage is 2, the best position is 2 and the depth is the list length 4.
    const auto rows = CompetitorOverlap::rows({ranking("photo editor", {5, 222, 999, 111})}, {111, 222}, 999, 1);
    ASSERT_EQ(rows.size(), 1);
    const CompetitorTermRow &row = rows.front();
    EXPECT_EQ(row.positions, (QHash<qint64, int>{{222, 2}, {111, 4}}));
    EXPECT_EQ(row.ownPosition, 3);
    EXPECT_EQ(row.coverage(), 2);
    EXPECT_EQ(row.bestPosition(), 2);
    EXPECT_FALSE(row.isGap());
    EXPECT_EQ(row.id(), "us|photo editor");
    EXPECT_EQ(row.depth, 4);
    EXPECT_EQ(row.fetchedAt, fetched);
}

TEST(CompetitorOverlap, FirstOccurrenceAndDistinctIDs) {
    // A repeated id keeps its first position; repeated competitor ids count once;
    // the own id listed as competitor only ever gives the own position.
    auto rows = CompetitorOverlap::rows({ranking("a", {111, 111, 222, 999, 999})}, {111, 111, 999}, 999, 0);
    ASSERT_EQ(rows.size(), 1);
    // Only 111 is a competitor that is found; 222 is not listed, and 999, though listed, is the
    // own id, so its first occurrence at index 3 gives own position 4.
    EXPECT_EQ(rows[0].positions, (QHash<qint64, int>{{111, 1}}));
    EXPECT_EQ(rows[0].ownPosition, 4);
    EXPECT_EQ(rows[0].coverage(), 1);
}

TEST(CompetitorOverlap, CoverageFilter) {
    const QList<TermRanking> rankings{ranking("only own", {999, 5}), ranking("one", {111, 5}),
                                      ranking("two", {111, 222}), ranking("none", {})};
    // "only own" and "none" have coverage 0, "one" has coverage 1 and "two" has coverage 2; a
    // minimum of 1, 0 or a negative number gives the same two rows, so zero coverage never passes.
    EXPECT_EQ(terms(CompetitorOverlap::rows(rankings, {111, 222}, 999, 2)), QStringList{"two"});
    EXPECT_EQ(terms(CompetitorOverlap::rows(rankings, {111, 222}, 999, 1)), (QStringList{"two", "one"}));
    EXPECT_EQ(terms(CompetitorOverlap::rows(rankings, {111, 222}, 999, 0)), (QStringList{"two", "one"}));
    EXPECT_EQ(terms(CompetitorOverlap::rows(rankings, {111, 222}, 999, -4)), (QStringList{"two", "one"}));
    EXPECT_TRUE(CompetitorOverlap::rows(rankings, {}, 999, 0).isEmpty());
}

TEST(CompetitorOverlap, SortOrderAndGaps) {
    const QList<TermRanking> rankings{
        ranking("photo", {1, 2, 3, 111, 222}),       // coverage 2, best 4
        ranking("apps", {111, 222}),                  // coverage 2, best 1
        ranking("zeta", {9, 111, 222, 333}),          // coverage 3
        ranking("émoji", {111, 222, 999}),            // coverage 2, best 1, own ranked
        ranking("apps", {111, 222}, "de"),            // equal in all three keys to "apps"/us: input order
        ranking("gap", {1, 2, 3, 4, 5, 6, 111}),
    };
    const auto rows = CompetitorOverlap::rows(rankings, {111, 222, 333}, 999, 1);
    QStringList ids;
    for (const auto &row : rows)
        ids << row.id();
    // zeta leads on coverage 3; apps, apps/de and émoji tie on coverage 2 with best 1, photo
    // follows with best 4, and gap, with coverage 1, comes last.
    EXPECT_EQ(ids, (QStringList{"us|zeta", "us|apps", "de|apps", "us|émoji", "us|photo", "us|gap"}));
    EXPECT_TRUE(rows.last().isGap());
    EXPECT_EQ(rows.last().positions, (QHash<qint64, int>{{111, 7}}));
    EXPECT_FALSE(rows[3].isGap());   // own app ranks
}

TEST(CompetitorOverlap, RowEqualityAndHashIgnorePositionOrder) {
    CompetitorTermRow a{"t", "us", fetched, {}, std::nullopt, 3};
    CompetitorTermRow b = a;
    a.positions.insert(1, 1);
    a.positions.insert(2, 5);
    b.positions.insert(2, 5);
    b.positions.insert(1, 1);
    // Position maps compare and hash the same whatever their insertion order, while the own
    // position takes part in equality.
    EXPECT_EQ(a, b);
    EXPECT_EQ(qHash(a), qHash(b));
    b.ownPosition = 2;
    EXPECT_NE(a, b);
}
