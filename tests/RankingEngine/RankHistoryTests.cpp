#include "Printers.h"
#include "RankingEngine/RankFormatter.h"
#include "RankingEngine/RankObservation.h"

#include <gtest/gtest.h>

using namespace RankingEngine;

namespace {

constexpr double day = 86'400;
constexpr double week = 604'800;

QDateTime june(int dayOfMonth, int hour, int minute = 0)
{
    return QDateTime(QDate(2025, 6, dayOfMonth), QTime(hour, minute), Qt::UTC);
}

RankObservation check(const QDateTime &date, std::optional<qint64> position)
{
    return {date, position};
}

} // namespace

TEST(RankHistory, Baseline)
{
    const QDateTime cutOff = june(2, 10);
    EXPECT_EQ(RankHistory::baseline({}, cutOff), std::nullopt);
    EXPECT_EQ(RankHistory::baseline({check(june(2, 11), 4)}, cutOff), std::nullopt);

    // Exactly at the cut-off qualifies; later checks do not, whatever their order.
    const QList<RankObservation> list = {check(june(1, 10), 9), check(june(3, 10), 1), check(june(2, 10), 5),
                                         check(june(1, 12), 7)};
    EXPECT_EQ(RankHistory::baseline(list, cutOff), check(june(2, 10), 5));

    // Equal latest dates: the first in list order wins.
    const QList<RankObservation> tie = {check(june(1, 10), 9), check(june(2, 8), 3), check(june(2, 8), std::nullopt)};
    EXPECT_EQ(RankHistory::baseline(tie, cutOff), check(june(2, 8), 3));
}

TEST(RankHistory, Change)
{
    struct Case {
        const char *name;
        QList<RankObservation> observations;
        double seconds;
        std::optional<qint64> expected;
    };
    const Case cases[] = {
        {"climbed over a day", {check(june(1, 10), 20), check(june(2, 10), 12)}, day, 8},
        {"same list over a week", {check(june(1, 10), 20), check(june(2, 10), 12)}, week, std::nullopt},
        {"second check a minute short of a day", {check(june(1, 10), 20), check(june(2, 9, 59), 12)}, day, std::nullopt},
        {"worsened", {check(june(1, 10), 5), check(june(2, 10), 9)}, day, -4},
        {"unordered list", {check(june(2, 10), 12), check(june(1, 10), 20), check(june(1, 9), 30)}, day, 8},
        {"baseline not ranked", {check(june(1, 10), std::nullopt), check(june(2, 10), 12)}, day, std::nullopt},
        {"latest not ranked", {check(june(1, 10), 20), check(june(2, 10), std::nullopt)}, day, std::nullopt},
        {"zero length", {check(june(1, 10), 20), check(june(2, 10), 12)}, 0, std::nullopt},
        {"empty", {}, day, std::nullopt},
        {"newest of equal dates is the first",
         {check(june(1, 10), 20), check(june(2, 10), 12), check(june(2, 10), 30)}, day, 8},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RankHistory::change(c.observations, c.seconds), c.expected) << c.name;
}

TEST(RankFormatter, Labels)
{
    EXPECT_EQ(RankFormatter::label(7, 250, true), "#7");
    EXPECT_EQ(RankFormatter::label(1234, 250, true), "#1234");
    EXPECT_EQ(RankFormatter::label(std::nullopt, 250, true), "250+");
    EXPECT_EQ(RankFormatter::label(std::nullopt, 100, true), "100+");
    EXPECT_EQ(RankFormatter::label(7, 250, false), QString::fromUtf8("\u2014"));
    EXPECT_EQ(RankFormatter::label(std::nullopt, 250, false), QString::fromUtf8("\u2014"));
}
