// Every count text reads as English: "1 keyword", "2 keywords", and zero as
// the plural ("0 keywords"). The texts the views build without a widget.
#include "Vemra/Views/Competitors/CompetitorsHeaderRules.h"
#include "Vemra/Views/Competitors/ListingPresentation.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Onboarding/OnboardingKeywordsStep.h"
#include "Vemra/Views/Research/ResearchHeaderRules.h"
#include "Vemra/Views/Research/ResearchStatusRules.h"
#include "Vemra/Views/Research/SuggestionRow.h"
#include "Vemra/Views/Settings/SettingsTexts.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Vemra;

namespace {

// One text builder under test. `text` names the builder in failure messages, and `expected` pairs
// each count with the exact text that must come out.
struct CountCase {
    const char *text;
    std::function<QString(int)> make;   // the text for a count
    QList<std::pair<int, QString>> expected;
};

// Only the name matters to the benchmark title built below; the id is simply set to a fixed value.
AppStoreClient::AppSummary listingNamed(const QString &name) {
    AppStoreClient::AppSummary summary;
    summary.id = 7;
    summary.name = name;
    return summary;
}

// The rival part of the benchmark title for a listing whose name is `length` copies of 'x'. The
// count in the text is therefore the name's length: length 2 gives "2 chars".
QString benchmarkTitle(int length) {
    const TrackedApp app(1, QStringLiteral("Me"), QStringLiteral("Dev"), std::nullopt, std::nullopt, std::nullopt,
                         {}, QDateTime::currentDateTimeUtc(), QStringLiteral("us"));
    return ListingPresentation::benchmark(listingNamed(QString(length, u'x')), app, std::nullopt).title.rival;
}

// Rival evidence with `count` competitors ranking out of `total`. The 4 in its second field
// appears in every expected text as "the best at #4".
QString rivalsHelp(int count, int total) {
    SuggestionRow row;
    row.rivals = TopAppsIndex::RivalEvidence{count, 4, std::nullopt, total};
    return row.rivalsHelp();
}

// Header facts with `unresearched` markets named m0, m1, and so on, against a total of `markets`.
// value_or turns an absent link into an empty string, so a missing link fails the comparison
// instead of throwing.
QString unresearchedLink(int unresearched, int markets) {
    ResearchHeaderFacts facts;
    facts.market = *AppStoreClient::Storefronts::storefront(QStringLiteral("us"));
    for (int i = 0; i < unresearched; ++i)
        facts.unresearchedMarkets.insert(QStringLiteral("m%1").arg(i));
    facts.marketCount = markets;
    facts.hasSuggestions = true;
    return researchHeaderState(facts).unresearchedLink.value_or(QString());
}

// gapCount is fixed at 0, which is why every expected text ends "0 you do not". Passing a
// competitor name changes "they rank" to "Rival ranks".
QString competitorsSummary(int rows, std::optional<QString> competitor) {
    CompetitorsHeaderFacts facts;
    facts.market = *AppStoreClient::Storefronts::storefront(QStringLiteral("us"));
    facts.hasCompetitors = true;
    facts.rowCount = rows;
    facts.gapCount = 0;
    facts.selectedCompetitorName = std::move(competitor);
    return competitorsHeaderState(facts).statusText;
}

// Progress of (0, remaining); the expected texts show the second number as the count being
// measured.
QString measuring(int remaining) {
    ResearchStatusFacts facts;
    facts.metricsProgress = std::pair<qint64, qint64>(0, remaining);
    return researchStatus(facts).text;
}

} // namespace

// Zero is checked as plural wherever a case lists it. Cases that only list 1 and 2 still prove the
// singular/plural switch.
TEST(CountTexts, OneIsSingularEveryOtherNumberPlural) {
    const CountCase cases[] = {
        {"stored caption",
         [](int n) { return SettingsTexts::storedCaption(n, n); },
         {{0, "0 apps and 0 keywords are stored on this computer."},
          {1, "1 app and 1 keyword are stored on this computer."},
          {2, "2 apps and 2 keywords are stored on this computer."}}},
        {"onboarding selection",
         [](int n) { return OnboardingKeywordsStep::selectedCountText(n); },
         {{0, "0 keywords selected."}, {1, "1 keyword selected."}, {2, "2 keywords selected."}}},
        {"measuring",
         [](int n) { return measuring(n); },
         {{1, "Measuring 1 keyword\u2026"}, {2, "Measuring 2 keywords\u2026"}}},
        {"markets not researched",
         [](int n) { return unresearchedLink(1, n); },
         {{1, "1 of 1 market not researched yet \u00B7 Discover in all \u2192"},
          {2, "1 of 2 markets not researched yet \u00B7 Discover in all \u2192"}}},
        {"competitors ranking",
         [](int n) { return rivalsHelp(n, std::max(n, 1)); },
         {{1, "1 of 1 competitor ranks for this, the best at #4."},
          {2, "2 of 2 competitors rank for this, the best at #4."}}},
        {"one of several competitors ranking",
         [](int n) { return rivalsHelp(1, n); },
         {{2, "1 of 2 competitors ranks for this, the best at #4."}}},
        {"add words",
         [](int n) { return InsightsRules::addWordsTitle(n); },
         {{0, "Add 0 words"}, {1, "Add 1 word"}, {2, "Add 2 words"}}},
        {"benchmark length",
         [](int n) { return benchmarkTitle(n); },
         {{0, "0 chars"}, {1, "1 char"}, {2, "2 chars"}}},
        {"known searches",
         [](int n) { return ListingPresentation::knownSearchesText(n); },
         {{0, "0 known searches"}, {1, "1 known search"}, {2, "2 known searches"}}},
        {"screenshots",
         [](int n) { return ListingPresentation::screenshotCountText(n); },
         {{0, "0 screenshots"}, {1, "1 screenshot"}, {2, "2 screenshots"}}},
        {"search gaps",
         [](int n) { return ListingPresentation::gapRowText(n); },
         {{1, "1 search gap: they rank for these, you do not."},
          {2, "2 search gaps: they rank for these, you do not."}}},
        {"competitor searches",
         [](int n) { return competitorsSummary(n, std::nullopt); },
         {{1, "1 search they rank for \u00B7 0 you do not"}, {2, "2 searches they rank for \u00B7 0 you do not"}}},
        {"one competitor's searches",
         [](int n) { return competitorsSummary(n, QStringLiteral("Rival")); },
         {{1, "1 search Rival ranks for \u00B7 0 you do not"}, {2, "2 searches Rival ranks for \u00B7 0 you do not"}}},
        {"rank change, spoken",
         [](int n) { return RankDelta::accessibleLabel(n); },
         {{1, "Up 1 place"}, {2, "Up 2 places"}}},
        {"rank drop, spoken",
         [](int n) { return RankDelta::accessibleLabel(-n); },
         {{1, "Down 1 place"}, {2, "Down 2 places"}}},
    };
    // Each case checks several counts, so every failure names both the case and the count.
    for (const CountCase &c : cases)
        for (const auto &[count, text] : c.expected)
            EXPECT_EQ(c.make(count).toStdString(), text.toStdString()) << c.text << ", " << count;
}
