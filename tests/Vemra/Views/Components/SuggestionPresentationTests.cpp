/*
 * Checks how keyword suggestion sources are turned into text and badges: their display order, long
 * and short labels, tones, the single primary badge picked from the sources plus the search and
 * combination flags, the joined explanation, the autocomplete rank caption and the score bands.
 * The last test builds the SuggestionSourceBadges widget and shows that it uses the long labels
 * while the table's primary badge uses the short ones.
 */
#include "Vemra/Views/Components/SuggestionPresentation.h"
#include "Vemra/Views/Research/SuggestionSourceBadges.h"

#include "../ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;
using Tone = PillBadge::Tone;
namespace P = SuggestionPresentation;

namespace {
// Short aliases for the four candidate sources used across the cases below.
constexpr auto title = CandidateSource::title;
constexpr auto description = CandidateSource::description;
constexpr auto autocomplete = CandidateSource::autocomplete;
constexpr auto competitor = CandidateSource::competitorTitle;
} // namespace

TEST(SuggestionPresentation, OrdersSourcesForDisplayNotByDeclaration) {
    // The display order is title, autocomplete, competitor, description, whatever order the
    // sources arrive in.
    EXPECT_EQ(P::orderedSources({description, title, autocomplete}), (QList{title, autocomplete, description}));
    EXPECT_EQ(P::orderedSources({description, competitor, autocomplete, title}),
              (QList{title, autocomplete, competitor, description}));
    // No sources give an empty list, not a default entry.
    EXPECT_TRUE(P::orderedSources({}).isEmpty());
}

// Tone goes with the source: title accent, autocomplete success, competitor and description
// neutral.
TEST(SuggestionPresentation, LongAndShortLabelsDifferOnlyForPopularAndCompetitors) {
    const struct {
        CandidateSource source;
        const char *longLabel;
        const char *shortLabel;
        Tone tone;
    } cases[] = {
        {title, "Title", "Title", Tone::accent},
        {autocomplete, "Popular search", "Popular", Tone::success},
        {competitor, "Competitors", "Competitor", Tone::neutral},
        {description, "Description", "Description", Tone::neutral},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(P::sourceLabel(c.source), c.longLabel);
        EXPECT_EQ(P::shortSourceLabel(c.source), c.shortLabel);
        EXPECT_EQ(P::badgeTone(c.source), c.tone);
    }
}

// Cases run from highest to lowest priority: the search flag wins even over listed sources,
// autocomplete wins over the combination flag, and the combination flag gives "Idea" only when no
// source is listed.
TEST(SuggestionPresentation, PrimaryBadgeTakesTheFirstRuleThatApplies) {
    const struct {
        QList<CandidateSource> sources;
        bool search;
        bool combination;
        std::optional<P::Badge> badge;
    } cases[] = {
        {{title, autocomplete}, true, true, P::Badge{"Search", Tone::neutral}},
        {{autocomplete, description}, false, true, P::Badge{"Popular", Tone::success}},
        {{title}, false, false, P::Badge{"Title", Tone::accent}},
        {{competitor}, false, false, P::Badge{"Competitor", Tone::neutral}},
        {{description}, false, false, P::Badge{"Description", Tone::neutral}},
        {{}, false, true, P::Badge{"Idea", Tone::neutral}},
        {{}, false, false, std::nullopt},
    };
    // The source count is streamed so a failing row can be told apart.
    for (const auto &c : cases)
        EXPECT_EQ(P::primaryBadge(c.sources, c.search, c.combination), c.badge) << c.sources.size();
}

TEST(SuggestionPresentation, ExplanationJoinsSearchSourcesAndCombination) {
    // The search phrase comes first, then the long labels of the sources in the given order, then
    // the combination phrase, all joined with a comma and a space.
    EXPECT_EQ(P::sourcesExplanation({title, competitor}, true, true),
              "You searched for this, Title, Competitors, Your term combined with a word your app already uses");
    EXPECT_EQ(P::sourcesExplanation({autocomplete}, false, false), "Popular search");
    // With nothing to explain the result is the empty string, not a placeholder.
    EXPECT_EQ(P::sourcesExplanation({}, false, false), "");
}

TEST(SuggestionPresentation, AutocompleteCaptionShowsTheStoredRank) {
    EXPECT_EQ(P::autocompleteCaption(std::nullopt), std::nullopt);
    EXPECT_EQ(P::autocompleteCaption(1), "#1 suggestion");
    // The rank is printed with no digit grouping: 1234, not 1,234.
    EXPECT_EQ(P::autocompleteCaption(1234), "#1234 suggestion");
}

TEST(SuggestionPresentation, ScoreBandsSwitchAt25_50_75) {
    // Bands are half-open: below 25 is Low (negatives included), 25 to 49 Fair, 50 to 74 Good, and
    // 75 or more Strong with no upper cap, as 180 shows.
    const std::pair<qint64, const char *> cases[] = {{-3, "Low"},  {0, "Low"},     {24, "Low"},    {25, "Fair"},
                                                     {49, "Fair"}, {50, "Good"},   {74, "Good"},   {75, "Strong"},
                                                     {100, "Strong"}, {180, "Strong"}};
    for (const auto &[score, label] : cases)
        EXPECT_EQ(scoreBandLabel(score), label) << score;
    // An unknown score stays unknown and gets no band label.
    EXPECT_EQ(scoreBandLabel(std::nullopt), std::nullopt);
}

class SuggestionSourceBadgesTest : public ViewTest::ViewFixture {};

TEST_F(SuggestionSourceBadgesTest, ShowsLongLabelsWhereTheTableBadgeIsShort) {
    SuggestionSourceBadges badges({competitor});
    ASSERT_EQ(badges.badges().size(), 1);
    // The widget shows the long "Competitors"; the primary badge checked just after shows the
    // short "Competitor" for the same source.
    EXPECT_EQ(badges.badges()[0]->text(), "Competitors");
    EXPECT_EQ(badges.badges()[0]->tone(), Tone::neutral);
    EXPECT_EQ(P::primaryBadge({competitor}, false, false)->text, "Competitor");

    // setSources replaces the previous badges; index 1 holds the autocomplete source.
    badges.setSources({title, autocomplete, description});
    ASSERT_EQ(badges.badges().size(), 3);
    EXPECT_EQ(badges.badges()[1]->text(), "Popular search");
    EXPECT_EQ(badges.badges()[1]->tone(), Tone::success);

    badges.setSources({});
    EXPECT_TRUE(badges.badges().isEmpty());
    // With no badges the widget asks for no width, so it takes no room in a layout.
    EXPECT_EQ(badges.sizeHint().width(), 0);
}
