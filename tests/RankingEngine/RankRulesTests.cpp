/*
 * Checks RankRules::events as a table that maps an earlier check state and the current position to
 * the events they produce. It also checks that RankEventKind's stored names, the lookup from a
 * name and the JSON form round-trip exactly.
 */
#include "Printers.h"
#include "RankingEngine/RankRules.h"

#include <gtest/gtest.h>

using namespace RankingEngine;

namespace {

constexpr std::nullopt_t none = std::nullopt;
using K = RankEventKind;

// Earlier check states: never checked, checked but not ranked, ranked at p.
const RankRules::PreviousPosition neverChecked = std::nullopt;
// PreviousPosition nests two optionals. An empty outer value means the term was never checked, and
// an empty inner value means it was checked but not ranked.
const RankRules::PreviousPosition notRanked = std::optional<qint64>();
RankRules::PreviousPosition at(qint64 p) { return std::optional<qint64>(p); }

} // namespace

TEST(RankRules, RulesTable)
{
    struct Case {
        RankRules::PreviousPosition previous;
        std::optional<qint64> current;
        QList<RankEvent> expected;
    };
    // Read from the rows, a rank worse than 100 counts as unranked for firstRanked and droppedOut.
    // Entering a top N needs ending at N or better from at least N+2, and leaving it needs ending
    // at N+3 or worse from N or better. A crossing without that margin, such as 8 to 12, gives no
    // event. A move of five or more places with at least one end inside the top 50 gives moved.
    const Case cases[] = {
        // The first check never produces an event.
        {neverChecked, 1, {}},
        {neverChecked, none, {}},
        // From not ranked.
        {notRanked, none, {}},
        {notRanked, 1, {{K::firstRanked, none, 1}, {K::enteredTop10, none, 1}}},
        {notRanked, 7, {{K::firstRanked, none, 7}, {K::enteredTop10, none, 7}}},
        {notRanked, 10, {{K::firstRanked, none, 10}, {K::enteredTop10, none, 10}}},
        {notRanked, 11, {{K::firstRanked, none, 11}, {K::enteredTop50, none, 11}}},
        {notRanked, 50, {{K::firstRanked, none, 50}, {K::enteredTop50, none, 50}}},
        {notRanked, 51, {{K::firstRanked, none, 51}}},
        {notRanked, 100, {{K::firstRanked, none, 100}}},
        {notRanked, 101, {}},
        // Dropping out.
        {at(3), none, {{K::droppedOut, 3, none}}},
        {at(100), none, {{K::droppedOut, 100, none}}},
        {at(101), none, {}},
        // The top-10 border.
        {at(12), 10, {{K::enteredTop10, 12, 10}}},
        {at(70), 8, {{K::enteredTop10, 70, 8}}},
        {at(11), 10, {}},
        {at(10), 13, {{K::leftTop10, 10, 13}}},
        {at(8), 70, {{K::leftTop10, 8, 70}}},
        {at(10), 12, {}},
        {at(8), 12, {}},
        {at(6), 12, {{K::moved, 6, 12}}},
        {at(16), 11, {{K::moved, 16, 11}}},
        // The top-50 border.
        {at(60), 50, {{K::enteredTop50, 60, 50}}},
        {at(52), 47, {{K::enteredTop50, 52, 47}}},
        {at(51), 50, {}},
        {at(56), 50, {{K::enteredTop50, 56, 50}}},
        {at(50), 53, {{K::leftTop50, 50, 53}}},
        {at(48), 60, {{K::leftTop50, 48, 60}}},
        {at(50), 52, {}},
        {at(45), 52, {{K::moved, 45, 52}}},
        {at(47), 52, {{K::moved, 47, 52}}},
        // Plain moves.
        {at(20), 15, {{K::moved, 20, 15}}},
        {at(20), 16, {}},
        {at(15), 20, {{K::moved, 15, 20}}},
        {at(3), 3, {}},
        // Beyond 50 on both sides nothing counts, however large.
        {at(51), 56, {}},
        {at(100), 60, {}},
        {at(60), 250, {}},
    };
    for (const Case &c : cases) {
        // Labels each row with both states, spelling out never-checked and not-ranked, so a
        // failure names its row.
        SCOPED_TRACE(testing::Message() << "previous " << (c.previous ? (*c.previous ? std::to_string(**c.previous) : "not ranked") : "never checked")
                                        << ", current " << (c.current ? std::to_string(*c.current) : "not ranked"));
        EXPECT_EQ(RankRules::events(c.previous, c.current), c.expected);
    }
}

TEST(RankEventKind, StoredNames)
{
    const QStringList names = {"firstRanked", "enteredTop10", "leftTop10", "enteredTop50",
                               "leftTop50",   "moved",        "droppedOut"};
    // The count must match first, because the loop indexes names by each case's position in
    // allCases.
    ASSERT_EQ(RankEventKind::allCases.size(), size_t(names.size()));
    for (size_t i = 0; i < RankEventKind::allCases.size(); ++i) {
        const RankEventKind kind = RankEventKind::allCases[i];
        EXPECT_EQ(kind.rawValue(), names[qsizetype(i)]);
        EXPECT_EQ(RankEventKind::fromRawValue(names[qsizetype(i)]), kind);
        EXPECT_EQ(RankEventKind::fromJson(kind.toJson()), kind);
    }
    // Name lookup is exact: different case, added blanks and the empty string are all rejected.
    for (const char *other : {"Moved", "", " moved", "moved ", "MOVED"})
        EXPECT_EQ(RankEventKind::fromRawValue(other), std::nullopt) << other;

    // fromJson throws DecodingError both for an unknown name and for a value that is not a string.
    EXPECT_THROW(RankEventKind::fromJson(QJsonValue("Moved")), DecodingError);
    EXPECT_THROW(RankEventKind::fromJson(QJsonValue(5)), DecodingError);
}
