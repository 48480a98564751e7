// The research tab's small explaining views and the rules of its status line
// and header.
#include "Vemra/Views/Research/HiddenRowsLine.h"
#include "Vemra/Views/Research/MetricExplanations.h"
#include "Vemra/Views/Research/ResearchEmptyState.h"
#include "Vemra/Views/Research/ResearchHeaderRules.h"
#include "Vemra/Views/Research/ResearchStatusRules.h"

#include "../ViewTestSupport.h"

#include <QAbstractButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace Vemra;
using AppStoreClient::Storefront;
using AppStoreClient::Storefronts::storefront;

namespace {
// Middle-dot separator placed between links in the hidden-rows line.
const QString dot = QStringLiteral("\u00B7");
}

class HiddenRowsLineTest : public ViewTest::ViewFixture {};

// The label total is the sum of both counts (2 + 3 = "5 hidden:"). Each zero count drops its piece
// and its link. A dot sits only between two links, never after the label or at the end.
TEST_F(HiddenRowsLineTest, NamesWhatHidesRowsWithSeparatorsOnlyBetweenLinks) {
    const struct {
        qint64 brandLike, filters;
        QStringList pieces;
    } cases[] = {
        {0, 0, {}},
        {2, 0, {"2 hidden:", "product names 2", dot, "Show all"}},
        {0, 3, {"3 hidden:", "filters 3", dot, "Show all"}},
        {2, 3, {"5 hidden:", "product names 2", dot, "filters 3", dot, "Show all"}},
    };
    for (const auto &c : cases) {
        HiddenRowsLine line(c.brandLike, c.filters, {});
        EXPECT_EQ(line.pieces(), c.pieces) << c.brandLike << "/" << c.filters;
        EXPECT_EQ(line.brandLikeLink() != nullptr, c.brandLike > 0);
        EXPECT_EQ(line.filtersLink() != nullptr, c.filters > 0);
    }
}

TEST_F(HiddenRowsLineTest, TakesNoSpaceWhenNothingIsHiddenAndItsLinksCallTheirActions) {
    QWidget host;
    auto *layout = new QVBoxLayout(&host);
    layout->setContentsMargins(0, 0, 0, 0);
    QStringList calls;
    auto *line = new HiddenRowsLine(0, 0, {[&] { calls << "brand"; }, [&] { calls << "filters"; }, [&] { calls << "all"; }});
    layout->addWidget(line);
    showWindow(host, {600, 40});
    EXPECT_FALSE(line->isVisible());
    // Multiplying by visibility counts a hidden line as zero height even if it keeps stale
    // geometry.
    EXPECT_EQ(line->height() * int(line->isVisible()), 0);

    line->setCounts(1, 4);
    EXPECT_TRUE(line->isVisible());
    // Events and a layout pass must run before the newly shown line gets a height.
    QCoreApplication::processEvents();
    host.layout()->activate();
    EXPECT_GT(line->height(), 0);
    QTest::mouseClick(line->brandLikeLink(), Qt::LeftButton);
    QTest::mouseClick(line->filtersLink(), Qt::LeftButton);
    QTest::mouseClick(line->showAllLink(), Qt::LeftButton);
    // Each link runs only its own action, in the order clicked.
    EXPECT_EQ(calls, (QStringList{"brand", "filters", "all"}));
    host.setAutoFillBackground(true);
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        host.setPalette(Appearance::widgetPalette(scheme));
        ViewTest::saveScreenshot(host, QStringLiteral("research-hiddenRowsLine-both-%1")
                                            .arg(scheme == ColorScheme::light ? "light" : "dark"));
    }
}

class ResearchEmptyStateTest : public ViewTest::ViewFixture {};

// Titles quote the term in curly quotes. Messages name the country, and action titles use the
// uppercased storefront code. A filter that hides everything has no text of its own.
TEST_F(ResearchEmptyStateTest, WordsNameTheMarketAndTheTerm) {
    const Storefront gb = *storefront("gb");
    const auto found = researchEmptyStateText(ResearchEmptyStateKind::termNotFound("sleep tracker"), gb);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->title, "\u201Csleep tracker\u201D is not in your suggestions.");
    EXPECT_EQ(found->message, "Check rank, popularity, difficulty, and competitors live in United Kingdom.");
    EXPECT_EQ(found->actionTitle, "Check \u201Csleep tracker\u201D in GB (\u23CE)");
    EXPECT_EQ(found->systemImage, "sparkle.magnifyingglass");

    const auto market = researchEmptyStateText(ResearchEmptyStateKind::marketNotResearched(), *storefront("de"));
    EXPECT_EQ(market->title, "Germany has not been researched yet.");
    EXPECT_EQ(market->actionTitle, "Discover in DE");
    EXPECT_EQ(market->systemImage, "globe");

    const auto nothing = researchEmptyStateText(ResearchEmptyStateKind::nothingAnywhere(), gb);
    EXPECT_EQ(nothing->title, "No suggestions yet.");
    EXPECT_EQ(nothing->actionTitle, "Discover Keywords");
    EXPECT_FALSE(researchEmptyStateText(ResearchEmptyStateKind::filterHidesEverything(), gb));
}

TEST_F(ResearchEmptyStateTest, OnlyTheMarketStateWaitsForARunningDiscovery) {
    const Storefront us = *storefront("us");
    int discovered = 0, checked = 0, reset = 0;
    // Actions in order: discover, check a term, reset the filter.
    const ResearchEmptyState::Actions actions{[&] { ++discovered; }, [&] { ++checked; }, [&] { ++reset; }};

    ResearchEmptyState market(ResearchEmptyStateKind::marketNotResearched(), us, true, actions);
    showWindow(market, {700, 420});
    // With the third argument true, the market state's discover button is disabled.
    EXPECT_FALSE(market.actionButton()->isEnabled());
    // isEnabledTo(nullptr) also weighs every ancestor, so neither the view nor its button can take
    // input.
    EXPECT_FALSE(market.isEnabledTo(nullptr) && market.actionButton()->isEnabledTo(&market));

    // The other kinds ignore the running discovery, and their buttons call only their own action.
    ResearchEmptyState nothing(ResearchEmptyStateKind::nothingAnywhere(), us, true, actions);
    showWindow(nothing, {700, 420});
    ASSERT_TRUE(nothing.actionButton()->isEnabled());
    QTest::mouseClick(nothing.actionButton(), Qt::LeftButton);
    EXPECT_EQ(discovered, 1);

    ResearchEmptyState term(ResearchEmptyStateKind::termNotFound("budget"), us, true, actions);
    showWindow(term, {700, 420});
    QTest::mouseClick(term.actionButton(), Qt::LeftButton);
    EXPECT_EQ(checked, 1);

    ResearchEmptyState filter(ResearchEmptyStateKind::filterHidesEverything(), us, true, actions);
    showWindow(filter, {700, 420});
    EXPECT_EQ(filter.titleText(), "No suggestion matches this filter.");
    EXPECT_EQ(filter.actionButton()->text(), "Reset filter");
    QTest::mouseClick(filter.actionButton(), Qt::LeftButton);
    EXPECT_EQ(reset, 1);
    EXPECT_EQ(discovered, 1);
}

// Every kind is drawn in both schemes with the third argument false. The frame must lay out whole,
// show the title and keep the button visible.
TEST_F(ResearchEmptyStateTest, Screenshots) {
    const Storefront de = *storefront("de");
    const std::pair<ResearchEmptyStateKind, const char *> kinds[] = {
        {ResearchEmptyStateKind::nothingAnywhere(), "nothingAnywhere"},
        {ResearchEmptyStateKind::marketNotResearched(), "marketNotResearched"},
        {ResearchEmptyStateKind::termNotFound("sleep tracker"), "termNotFound"},
        {ResearchEmptyStateKind::filterHidesEverything(), "filterHidesEverything"},
    };
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        for (const auto &[kind, name] : kinds) {
            QWidget frame;
            frame.setAutoFillBackground(true);
            frame.setPalette(Appearance::widgetPalette(scheme));
            auto *layout = new QVBoxLayout(&frame);
            layout->setContentsMargins(0, 0, 0, 0);
            auto *state = new ResearchEmptyState(kind, de, false, {[] {}, [] {}, [] {}});
            layout->addWidget(state);
            showWindow(frame, {720, 420});
            EXPECT_TRUE(ViewTest::laidOutWhole(frame)) << name;
            EXPECT_TRUE(ViewTest::showsText(frame, state->titleText())) << name;
            EXPECT_TRUE(state->actionButton()->isVisibleTo(&frame)) << name;
            ViewTest::saveScreenshot(frame, QStringLiteral("research-emptyState-%1-%2")
                                                .arg(name, scheme == ColorScheme::light ? "light" : "dark"));
        }
    }
}

class MetricExplanationsTest : public ViewTest::ViewFixture {};

// The entries come from a static list of four in fixed order, and the view is exactly 300 wide.
TEST_F(MetricExplanationsTest, FourEntriesInOrderAt300Points) {
    MetricExplanations view;
    showWindow(view);
    const auto entries = MetricExplanations::entries();
    ASSERT_EQ(entries.size(), 4);
    EXPECT_EQ(entries[0].title, "Popularity");
    EXPECT_EQ(entries[2].explanation, "Opportunity = popularity \u00D7 headroom, boosted when you already rank 11\u201330.");
    EXPECT_EQ(entries[3].title, "Your rank");
    EXPECT_EQ(view.width(), 300);
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        ViewTest::saveScreenshot(view, QStringLiteral("research-metricExplanations-%1")
                                           .arg(scheme == ColorScheme::light ? "light" : "dark"));
    }
}

// Discovery progress outranks measuring and errors. Its text is the stage label, then "3 of 12".
// Its fraction is taken from discoveryFraction, not computed as 3/12.
TEST(ResearchStatusRules, DiscoveryFirstThenMeasuringThenProblems) {
    using Form = ResearchStatus::Form;
    ResearchStatusFacts both;
    both.discoveryProgress = {{3, 12}};
    both.discoveryFraction = 0.25;
    both.stageLabel = "Asking the App Store";
    both.metricsProgress = {{1, 4}};
    both.discoveryError = "The App Store did not answer.";
    EXPECT_EQ(researchStatus(both), (ResearchStatus{Form::discovering, 0.25, "Asking the App Store \u00B7 3 of 12"}));

    auto stalled = both;
    stalled.discoveryStalled = true;
    // Stalling replaces the stage label with a waiting text but keeps the count.
    EXPECT_EQ(researchStatus(stalled).text, "Waiting for the App Store\u2026 3 of 12");

    auto seeded = both;
    seeded.stageLabel = "Expanding \u2018100%2 juice\u2019";   // a seed's own %-signs stay as typed
    EXPECT_EQ(researchStatus(seeded).text, "Expanding \u2018100%2 juice\u2019 \u00B7 3 of 12");

    ResearchStatusFacts measuring;
    measuring.metricsProgress = {{4, 4}};
    // {4,4} still reads as one keyword, {2,7} as five, with the queue appended after a dot. {0,0}
    // gives fraction 0 rather than dividing by zero.
    EXPECT_EQ(researchStatus(measuring), (ResearchStatus{Form::measuring, 1.0, "Measuring 1 keyword\u2026"}));
    measuring.metricsProgress = {{2, 7}};
    measuring.metricsQueued = 3;
    EXPECT_EQ(researchStatus(measuring).text, "Measuring 5 keywords \u00B7 3 queued");
    measuring.metricsProgress = {{0, 0}};
    measuring.metricsQueued = 0;
    EXPECT_EQ(researchStatus(measuring).fraction, 0.0);

    ResearchStatusFacts problems;
    problems.discoveryError = "Discovery failed.";
    problems.metricsError = "Metrics failed.";
    // A discovery error is shown before a metrics error. Facts with nothing set give no status.
    EXPECT_EQ(researchStatus(problems), (ResearchStatus{Form::problem, 0, "Discovery failed."}));
    problems.discoveryError.reset();
    EXPECT_EQ(researchStatus(problems).text, "Metrics failed.");
    EXPECT_EQ(researchStatus({}).form, Form::none);
}

// The discover title uses the uppercased code and the help text uses the country name. "Analyze
// Top" caps at 10 and vanishes at 0. The link reads unresearched markets of marketCount: 2 of 3.
TEST(ResearchHeaderRules, EnablingFollowsThisAppsDiscoveryAndAnyMeasuring) {
    ResearchHeaderFacts facts;
    facts.market = *storefront("de");
    facts.marketCount = 3;
    facts.unresearchedMarkets = {"fr", "it"};
    facts.hasSuggestions = true;
    facts.unanalyzedCount = 4;

    auto state = researchHeaderState(facts);
    EXPECT_EQ(state.discoverTitle, "Discover in DE");
    EXPECT_EQ(state.discoverHelp, "Ask the App Store for more keywords in Germany");
    EXPECT_TRUE(state.discoverEnabled);
    EXPECT_EQ(state.analyzeTopTitle, "Analyze Top 4");
    EXPECT_TRUE(state.measuringActionsEnabled);
    EXPECT_EQ(state.unresearchedLink, "2 of 3 markets not researched yet \u00B7 Discover in all \u2192");

    const std::pair<qint64, std::optional<QString>> counts[] = {{0, std::nullopt}, {1, "Analyze Top 1"},
                                                                {10, "Analyze Top 10"}, {37, "Analyze Top 10"}};
    for (const auto &[count, title] : counts) {
        facts.unanalyzedCount = count;
        EXPECT_EQ(researchHeaderState(facts).analyzeTopTitle, title) << count;
    }

    // This app's own discovery disables discovering and hides the link, but measuring stays
    // allowed.
    facts.isDiscovering = true;   // a discovery of this app
    state = researchHeaderState(facts);
    EXPECT_FALSE(state.discoverEnabled);
    EXPECT_FALSE(state.unresearchedLink);
    EXPECT_TRUE(state.measuringActionsEnabled);

    facts.isDiscovering = false;
    // Measuring for any app disables only the measuring actions.
    facts.isMeasuring = true;     // for any app
    state = researchHeaderState(facts);
    EXPECT_TRUE(state.discoverEnabled);
    EXPECT_FALSE(state.measuringActionsEnabled);

    // The link needs both existing suggestions and at least one unresearched market.
    facts.hasSuggestions = false;
    EXPECT_FALSE(researchHeaderState(facts).unresearchedLink);
    facts.hasSuggestions = true;
    facts.unresearchedMarkets.clear();
    EXPECT_FALSE(researchHeaderState(facts).unresearchedLink);
}
