// The insights tab as a widget over a real store: the switcher, the cards it
// builds, the edits it saves, and screenshots in light and dark.
#include "Vemra/Views/Insights/InsightsTabView.h"

#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Insights/AsoBasicsCard.h"
#include "Vemra/Views/Insights/InsightCard.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Insights/InsightsTabModel.h"
#include "Vemra/Views/Insights/MetadataAuditCard.h"
#include "Vemra/Views/Insights/MetadataPlanCard.h"

#include "../ViewTestSupport.h"
#include "InsightsWorld.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;

namespace {

// The fixture shows real widgets over a real store, using the world's clock.
class InsightsTabViewTest : public ViewTest::ViewFixture {
protected:
    // The view takes ownership of the model, which is moved into it. The model gets the same
    // arguments as in the model tests.
    std::unique_ptr<InsightsTabView> makeTab(const TrackedApp &app, std::optional<QString> columnMarket = {}) {
        auto model = std::make_unique<InsightsTabModel>(world.context(), world.runner.get(), nullptr,
                                                        app.persistentID, columnMarket, world.defaults, world.clock);
        return std::make_unique<InsightsTabView>(std::move(model), world.clock);
    }
    // An app with tracked keywords, suggestions and competitor lists, so that
    // the tab has advice, audit findings and a plan to show. Its ranks come from
    // two full refreshes, eight days ago and a few hours ago, as the tracking run
    // stores them: every card that quotes a rank agrees with the last one.
    TrackedApp richApp(const QStringList &markets) {
        // Markets come in the caller's order, and the first one holds all of the data.
        TrackedApp app = world.addApp(100, "Tally \u2013 Habit Tracker", markets, QString("Daily goals"));
        const QString market = markets.constFirst();
        // For each term: popularity, then rank after the refresh a week ago and rank now. An empty
        // rank means the app was not found, and "goal setting" has neither rank.
        const struct {
            const char *term;
            qint64 popularity;
            std::optional<qint64> weekAgo, now;
        } keywords[] = {
            {"habit tracker", 72, 24, 9},      {"daily planner", 64, 40, 61},
            {"routine builder", 48, 15, 14},   {"goal setting", 58, std::nullopt, std::nullopt},
            {"streak counter", 35, 80, 42},    {"self care", 80, 12, 19},
        };
        std::vector<InsightsTest::World::Answer> weekAgo, now;
        for (const auto &k : keywords) {
            world.addKeyword(app, k.term, market, k.popularity);
            weekAgo.push_back({k.term, market, k.weekAgo});
            now.push_back({k.term, market, k.now});
        }
        // The first refresh runs at t. After 7.8 days (673,920 s) the second runs, and 0.2 days
        // (17,280 s) later the tab sees ranks that are 8 days and 4.8 hours old.
        world.refresh(app.adamID, weekAgo);
        world.clock->advance(7.8 * 86'400);
        world.refresh(app.adamID, now);
        world.clock->advance(0.2 * 86'400);

        world.addSuggestion(app, "mood journal", market, 66, 25);
        world.addSuggestion(app, "water reminder", market, 55, 35);
        world.addSuggestion(app, "focus timer", market, 70, 45);
        // Both competitors, 501 and 502, appear in the results 501, 9, 502 of each list below, so
        // both terms are gaps.
        app.competitorIDs = {501, 502};
        EXPECT_TRUE(StoreTest::updateSaved(world.context(), app));
        for (const char *term : {"pomodoro", "study timer"}) {
            TermTopApps list(term, market, world.clock->now(), {}, packResultIDs({501, 9, 502}));
            EXPECT_TRUE(StoreTest::insertSaved(world.context(), list));
        }
        return app;
    }

    InsightsTest::World world;
};

} // namespace

TEST_F(InsightsTabViewTest, OneMarketHasNoSwitcherTwoAreListedInTheAppsOrder) {
    const TrackedApp single = world.addApp(100, "Tally", {"us"});
    auto tab = makeTab(single);
    showWindow(*tab, {560, 700});
    // With one market there is no switcher, so switcher() is null.
    EXPECT_EQ(tab->switcher(), nullptr);

    const TrackedApp multi = world.addApp(200, "Other", {"de", "us", "fr"});
    auto other = makeTab(multi);
    showWindow(*other, {560, 700});
    ASSERT_NE(other->switcher(), nullptr);
    QStringList titles, help;
    for (const auto &segment : other->switcher()->segments()) {
        titles << segment.title;
        help << segment.help.value_or(QString());
    }
    // Segments keep the app's order de, us, fr, unsorted. Each is titled with the flag and the
    // upper-case code.
    EXPECT_EQ(titles, (QStringList{"\U0001F1E9\U0001F1EA DE", "\U0001F1FA\U0001F1F8 US", "\U0001F1EB\U0001F1F7 FR"}));
    EXPECT_EQ(help.first(), "Advice for Germany");
    // With no column market and nothing remembered for app 200, the first market, "de", is
    // selected.
    EXPECT_EQ(other->switcher()->selection().toString(), "de");

    // Choosing a market writes the column's market.
    QSignalSpy written(other.get(), &InsightsTabView::marketCodeWritten);
    // Index 2 is the "fr" segment, so the column is written once with "fr" and the audit header
    // names France.
    QTest::mouseClick(other->switcher()->segmentButtons()[2], Qt::LeftButton);
    ASSERT_EQ(written.count(), 1);
    EXPECT_EQ(written[0][0].toString(), "fr");
    ASSERT_NE(other->auditCard(), nullptr);
    EXPECT_EQ(other->findChild<QWidget *>("auditCard.header")->property("text").toString(),
              "Your listing in France");
}

TEST_F(InsightsTabViewTest, WithoutAdviceTheEmptyStateStandsAndTheAuditAppearsAfterTheRefresh) {
    // Refreshed just now, the app in none of the results, one keyword without a
    // popularity: the engine has nothing to say.
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    world.addKeyword(app, "habit tracker", "us");
    // An empty rank means the app is not in the results.
    world.refresh(app.adamID, {{"habit tracker", "us", std::nullopt}});
    world.reopen();
    auto tab = makeTab(app);
    // Before showWindow, the model has not refreshed, so there is no listing and no audit card.
    EXPECT_EQ(tab->auditCard(), nullptr);   // no listing before the first refresh
    showWindow(*tab, {560, 900});
    ASSERT_NE(tab->auditCard(), nullptr);
    auto *empty = qobject_cast<EmptyStateView *>(tab->advice());
    ASSERT_NE(empty, nullptr);
    // The empty state stands in a 260-pixel-high view in place of advice cards, while the audit
    // and plan cards are still built.
    EXPECT_EQ(empty->height(), 260);
    EXPECT_EQ(empty->titleLabel()->text(), "Nothing to report yet.");
    EXPECT_NE(tab->planCard(), nullptr);
}

TEST_F(InsightsTabViewTest, AtMostFiveAdviceCardsAndTheirButtonsReachTheColumn) {
    const TrackedApp app = richApp({"us"});
    auto tab = makeTab(app);
    showWindow(*tab, {560, 900});
    const auto cards = tab->advice()->findChildren<InsightCard *>();
    ASSERT_FALSE(cards.isEmpty());
    EXPECT_LE(cards.size(), 5);
    // The cards are the first min(5, n) insights, in the model's order.
    EXPECT_EQ(cards.size(), std::min<qsizetype>(5, tab->model().insights().size()));
    for (qsizetype i = 0; i < cards.size(); ++i)
        EXPECT_EQ(cards[i]->insight(), tab->model().insights()[i]);

    QSignalSpy shown(tab.get(), &InsightsTabView::showRequested);
    // The first card's action emits showRequested with its first term and its market, each empty
    // when absent.
    cards[0]->performAction();
    ASSERT_EQ(shown.count(), 1);
    const auto &first = tab->model().insights()[0];
    EXPECT_EQ(shown[0][0].toString(), first.terms.isEmpty() ? QString() : first.terms[0]);
    EXPECT_EQ(shown[0][1].toString(), first.storefrontCode.value_or(QString()));
}

TEST_F(InsightsTabViewTest, APastedListingIsSavedAndShownAgainAfterARestart) {
    const TrackedApp app = world.addApp(100, "Tally", {"us"});
    auto tab = makeTab(app);
    showWindow(*tab, {560, 900});
    ASSERT_NE(tab->auditCard(), nullptr);
    // Typing in the field reaches the model as an edit. After listingSaveDelay the timer writes
    // it.
    tab->auditCard()->keywordField()->setPlainText("habit,streak,routine");
    world.clock->advance(InsightsTabModel::listingSaveDelay);
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(world.listings(app)[0].keywordField, "habit,streak,routine");

    // The view and its model go before the store reopens. A new tab then shows the saved text from
    // the store.
    tab.reset();
    world.reopen();
    auto again = makeTab(app);
    showWindow(*again, {560, 900});
    ASSERT_NE(again->auditCard(), nullptr);
    EXPECT_EQ(again->auditCard()->keywordField()->toPlainText(), "habit,streak,routine");
}

TEST_F(InsightsTabViewTest, ScreenshotsWithAListingFindingsAndAPlan) {
    const TrackedApp app = richApp({"us", "de"});
    // Each scheme builds its own tab, so the screenshot reflects the scheme it was built under.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        const QString suffix = scheme == ColorScheme::light ? "light" : "dark";
        auto tab = makeTab(app);
        showWindow(*tab, {600, 1700});
        ASSERT_NE(tab->auditCard(), nullptr);
        tab->auditCard()->nameField()->setText("Tally \u2013 Habit Tracker");
        tab->auditCard()->subtitleField()->setText("Daily goals, streaks and routines");
        tab->auditCard()->keywordField()->setPlainText("habit,habits, streak,app,pomodoro,planner");
        // advance(600) lets the expand animation finish before the layout is measured.
        tab->basicsCard()->setExpanded(true);
        animations->advance(600);
        QCoreApplication::processEvents();
        // The typed fields must give the audit something to report before the screenshot is taken.
        ASSERT_FALSE(tab->auditCard()->findings().isEmpty());
        auto *scroll = tab->findChild<QScrollArea *>();
        // The tab is grown to the scrolled content's preferred height plus 4 so the shot captures
        // everything.
        tab->resize(600, scroll->widget()->sizeHint().height() + 4);
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*tab, "insights-tab-listing-" + suffix);

        // Ids 300 and 301 give each scheme a new app, since an id used by the first pass would
        // already be in the store.
        auto fresh = makeTab(world.addApp(scheme == ColorScheme::light ? 300 : 301, "Fresh App", {"us"}));
        showWindow(*fresh, {600, 900});
        ViewTest::saveScreenshot(*fresh, "insights-tab-new-app-" + suffix);
    }
}
