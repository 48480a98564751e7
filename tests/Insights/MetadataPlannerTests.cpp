/*
 * Checks how MetadataPlanner turns keyword facts into a plan. entries reduces the facts to one
 * scored term each. plan places multi-word phrases in the name after the brand, then in the
 * subtitle, and single words in the comma-separated keyword field, collecting everything else as
 * leftovers with a reason. Placements are compared whole, so each carries its score and a reason
 * text that starts with its priority. The scored helper makes each term's score equal to the
 * opportunity it is given.
 */
#include "Insights/MetadataPlanner.h"

#include <gtest/gtest.h>

using namespace Insights;
using Entry = MetadataPlanner::Entry;
using Placement = MetadataPlan::Placement;
using std::nullopt;

namespace {

// The reason texts the planner appends, one per placement outcome.
const QString titleReason = "The name is the strongest field, so the best phrase belongs there.";
const QString subtitleReason = "The subtitle is indexed almost as strongly as the name.";
const QString noRoomReason = "The name and the subtitle have no room left for this phrase.";
const QString ignoredReason = "Apple ignores this word, so it would only cost characters.";
const QString carriedReason = "The name or the subtitle already carries this word.";
const QString fullReason = "The keyword field is full.";

// Builds an expected placement: a score of 90 gives "Priority 90. " followed by the reason.
Placement placed(const QString& term, std::int64_t score, const QString& reason)
{
    return Placement{term, score, QString("Priority %1. ").arg(score) + reason};
}

// Suggestions scored by their opportunity, so each term's score is what the test says.
AppFacts scored(const QList<std::pair<QString, std::int64_t>>& terms)
{
    AppFacts facts;
    for (const auto& [term, score] : terms)
        facts.suggestions.append(KeywordFact::suggestion(term, "us", nullopt, nullopt, score));
    return facts;
}

} // namespace

// A given opportunity is the score as it is. Without one, the two other values are combined,
// rounded half up and clamped at 0: a missing first value leaves 60 as it is, and a missing second
// gives 0. A tracked keyword at position 50 or better is shifted from its opportunity: position 5
// turns 30 into 10, 50 turns 30 into 40, and 25 lifts 95 to the cap of 100. Position 51, no
// position, or a suggestion keeps the opportunity.
TEST(MetadataPlanner, EntryScores) {
    const struct {
        KeywordFact fact;
        std::int64_t score;
    } cases[] = {
        {KeywordFact::suggestion("a", "us", 90, 10, 42), 42},        // opportunity as is
        {KeywordFact::suggestion("a", "us", nullopt, 60, nullopt), 60},
        {KeywordFact::suggestion("a", "us", 20, nullopt, nullopt), 0},
        {KeywordFact::suggestion("a", "us", 50, 45, nullopt), 23},   // 22.5 rounds up
        {KeywordFact::suggestion("a", "us", 150, 45, nullopt), 0},   // negative clamps
        {KeywordFact{"a", "us", 5, nullopt, nullopt, nullopt, 30, true}, 10},
        {KeywordFact{"a", "us", 25, nullopt, nullopt, nullopt, 95, true}, 100},
        {KeywordFact{"a", "us", 5, nullopt, nullopt, nullopt, 10, true}, 0},
        {KeywordFact{"a", "us", 50, nullopt, nullopt, nullopt, 30, true}, 40},
        {KeywordFact{"a", "us", 51, nullopt, nullopt, nullopt, 30, true}, 30},
        {KeywordFact{"a", "us", nullopt, nullopt, nullopt, nullopt, 30, true}, 30},
        {KeywordFact{"a", "us", 5, nullopt, nullopt, nullopt, 30, false}, 30},  // suggestions keep theirs
    };
    for (const auto& c : cases) {
        AppFacts facts;
        facts.keywords = {c.fact};
        // A failing case prints its position and opportunity, with -1 standing for an absent
        // value.
        EXPECT_EQ(MetadataPlanner::entries(facts), (QList<Entry>{{"a", c.score}}))
            << c.fact.position.value_or(-1) << " " << c.fact.opportunity.value_or(-1);
    }
}

TEST(MetadataPlanner, OneEntryPerTermBestFirstThenByTerm) {
    // Terms are trimmed and lower-cased before merging, so "Photo" at 40 and "photo " at 55 become
    // one entry with the higher score. The blank term is dropped despite its 99. Equal scores then
    // order by term.
    AppFacts facts;
    facts.keywords = {KeywordFact{"Photo", "us", nullopt, nullopt, nullopt, nullopt, 40, true},
                      KeywordFact{"camera", "us", nullopt, nullopt, nullopt, nullopt, 55, true},
                      KeywordFact{"   ", "us", nullopt, nullopt, nullopt, nullopt, 99, true}};
    facts.suggestions = {KeywordFact::suggestion("photo ", "us", nullopt, nullopt, 55),
                         KeywordFact::suggestion("camera", "us", nullopt, nullopt, 55),
                         KeywordFact::suggestion("zoom", "us", nullopt, nullopt, 70)};
    EXPECT_EQ(MetadataPlanner::entries(facts),
              (QList<Entry>{{"zoom", 70}, {"camera", 55}, {"photo", 55}}));
}

TEST(MetadataPlanner, NothingToPlanIsTheEmptyPlan) {
    EXPECT_EQ(MetadataPlanner::plan(AppFacts{}, "Lumen", 30, 30, 100), MetadataPlan::empty());
    EXPECT_EQ(MetadataPlanner::plan(scored({{" ", 50}}), "Lumen", 30, 30, 100), MetadataPlan::empty());
    EXPECT_TRUE(MetadataPlan::empty().keywordFieldText().isEmpty());

    // Limits of zero place nothing, but the leftovers make the plan non-empty.
    const MetadataPlan nothingFits =
        MetadataPlanner::plan(scored({{"photo editor", 60}, {"camera", 50}, {"app", 40}}), "", 0, 0, 0);
    EXPECT_NE(nothingFits, MetadataPlan::empty());
    // Each leftover shows which check stopped it: the phrase found no room, the word found the
    // field full, and "app" is refused as ignored before any room is counted.
    EXPECT_EQ(nothingFits.leftovers,
              (QList<Placement>{placed("photo editor", 60, noRoomReason),
                                placed("camera", 50, fullReason), placed("app", 40, ignoredReason)}));
}

TEST(MetadataPlanner, PhrasesFillTheNameAfterTheBrandThenTheSubtitle) {
    // Brand "Photo Lab" holds 9 characters: "photo editor" costs 22, the next
    // 12-character phrase would cost 35 and goes to the subtitle, costing 12.
    const MetadataPlan plan = MetadataPlanner::plan(
        scored({{"photo editor", 90}, {"video editor", 80}, {"collage maker", 70},
                {"film grain effects", 60}, {"retro", 50}}),
        "  Photo   LAB ", 30, 30, 100);
    // The brand is trimmed and its inner blanks collapse, so it counts 9. "collage maker" joins
    // the subtitle at 12 + 1 + 13 = 26, while "film grain effects" would reach 41 in the name and
    // 45 in the subtitle.
    EXPECT_EQ(plan.title, (QList<Placement>{placed("photo editor", 90, titleReason)}));
    EXPECT_EQ(plan.subtitle, (QList<Placement>{placed("video editor", 80, subtitleReason),
                                               placed("collage maker", 70, subtitleReason)}));
    EXPECT_EQ(plan.leftovers, (QList<Placement>{placed("film grain effects", 60, noRoomReason)}));
    EXPECT_EQ(plan.keywordField, (QStringList{"retro"}));
    EXPECT_EQ(plan.keywordFieldLength, 5);

    // Without a brand the first phrase costs only its own length.
    const QString thirty = "abcdefghijklmn opqrstuvwxyzabc";
    ASSERT_EQ(thirty.size(), 30);
    EXPECT_EQ(MetadataPlanner::plan(scored({{thirty, 50}}), "", 30, 30, 100).title,
              (QList<Placement>{placed(thirty, 50, titleReason)}));

    // A 27-character brand leaves no room for the shortest phrase ("a b" costs 4).
    const MetadataPlan full = MetadataPlanner::plan(scored({{"a b", 50}}), QString(27, u'x'), 30, 30, 100);
    EXPECT_TRUE(full.title.isEmpty());
    EXPECT_EQ(full.subtitle, (QList<Placement>{placed("a b", 50, subtitleReason)}));
    // A 26-character brand leaves exactly the 4 that "a b" needs.
    EXPECT_EQ(MetadataPlanner::plan(scored({{"a b", 50}}), QString(26, u'x'), 30, 30, 100).title.size(), 1);
}

TEST(MetadataPlanner, WordPassSkipsIgnoredAndCarriedWordsAndPacksTheRest) {
    const MetadataPlan plan = MetadataPlanner::plan(
        scored({{"cameras", 95}, {"camera", 90}, {"filter", 85}, {"app", 80}, {"free", 75},
                {"photo", 70}, {"edit", 65}, {"photo effects", 60}}),
        "Photos", 30, 30, 100);
    // "photo effects" fits after the brand at 6 + 1 + 13 = 20. Words then go in score order.
    // "camera" counts as carried because "cameras" already stands in the keyword field, and
    // "photo" because of the brand. "filter" and "edit" bring the field to 7 + 1 + 6 + 1 + 4 = 19.
    EXPECT_EQ(plan.title, (QList<Placement>{placed("photo effects", 60, titleReason)}));
    EXPECT_EQ(plan.keywordField, (QStringList{"cameras", "filter", "edit"}));
    EXPECT_EQ(plan.keywordFieldLength, 19);
    EXPECT_EQ(plan.keywordFieldText(), "cameras,filter,edit");
    EXPECT_EQ(plan.leftovers, (QList<Placement>{placed("camera", 90, carriedReason),
                                                placed("app", 80, ignoredReason),
                                                placed("free", 75, ignoredReason),
                                                placed("photo", 70, carriedReason)}));

    // A word placed from a phrase's words is carried too.
    EXPECT_EQ(MetadataPlanner::plan(scored({{"film grain", 60}, {"grains", 50}}), "", 30, 30, 100)
                  .leftovers,
              (QList<Placement>{placed("grains", 50, carriedReason)}));
}

TEST(MetadataPlanner, FullKeywordFieldStillTakesALaterShorterWord) {
    // Limit 9: after "camera" 3 characters remain; "lapse" costs 12, "hd" 9.
    const MetadataPlan plan =
        MetadataPlanner::plan(scored({{"camera", 90}, {"lapse", 80}, {"hd", 70}}), "", 30, 30, 9);
    EXPECT_EQ(plan.keywordField, (QStringList{"camera", "hd"}));
    EXPECT_EQ(plan.keywordFieldLength, 9);
    EXPECT_EQ(plan.leftovers, (QList<Placement>{placed("lapse", 80, fullReason)}));
}

TEST(MetadataPlanner, LeftoversOfBothPassesMergeByScoreThenTerm) {
    // With a 29-character brand and a subtitle limit of 5, neither phrase fits anywhere. Leftovers
    // from both passes interleave by score, and at 50 "app" sorts before "long phrase one".
    const MetadataPlan plan = MetadataPlanner::plan(
        scored({{"long phrase one", 50}, {"app", 50}, {"the", 70}, {"another phrase", 60},
                {"free", 40}}),
        QString(29, u'x'), 30, 5, 100);
    EXPECT_EQ(plan.leftovers,
              (QList<Placement>{placed("the", 70, ignoredReason),
                                placed("another phrase", 60, noRoomReason),
                                placed("app", 50, ignoredReason),
                                placed("long phrase one", 50, noRoomReason),
                                placed("free", 40, ignoredReason)}));
}
