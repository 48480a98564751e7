/*
 * Checks how each RankEventKind presents itself. It covers the importance score built from kind
 * and positions, the fixed titles, symbols and tints, the direction of a plain move, the fallback
 * for unknown stored names, and the sentence built around a term.
 */
#include "RankingEngine/RankEventKind.h"

#include <gtest/gtest.h>

using namespace RankingEngine;

namespace {
constexpr std::nullopt_t none = std::nullopt;
using K = RankEventKind;
} // namespace

TEST(RankEventPresentation, Importance)
{
    struct Case {
        RankEventKind kind;
        std::optional<qint64> from, to;
        qint64 expected;
    };
    // Traced from these rows, importance is the kind's weight plus the distance between the two
    // positions, capped at 99, and an absent position counts as 250. For example, enteredTop10
    // from 14 to 8 is 500 + 6 = 506. firstRanked at 37 is 400 + min(250 − 37, 99) = 499. The last
    // row shows the cap still holds when the two positions are far outside any real range.
    const Case cases[] = {
        {K::enteredTop10, 14, 8, 506},
        {K::firstRanked, none, 37, 499},   // 213 places, capped at 99
        {K::droppedOut, 80, none, 499},
        {K::leftTop50, 48, 53, 305},
        {K::moved, 30, 22, 108},
        {K::moved, 150, 30, 199},
        {K::moved, none, none, 100},
        {K::moved, 40, 40, 100},
        {K::enteredTop10, none, 3, 599},
        {K::leftTop10, 9, 13, 504},
        {K::droppedOut, none, none, 400},
        {K::enteredTop50, none, 50, 399},
        {K::leftTop50, std::numeric_limits<qint64>::max(), -5, 399},   // no overflow on nonsense positions
    };
    // The kind's stored name is streamed on failure to tell the rows apart.
    for (const Case &c : cases)
        EXPECT_EQ(c.kind.importance(c.from, c.to), c.expected) << c.kind.rawValue().toStdString();
}

// Every kind except moved has a title, symbol and tint that depend only on the kind.
TEST(RankEventPresentation, TitlesSymbolsAndTints)
{
    struct Row {
        RankEventKind kind;
        const char *title, *symbol, *tint;
    };
    // Fixed per kind (a ranked-to-ranked climb of 20 -> 10 for every row shows the positions are ignored).
    const Row rows[] = {
        {K::firstRanked, "First ranked", "sparkles", "Success"},
        {K::enteredTop10, "Entered the top 10", "star.fill", "Success"},
        {K::leftTop10, "Left the top 10", "star.slash", "Warning"},
        {K::enteredTop50, "Entered the top 50", "arrow.up", "Success"},
        {K::leftTop50, "Left the top 50", "arrow.down", "Warning"},
        {K::droppedOut, "Dropped out of the top 250", "minus.circle", "Warning"},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(row.kind.title(), row.title);
        EXPECT_EQ(row.kind.symbolName(20, 10), row.symbol);
        EXPECT_EQ(row.kind.tint(20, 10), row.tint);
        // The reversed positions and the absent positions check that the direction of the change
        // does not alter these fixed kinds.
        EXPECT_EQ(row.kind.symbolName(10, 20), row.symbol);
        EXPECT_EQ(row.kind.tint(none, none), row.tint);
    }

    // A move's direction: up only when it ends ranked and better than it started.
    struct Move {
        std::optional<qint64> from, to;
        const char *symbol, *tint;
    };
    // A move shows up (arrow.up, Success) only when it ends ranked and either started unranked or
    // started at a worse number. An unchanged position or an end without a rank both show down.
    const Move moves[] = {
        {30, 22, "arrow.up", "Success"},   {22, 30, "arrow.down", "Warning"},
        {40, 40, "arrow.down", "Warning"}, {none, 120, "arrow.up", "Success"},
        {120, none, "arrow.down", "Warning"}, {none, none, "arrow.down", "Warning"},
    };
    EXPECT_EQ(K(K::moved).title(), "Moved");
    for (const Move &move : moves) {
        EXPECT_EQ(K(K::moved).symbolName(move.from, move.to), move.symbol);
        EXPECT_EQ(K(K::moved).tint(move.from, move.to), move.tint);
    }
    // Reaching 120 from unranked is 250 − 120 = 130 places, capped at 99, so the score is 100 +
    // 99.
    EXPECT_EQ(K(K::moved).importance(none, 120), 199);

    // A stored name that is none of the seven presents as a move.
    const RankEventKind unknown = RankEventKind::fromRawValue("climbedSharply").value_or(K::moved);
    EXPECT_EQ(unknown.title(), "Moved");
    EXPECT_EQ(unknown.weight(), 100);
}

TEST(RankEventPresentation, Sentences)
{
    const QString term = "habit tracker";
    // The expected sentences are listed in allCases order, so the loop can match them by index.
    const QStringList expected = {
        "habit tracker is ranking",         "habit tracker entered the top 10", "habit tracker left the top 10",
        "habit tracker entered the top 50", "habit tracker left the top 50",    "habit tracker moved in the ranking",
        "habit tracker dropped out of the top 250",
    };
    // Each sentence is the subject followed by a fixed phrase for the kind.
    for (size_t i = 0; i < RankEventKind::allCases.size(); ++i)
        EXPECT_EQ(RankEventKind(RankEventKind::allCases[i]).sentence(term), expected[qsizetype(i)]);

    // The subject is inserted as it is, even when it looks like a placeholder.
    EXPECT_EQ(K(K::moved).sentence("50% %2 off"), "50% %2 off moved in the ranking");
}
