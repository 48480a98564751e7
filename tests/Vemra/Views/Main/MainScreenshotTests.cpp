// The whole main window rendered in light and dark over a realistic store:
// first launch, an app with 30 tracked keywords on each tab, the detail column
// open, and the temporary-store warning with the question; and that the
// window's own views of the other areas fill every place they have.
#include "MainViewFixture.h"

#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Competitors/CompetitorListingSheet.h"   // CompetitorsTabView.h needs both complete
#include "Vemra/Views/Competitors/CompetitorsSheet.h"
#include "Vemra/Views/Competitors/CompetitorsTabView.h"
#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Keywords/KeywordDetailView.h"
#include "Vemra/Views/Main/MainBanners.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Research/ResearchTabView.h"
#include "Vemra/Views/Research/SuggestionDetailView.h"
#include "Vemra/Views/Research/TopAppsCard.h"

#include <QScrollArea>
#include <QScrollBar>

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
        discovery.reset();
        metrics.reset();
        MainViewFixture::TearDown();
    }

    std::unique_ptr<MetricsService> metrics;
    std::unique_ptr<DiscoveryService> discovery;

    // Two apps; the first tracks 30 keywords in two markets with a month of checks.
    PersistentID seed() {
        const TrackedApp app = addApp(1001, "Photo Lab", {"us", "gb"});
        addApp(1002, "Snap Notes", {"us"});
        const QStringList terms = {"photo editor", "collage maker", "picture editor", "photo filters",
                                   "retouch", "selfie camera", "photo effects", "background eraser",
                                   "film camera", "vintage filter", "photo grid", "blur background",
                                   "face tune", "photo frame", "story maker", "aesthetic filters",
                                   "image enhancer", "remove object", "raw editor", "portrait mode",
                                   "light leaks", "photo collage", "preset lightroom", "color grading",
                                   "double exposure", "hdr camera", "photo booth", "cartoon photo",
                                   "sky replace", "photo resize"};
        PersistentID first = 0;
        for (int i = 0; i < terms.size(); ++i) {
            const Keyword keyword = addKeyword(app, terms[i], i % 5 == 4 ? "gb" : "us", i == 17);
            if (!first)
                first = keyword.persistentID;
            if (i % 9 == 8)
                continue;   // never ranked
            const qint64 base = 3 + (i * 7) % 60;
            for (int day = 30; day >= 0; day -= 3)
                addCheck(keyword, day + 0.2, std::max<qint64>(1, base + ((day * (i + 3)) % 7) - 3));
        }
        return first;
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
        // of its own. From 1,024 px the detail gives up the few points the
        // filter row needs past the column's minimum, and nothing scrolls.
        if (width < 1024)
            scrollsSideways = {QStringLiteral("mainSplit.contentScroll")};
        else
            scrollsSideways.clear();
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
    const Keyword keyword = addKeyword(app, unbroken("photoeditorcollage"));
    addKeyword(app, unbroken("picturefilters"));
    addKeyword(app, unbroken("retouchstudio"));
    for (int day = 12; day >= 0; day -= 2)
        addCheck(keyword, day + 0.2, 20 - day);
    // The longest texts a rank event has.
    using Kind = RankingEngine::RankEventKind;
    const std::tuple<int, Kind::Value, std::optional<qint64>, std::optional<qint64>> events[] = {
        {400, Kind::firstRanked, std::nullopt, 180}, {300, Kind::droppedOut, 180, std::nullopt},
        {200, Kind::enteredTop50, std::nullopt, 48}, {20, Kind::enteredTop10, 14, 9}};
    for (const auto &[hoursAgo, kind, from, to] : events) {
        RankEvent event(clock->now().addSecs(-3600 * hoursAgo), kind, from, to, true);
        event.keywordID = keyword.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), event));
    }
    app.competitorIDs = {501, 502};
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));
    for (const qint64 id : app.competitorIDs) {
        CompetitorApp competitor(id, unbroken(QStringLiteral("competitor%1name").arg(id)),
                                 unbroken(QStringLiteral("maker%1studio").arg(id)),
                                 unbroken(QStringLiteral("subtitle%1text").arg(id)), std::nullopt, clock->now());
        competitor.appID = app.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), competitor));
    }
    std::vector<TopAppEntry> entries;
    for (const qint64 id : {qint64(501), qint64(7), qint64(1001), qint64(502), qint64(8), qint64(9)}) {
        entries.push_back({id, unbroken(QStringLiteral("topapp%1name").arg(id)),
                           unbroken(QStringLiteral("developer%1inc").arg(id)), std::nullopt, 1'234'567});
        mayCut << entries.back().name << entries.back().developer;
    }
    const QString suggested = unbroken("collagemakerframes");
    for (const QString &term : {keyword.term, suggested}) {
        TermTopApps list(term, "us", clock->now().addSecs(-3600), entries, std::nullopt);
        ASSERT_TRUE(StoreTest::insertSaved(context(), list));
    }
    KeywordSuggestion measured(suggested, "us", {"autocomplete", "competitorTitle", "title"}, 2, 50, clock->now(),
                               false, false);
    measured.appID = app.persistentID;
    measured.popularity = 60;
    measured.difficulty = 40;
    measured.difficultyParts = {50, 40, 30, 20};
    measured.metricsUpdatedAt = clock->now();
    measured.position = 12;
    measured.positionCheckedAt = clock->now();
    ASSERT_TRUE(StoreTest::insertSaved(context(), measured));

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
}

TEST_F(MainScreenshots, TemporaryStoreWithTheQuestion) {
    seed();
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
