// The whole main window rendered in light and dark over stores the
// application wrote itself (TrackedMonth): first launch, an app after a month
// of tracking 30 keywords on each tab, the detail column open, and the
// temporary-store warning with the question over one session's data; and
// that the window's own views of the other areas fill every place they have.
#include "MainViewFixture.h"
#include "TrackedMonth.h"

#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Tracking/KeywordTracker.h"
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Competitors/CompetitorListingSheet.h"   // CompetitorsTabView.h needs both complete
#include "Vemra/Views/Competitors/CompetitorsSheet.h"
#include "Vemra/Views/Competitors/CompetitorsTabView.h"
#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Keywords/KeywordDetailView.h"
#include "Vemra/Views/Keywords/KeywordRow.h"
#include "Vemra/Views/Main/MainBanners.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Research/ResearchTabView.h"
#include "Vemra/Views/Research/SuggestionDetailView.h"
#include "Vemra/Views/Research/TopAppsCard.h"

#include <QScrollArea>
#include <QScrollBar>
#include <QTableView>

using namespace Vemra;

namespace {

class MainScreenshots : public MainViewTests::MainViewFixture {
protected:
    // The window gets the application's views of the other areas; the research
    // and competitor views read the application's discovery and metrics services.
    void SetUp() override {
        MainViewFixture::SetUp();
        metrics = std::make_unique<MetricsService>(context(), appStore, appStore, clock);
        discovery = std::make_unique<DiscoveryService>(context(), appStore, appStore, clock);
        discovery->setMetrics(metrics.get());
        environment.discovery = discovery.get();
        environment.metrics = metrics.get();
        viewFactories = MainView::areaViews();
    }
    void TearDown() override {
        view.reset();
        runner->setMetrics(nullptr);
        discovery.reset();
        metrics.reset();
        MainViewFixture::TearDown();
    }

    std::unique_ptr<MetricsService> metrics;
    std::unique_ptr<DiscoveryService> discovery;

    // Two apps; the first tracks 30 keywords in two markets, with a month of
    // daily checks (see TrackedMonth), or up to `lastDay`. Gives the id of
    // its "photo editor".
    PersistentID seed(int lastDay = MainViewTests::TrackedMonth::days) {
        const auto listing = MainViewTests::TrackedMonth::ownListing(clock->now());
        TrackedApp app(listing.id, listing.name, listing.developer, std::nullopt, listing.bundleID, listing.subtitle,
                       listing.genres, clock->now().addDays(-60), "us");
        app.setMarkets({"us", "gb"});
        EXPECT_TRUE(StoreTest::insertSaved(context(), app));
        addApp(1002, "Snap Notes", {"us"});
        runner->setMetrics(metrics.get());   // as the application wires them
        const MainViewTests::TrackedMonth::World world{context(), *runner, *metrics, analytics.get(),
                                                       *scripted, clock, discovery.get()};
        return MainViewTests::TrackedMonth::run(world, app, lastDay).front();
    }

    // The names and developers of the stored top apps: one line each, cut
    // with "…" where the detail column is narrow.
    QStringList topAppTexts() {
        QStringList texts;
        for (const TermTopApps &list : context().fetchAll<TermTopApps>().valueOr({}))
            for (const TopAppEntry &entry : list.entries)
                texts << entry.name << entry.developer;
        texts.removeDuplicates();
        return texts;
    }

    // The scroll areas a picture may show a sideways scroll bar in.
    QStringList scrollsSideways;
    // The texts a picture may show cut with "…".
    QStringList mayCut;

    // Renders the window in both schemes after `prepare`; each picture shows
    // the window whole (ViewTest::laidOutWhole) and what `check` asks.
    void shoot(const QString &state, const std::function<void()> &prepare, QSize size = {1240, 760},
               const std::function<void()> &check = {}) {
        for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setSchemeOverride(scheme);
            QApplication::setPalette(Appearance::widgetPalette(scheme));
            makeView(size);
            prepare();
            pass(800);
            EXPECT_TRUE(ViewTest::laidOutWhole(*view, mayCut, scrollsSideways)) << state.toStdString();
            if (check)
                check();
            ViewTest::saveScreenshot(*view, QStringLiteral("main-window-%1-%2")
                                                .arg(state, scheme == ColorScheme::light ? "light" : "dark"),
                                     mayCut, scrollsSideways);
            view.reset();
        }
        Appearance::shared().setSchemeOverride(ColorScheme::light);
        QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
    }
};

// The store the pictures show is one the application wrote in a month of
// use: each keyword's latest rank is the one its last check found, its
// search's stored top apps are that check's and hold the app at that rank when
// the rank is among them, and the month leaves the kinds of rows a table has
// (rising, falling, unchanged, dropped out, never found, paused, new,
// unmeasured).
TEST_F(MainScreenshots, TheMonthThePicturesShowIsOneTheApplicationRecorded) {
    using Month = MainViewTests::TrackedMonth;
    seed();
    const auto keywords = context().fetchAll<Keyword>();
    ASSERT_TRUE(keywords.ok());
    ASSERT_EQ(keywords->size(), Month::plans().size());
    int measured = 0, estimated = 0, rising = 0, falling = 0, unchanged = 0, unranked = 0, droppedOut = 0;
    for (const Keyword &keyword : *keywords) {
        SCOPED_TRACE(keyword.term.toStdString());
        const auto plan = std::find_if(Month::plans().begin(), Month::plans().end(), [&](const Month::Plan &p) {
            return keyword.term == QLatin1String(p.term) && keyword.storefrontCode == QLatin1String(p.market);
        });
        ASSERT_NE(plan, Month::plans().end());
        const int index = int(plan - Month::plans().begin());
        const int lastDay = plan->pausedOn >= 0 ? plan->pausedOn : Month::days;
        EXPECT_EQ(keyword.isPaused, plan->pausedOn >= 0);
        const auto row = KeywordRow::read(context(), keyword, clock->now());
        ASSERT_TRUE(row.ok());
        EXPECT_EQ(row->position, Month::rankOn(index, lastDay));
        const auto latest = keyword.latestSnapshot(context());
        ASSERT_TRUE(latest.ok() && *latest);
        const auto list = context().termTopApps(keyword.term, keyword.storefrontCode);
        ASSERT_TRUE(list.ok() && *list);
        EXPECT_EQ((*list)->fetchedAt, (*latest)->fetchedAt);
        const auto &entries = (*list)->entries;
        const auto own = std::find_if(entries.begin(), entries.end(),
                                      [](const TopAppEntry &entry) { return entry.adamID == Month::ownID; });
        if (row->position && *row->position <= qint64(entries.size()))
            EXPECT_EQ(own - entries.begin() + 1, *row->position);
        else
            EXPECT_EQ(own, entries.end());
        measured += row->popularity.has_value();
        estimated += row->difficulty.has_value();
        if (row->dailyDelta) {
            rising += *row->dailyDelta > 0;
            falling += *row->dailyDelta < 0;
            unchanged += *row->dailyDelta == 0;
        }
        if (!row->position) {
            ++unranked;
            droppedOut += std::any_of(row->observations.begin(), row->observations.end(),
                                      [](const RankingEngine::RankObservation &check) { return check.position; });
        }
    }
    const int count = int(Month::plans().size());
    EXPECT_EQ(measured, count - 2);    // the two added this morning met a rate-limited autocomplete
    EXPECT_EQ(estimated, count - 1);   // a search of two results gives no difficulty
    EXPECT_GE(rising, 5);
    EXPECT_GE(falling, 5);
    EXPECT_GE(unchanged, 3);
    EXPECT_EQ(unranked, 2);
    EXPECT_EQ(droppedOut, 1);
}

TEST_F(MainScreenshots, FirstLaunch) {
    shoot("first-launch", [] {}, {1040, 652}, [this] {
        ASSERT_NE(view->emptyState(), nullptr);
        EXPECT_TRUE(view->emptyState()->isVisibleTo(view.get()));
    });
    makeView();
    EXPECT_TRUE(model().apps().empty());
}

TEST_F(MainScreenshots, EachTabAndTheDetail) {
    const PersistentID keyword = seed();
    for (KeywordTab::Value tab : KeywordTab::allCases)
        shoot(KeywordTab(tab).rawValue(), [this, tab] { model().setTab(tab); }, {1240, 760},
              [this] { EXPECT_FALSE(view->splitView()->showsDetail()); });
    // The end of the list, sorted by rank: the keywords not found, the new ones, the paused one.
    shoot("tracking-end-of-the-list", [this] {
        model().setTab(KeywordTab::tracking);
        pass();
        auto *table = view->findChild<QTableView *>("keywordTable");
        ASSERT_NE(table, nullptr);
        table->scrollToBottom();
    }, {1240, 760});
    shoot("detail", [this, keyword] {
        model().setTab(KeywordTab::tracking);
        model().setSelectedKeywordID(keyword);
    }, {1440, 800}, [this] {
        EXPECT_TRUE(view->splitView()->showsDetail());
        EXPECT_EQ(view->splitView()->detailHostWidth(), MainSplitView::detailWidth);
    });
    makeView({1440, 800});
    model().setSelectedKeywordID(keyword);
    model().setTab(KeywordTab::tracking);
    pass(800);
    EXPECT_EQ(view->splitView()->detailHostWidth(), MainSplitView::detailWidth);
}

// MainView::areaViews(), what the application builds the window with, leaves
// no tab of the column and no detail empty.
TEST_F(MainScreenshots, TheApplicationsViewsFillTheOtherTabsAndTheDetails) {
    const PersistentID keyword = seed();
    const TrackedApp app = context().fetchAll<TrackedApp>().value().front();
    addSuggestion(app, "photo filter");
    const PersistentID suggestion = app.suggestions(context()).value().front().persistentID;
    makeView();
    ASSERT_EQ(model().selectedAppID().value_or(0), app.persistentID);
    const auto tab = [this] { return view->keywordColumn()->tabContent(); };

    model().setTab(KeywordTab::competitors);
    pass();
    EXPECT_TRUE(qobject_cast<CompetitorsTabView *>(tab()));
    model().setTab(KeywordTab::tracking);
    model().setSelectedKeywordID(keyword);
    pass();
    ASSERT_TRUE(qobject_cast<KeywordDetailView *>(view->detailColumn()->content()));
    EXPECT_TRUE(view->detailColumn()->content()->findChild<TopAppsCard *>());
    model().setTab(KeywordTab::research);
    model().setSelectedSuggestionID(suggestion);
    pass();
    EXPECT_TRUE(qobject_cast<ResearchTabView *>(tab()));
    EXPECT_TRUE(qobject_cast<SuggestionDetailView *>(view->detailColumn()->content()));
}

// The window filling small and large screens with the detail open: every
// column at its minimum or wider.
TEST_F(MainScreenshots, TheDetailOnSmallAndLargeScreens) {
    const PersistentID keyword = seed();
    for (const int width : {800, 1024, 1600}) {
        SCOPED_TRACE(width);
        ViewTest::ScreenSize screen({width, 900});
        ASSERT_TRUE(screen.applied());
        const auto open = [this, keyword] {
            model().setTab(KeywordTab::tracking);
            model().setSelectedKeywordID(keyword);
        };
        // Below the room for the sidebar, the content and the detail, the
        // content column scrolls sideways as a whole: its table needs no bar
        // of its own. From 1,024 px nothing scrolls: the column's rows give
        // way to it (the filter bar goes below the market switcher).
        if (width < 1024)
            scrollsSideways = {QStringLiteral("mainSplit.contentScroll")};
        else
            scrollsSideways.clear();
        mayCut = topAppTexts();
        shoot(QStringLiteral("detail-on-a-%1-screen").arg(width), open, {width, 760});
        makeView({width, 760});
        open();
        pass(800);
        EXPECT_LE(view->width(), width);
        EXPECT_GE(view->splitView()->detailHostWidth(), MainSplitView::detailMinimumWidth);
        EXPECT_GE(view->splitView()->findChild<QWidget *>("mainSplit.content")->width(),
                  MainSplitView::contentMinimumWidth);
        if (view->sidebar()->isVisible()) {
            EXPECT_GE(view->sidebar()->width(), MainSplitView::sidebarMinimumWidth);
        }
        const auto *scroll = view->splitView()->findChild<QScrollArea *>("mainSplit.contentScroll");
        EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), width < 1024);
        view.reset();
    }
}

// Long unbroken texts in every field the details show (the terms, the top
// apps' names and developers, the competitors' names and listing texts): every
// part of the keyword and the suggestion detail gives way to the column's
// width, on small and large screens.
TEST_F(MainScreenshots, TheDetailsGiveWayToTheirColumnWithLongUnbrokenTexts) {
    const auto unbroken = [](const QString &stem) { return stem.repeated(80 / stem.size() + 1).left(80); };
    TrackedApp app = addApp(1001, "Photo Lab");
    app.competitorIDs = {501, 502};
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));
    QHash<qint64, CompetitorApp> competitors;
    for (const qint64 id : app.competitorIDs) {
        CompetitorApp competitor(id, unbroken(QStringLiteral("competitor%1name").arg(id)),
                                 unbroken(QStringLiteral("maker%1studio").arg(id)),
                                 unbroken(QStringLiteral("subtitle%1text").arg(id)), std::nullopt, clock->now());
        competitor.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), competitor));
        competitors.insert(id, competitor);
    }

    // The App Store: the searches of the tracked term and of the suggestion
    // answer apps with long names (the competitors under their own), the
    // user's app at `rank` in the first and third in the second; the other
    // two terms find nothing.
    const QString term = unbroken("photoeditorcollage");
    const QString suggested = unbroken("collagemakerframes");
    QList<AppStoreClient::AppSummary> listings;
    for (const qint64 id : {501, 7, 502, 8, 9, 10, 11, 12, 13}) {
        AppStoreClient::AppSummary listing = TestSupport::FakeAppStoreSearching::listing(id);
        listing.name =
            competitors.contains(id) ? competitors[id].name : unbroken(QStringLiteral("topapp%1name").arg(id));
        listing.developer = competitors.contains(id) ? competitors[id].developer
                                                     : unbroken(QStringLiteral("developer%1inc").arg(id));
        listing.ratingCount = 1'234'567;
        listing.releaseDate = clock->now().addYears(-3);
        listings << listing;
        mayCut << listing.name << listing.developer;
    }
    std::optional<qint64> rank;
    scripted->setRankingHandler([&](const QString &searched, const AppStoreClient::Storefront &storefront) {
        AppStoreClient::SearchRanking ranking;
        ranking.term = searched;
        ranking.storefront = storefront;
        ranking.fetchedAt = clock->now();
        if (searched != term && searched != suggested)
            return ranking;
        for (const AppStoreClient::AppSummary &listing : listings) {
            ranking.appIDs << listing.id;
            ranking.apps.insert(listing.id, listing);
        }
        for (qint64 id = 100; ranking.appIDs.size() < 199; ++id)
            ranking.appIDs << id;
        if (const std::optional<qint64> at = searched == term ? rank : 3) {
            ranking.appIDs.insert(qsizetype(*at - 1), app.adamID);
            ranking.apps.insert(app.adamID, app.summary());
        }
        ranking.totalCount = 480;
        return ranking;
    });
    scripted->setHints(suggested, "us",
                       {"collage", "collage app", "collage maker", "collage video", "frames", suggested});

    // The three terms are tracked (their first check finds nothing), then the
    // daily refreshes see the app rank, drop out and climb: the longest texts
    // a rank event has (first ranked, dropped out, entered the top 50, moved,
    // entered the top 10 twenty hours ago).
    runner->setMetrics(metrics.get());
    const auto idle = [this] {
        TestSupport::drainEvents();
        ASSERT_TRUE(TestSupport::spinUntil([this] { return !runner->isRefreshing() && !metrics->hasRun(); }));
    };
    const TrackOutcome tracked = KeywordTracker(context(), *runner, analytics.get(), clock)
                                     .track(app.persistentID,
                                            {{term, "us"},
                                             {unbroken("picturefilters"), "us"},
                                             {unbroken("retouchstudio"), "us"}},
                                            KeywordsAddedSource::manual);
    ASSERT_TRUE(tracked.stored());
    const Keyword keyword = tracked.created.front();
    idle();
    const std::pair<int, std::optional<qint64>> checks[] = {{96, 80}, {96, std::nullopt}, {72, 48}, {48, 14}, {48, 9}};
    for (const auto &[hoursLater, at] : checks) {
        clock->advance(3600.0 * hoursLater);
        rank = at;
        TestSupport::runTask(runner->refreshAllKeywords());
        idle();
    }
    clock->advance(20 * 3600);
    const auto events = keyword.events(context());
    ASSERT_TRUE(events.ok());
    EXPECT_EQ(events->size(), 6u);

    // Discovery left the suggestion; the user's analysis measured it.
    KeywordSuggestion measured(suggested, "us", {"autocomplete", "competitorTitle", "title"}, 2, 50,
                               clock->now().addDays(-1), false, false);
    measured.appID = app.persistentID;
    ASSERT_TRUE(StoreTest::insertSaved(context(), measured));
    TestSupport::runTask(metrics->measure({measured.persistentID}, app.persistentID));
    const auto analysed = context().fetch<KeywordSuggestion>(measured.persistentID);
    ASSERT_TRUE(analysed.ok() && *analysed);
    EXPECT_EQ((*analysed)->position, 3);
    EXPECT_TRUE((*analysed)->difficulty && (*analysed)->popularity);

    // Every visible part of the detail across the column's width, however it scrolls.
    const auto givesWay = [this] {
        QWidget *column = view->detailColumn();
        ASSERT_TRUE(column->isVisible());
        EXPECT_GE(column->width(), MainSplitView::detailMinimumWidth);
        EXPECT_LE(column->mapTo(view.get(), QPoint(column->width(), 0)).x(), view->width());
        for (QWidget *part : column->findChildren<QWidget *>()) {
            const QRect place(part->mapTo(column, QPoint(0, 0)), part->size());
            if (!part->isVisibleTo(column) || place.isEmpty())
                continue;
            EXPECT_TRUE(place.left() >= 0 && place.right() < column->width())
                << part->metaObject()->className() << " " << part->objectName().toStdString() << " at x "
                << place.left() << "–" << place.right() + 1 << " in a column " << column->width() << " wide";
        }
    };
    for (const int width : {800, 1024, 1600}) {
        SCOPED_TRACE(width);
        ViewTest::ScreenSize screen({width, 900});
        ASSERT_TRUE(screen.applied());
        scrollsSideways.clear();
        if (width < 1024)
            scrollsSideways = {QStringLiteral("mainSplit.contentScroll")};
        shoot(QStringLiteral("long-texts-keyword-detail-on-a-%1-screen").arg(width), [this, &keyword] {
            model().setTab(KeywordTab::tracking);
            model().setSelectedKeywordID(keyword.persistentID);
        }, {width, 760}, [&] {
            ASSERT_TRUE(qobject_cast<KeywordDetailView *>(view->detailColumn()->content()));
            givesWay();
        });
        shoot(QStringLiteral("long-texts-suggestion-detail-on-a-%1-screen").arg(width), [this, &measured] {
            model().setTab(KeywordTab::research);
            model().setSelectedSuggestionID(measured.persistentID);
        }, {width, 760}, [&] {
            ASSERT_TRUE(qobject_cast<SuggestionDetailView *>(view->detailColumn()->content()));
            givesWay();
        });
    }
    scrollsSideways.clear();
    mayCut.clear();
    scripted->setRankingHandler({});
}

// The store could not be opened at launch, so everything lives in memory:
// what the user did in this session (an app, its keywords and their first
// check) is all there is.
TEST_F(MainScreenshots, TemporaryStoreWithTheQuestion) {
    seed(0);
    StoreState temporary(true);
    environment.storeState = &temporary;
    defaults.setValue(AnalyticsSettingsKeys::promptShown, false);
    shoot("temporary-store", [this] { model().setTab(KeywordTab::tracking); }, {1240, 760}, [this] {
        EXPECT_TRUE(view->banners()->warningBanner()->isVisibleTo(view.get()));
        EXPECT_TRUE(view->banners()->promptBanner()->isVisibleTo(view.get()));
    });
    environment.storeState = &storeState;
}

} // namespace
