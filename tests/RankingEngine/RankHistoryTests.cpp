/*
 * Checks how RankHistory picks a baseline check and computes the change since a cut-off, and how
 * RankFormatter labels a position. Times are built in UTC within one month, so their order depends
 * only on the day and hour given.
 */
#include "Printers.h"
#include "RankingEngine/RankFormatter.h"
#include "RankingEngine/RankObservation.h"

#include <gtest/gtest.h>

using namespace RankingEngine;

namespace {

// Builds a UTC time on a day of the month, so time zones cannot reorder the checks.
QDateTime june(int dayOfMonth, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 6, dayOfMonth), QTime(hour, minute), Qt::UTC);
}

RankObservation check(const QDateTime &date, std::optional<qint64> position)
{
    // Pairs a check time with its position; nullopt means the check found no rank.
    return {date, position};
}

} // namespace

TEST(RankHistory, Baseline)
{
    const QDateTime cutOff = june(2, 10);
    // With no check at or before the cut-off there is no baseline, even when later checks exist.
    EXPECT_EQ(RankHistory::baseline({}, cutOff), std::nullopt);
    EXPECT_EQ(RankHistory::baseline({check(june(2, 11), 4)}, cutOff), std::nullopt);

    // Exactly at the cut-off qualifies; later checks do not, whatever their order.
    const QList<RankObservation> list = {check(june(1, 10), 9), check(june(3, 10), 1), check(june(2, 10), 5),
                                         check(june(1, 12), 7)};
    // Of the checks at or before 2 June 10:00, the newest is exactly at the cut-off, so it wins
    // over the earlier checks at 9 and 7.
    EXPECT_EQ(RankHistory::baseline(list, cutOff), check(june(2, 10), 5));

    // Equal latest dates: the first in list order wins.
    const QList<RankObservation> tie = {check(june(1, 10), 9), check(june(2, 8), 3), check(june(2, 8), std::nullopt)};
    EXPECT_EQ(RankHistory::baseline(tie, cutOff), check(june(2, 8), 3));
}

// The change since a cut-off: the newest check against the newest check at or
// before the cut-off, the first in list order among equal dates.
TEST(RankHistory, ChangeSince)
{
    const QDateTime now = june(10, 9);
    // at(h) is h hours before now; the cut-off used below is at(24).
    const auto at = [&](double hoursAgo) { return now.addSecs(qint64(-hoursAgo * 3600)); };
    struct Case {
        const char *name;
        QList<RankObservation> observations;
        std::optional<qint64> expected;
    };
    // The change is the baseline position minus the newest position, so a positive change is a
    // climb. For "unordered list" the newest check is at(1) at 12, the baseline is at(25) at 20,
    // and the change is 20 − 12 = 8. Without a baseline, or when either end is unranked, the
    // result is nullopt.
    const Case cases[] = {
        {"moved up", {check(at(25), 10), check(at(1), 7)}, 3},
        {"moved down", {check(at(30), 4), check(at(25), 7), check(at(1), 12)}, -5},
        {"baseline exactly at the cut-off", {check(at(24), 10), check(at(1), 9)}, 1},
        {"oldest check after the cut-off", {check(at(23), 10), check(at(1), 7)}, std::nullopt},
        {"newest check before the cut-off", {check(at(50), 10), check(at(30), 7)}, std::nullopt},
        {"unranked at the baseline", {check(at(25), std::nullopt), check(at(1), 7)}, std::nullopt},
        {"unranked now", {check(at(25), 10), check(at(1), std::nullopt)}, std::nullopt},
        {"the first of equal newest checks", {check(at(25), 10), check(at(1), 4), check(at(1), 8)}, 6},
        {"unordered list", {check(at(1), 12), check(at(25), 20), check(at(26), 30)}, 8},
        {"no checks", {}, std::nullopt},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RankHistory::changeSince(c.observations, at(24)), c.expected) << c.name;
}

TEST(RankFormatter, Labels)
{
    // A ranked position shows as #n, even beyond the limit passed in the second argument.
    EXPECT_EQ(RankFormatter::label(7, 250, true), "#7");
    EXPECT_EQ(RankFormatter::label(1234, 250, true), "#1234");
    // An absent position shows as the limit followed by "+".
    EXPECT_EQ(RankFormatter::label(std::nullopt, 250, true), "250+");
    EXPECT_EQ(RankFormatter::label(std::nullopt, 100, true), "100+");
    // When the third argument is false, an em dash replaces the label whatever the position.
    EXPECT_EQ(RankFormatter::label(7, 250, false), QString::fromUtf8("\u2014"));
    EXPECT_EQ(RankFormatter::label(std::nullopt, 250, false), QString::fromUtf8("\u2014"));
}
