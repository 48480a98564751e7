/*
 * Tests how rankPoints turns dated rank observations into numbered chart points split into line
 * segments, and how bestPosition picks from those points. The daily helper builds one observation
 * per day from start. The shape helper reduces points to (id, segment) pairs, so each table case
 * compares only the numbering and where the line breaks.
 */
#include "Vemra/Views/Keywords/RankSeries.h"

#include <gtest/gtest.h>

using namespace Vemra;
using RankingEngine::RankObservation;

namespace {

const QDateTime start(QDate(2026, 3, 1), QTime(8, 0), Qt::UTC);

// Observations a day apart from `start`; 0 stands for an unranked check.
QList<RankObservation> daily(std::initializer_list<int> positions) {
    QList<RankObservation> result;
    int day = 0;
    for (int position : positions)
        result.append({start.addDays(day++), position ? std::optional<qint64>(position) : std::nullopt});
    return result;
}

// (id, segment) of each point.
QList<std::pair<qint64, qint64>> shape(const QList<RankPoint> &points) {
    QList<std::pair<qint64, qint64>> result;
    for (const RankPoint &point : points)
        result.append({point.id, point.segment});
    return result;
}

} // namespace

TEST(RankSeries, UnrankedChecksBreakTheLineIntoSegments) {
    struct Case {
        const char *name;
        QList<RankObservation> observations;
        std::optional<QDateTime> since;
        QList<std::pair<qint64, qint64>> expected;
    };
    // Ids are positions in the date-ordered input, and they survive both gaps and the cut-off. In
    // "two gaps in a row raise by one", {5, 0, 0, 6} keeps ids 0 and 3 and the segment goes from 0
    // to 1 only once. In "a gap before the cut-off starts at 0", the gap at day 1 lies before
    // since, so it does not count.
    const Case cases[] = {
        {"empty", {}, std::nullopt, {}},
        {"never ranked", daily({0, 0, 0}), std::nullopt, {}},
        {"leading gap", daily({0, 0, 7, 8}), std::nullopt, {{2, 0}, {3, 0}}},
        {"two gaps in a row raise by one", daily({5, 0, 0, 6}), std::nullopt, {{0, 0}, {3, 1}}},
        {"alternating", daily({5, 6, 0, 7, 0, 8}), std::nullopt, {{0, 0}, {1, 0}, {3, 1}, {5, 2}}},
        {"cut-off keeps ids and the check at it", daily({5, 6, 7, 8}), start.addDays(2), {{2, 0}, {3, 0}}},
        {"a gap before the cut-off starts at 0", daily({5, 0, 7, 8}), start.addDays(2), {{2, 0}, {3, 0}}},
        {"a gap after the cut-off counts", daily({5, 6, 0, 8}), start.addDays(1), {{1, 0}, {3, 1}}},
        {"nothing after the cut-off", daily({5, 6}), start.addDays(5), {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(shape(rankPoints(c.observations, c.since)), c.expected) << c.name;
}

TEST(RankSeries, PointsComeInDateOrderWithEqualDatesInTheirGivenOrder) {
    // Two observations share start, and 4 is expected before 5, so sorting must be stable. The
    // expected ids 0 to 3 follow date order, not the order given.
    const QList<RankObservation> shuffled{{start.addDays(2), 9}, {start, 4}, {start.addDays(1), 3}, {start, 5}};
    const auto points = rankPoints(shuffled);
    ASSERT_EQ(points.size(), 4);
    EXPECT_EQ(points[0], (RankPoint{0, 0, start, 4}));
    EXPECT_EQ(points[1], (RankPoint{1, 0, start, 5}));
    EXPECT_EQ(points[2], (RankPoint{2, 0, start.addDays(1), 3}));
    EXPECT_EQ(points[3], (RankPoint{3, 0, start.addDays(2), 9}));
}

TEST(RankSeries, BestPositionIsTheSmallest) {
    // An unranked check carries no point, so {5, 3, 0, 9} yields 3. An empty list yields no
    // position at all rather than a default.
    EXPECT_EQ(bestPosition(rankPoints(daily({5, 3, 0, 9}))), 3);
    EXPECT_EQ(bestPosition({}), std::nullopt);
}
