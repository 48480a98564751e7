// The competitor views as widgets: the term table's cells, columns and menu,
// the tab's empty states, the header, the picker and the listing inspector,
// with screenshots of their states in light and dark.
#include "Vemra/Views/Competitors/CompetitorListingSheet.h"
#include "Vemra/Views/Competitors/CompetitorTableView.h"
#include "Vemra/Views/Competitors/CompetitorsHeader.h"
#include "Vemra/Views/Competitors/CompetitorsSheet.h"
#include "Vemra/Views/Competitors/CompetitorsTabView.h"

#include "CompetitorsFixture.h"

#include "AppStoreClient/AppStoreClientError.h"

#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Views/Competitors/CompetitorListingCards.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>

using namespace Vemra;
using KeywordMetrics::CompetitorTermRow;

namespace {

CompetitorRow makeRow(const QString &term, QHash<qint64, int> positions, std::optional<int> own, bool tracked,
                      int depth = 200) {
    QHash<qint64, TopAppEntry> directory;
    for (qint64 id : {10, 20, 30})
        directory.insert(id, TopAppEntry{id, QStringLiteral("Rival %1").arg(id), "Dev", std::nullopt, std::nullopt});
    return CompetitorRow(CompetitorTermRow{term, "us", QDateTime::currentDateTimeUtc(), positions, own, depth},
                         directory, 3, tracked);
}

const char *suffix(ColorScheme scheme) {
    return scheme == ColorScheme::light ? "light" : "dark";
}

} // namespace

class CompetitorViewsTest : public CompetitorsTest::CompetitorsFixture {
protected:
    void SetUp() override {
        CompetitorsFixture::SetUp();
        scanner = std::make_unique<CompetitorScanner>(context(), appStore, clock);
        originalPalette = QApplication::palette();
    }
    void TearDown() override {
        Appearance::shared().setSchemeOverride(ColorScheme::light);
        QApplication::setPalette(originalPalette);
        scanner.reset();
        CompetitorsFixture::TearDown();
    }
    // The scheme, with the application palette the running application gives
    // the system's controls (menus, combo boxes, scroll bars).
    static void setScheme(ColorScheme scheme) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
    }
    CompetitorViewServices tabServices() {
        CompetitorViewServices s = services();
        s.scanner = scanner.get();
        return s;
    }
    void settle() {
        clock->advance(1);
        Platform::VirtualClock::drainEvents();
        animations->advance(600);
        QCoreApplication::processEvents();
    }
    // An app with three competitors and a few searches they rank for.
    TrackedApp richApp(qint64 adamID = 1) {
        TrackedApp app = addApp(adamID, "Tally", {"us", "gb"});
        addCompetitor(app, 10, "Streaks");
        addCompetitor(app, 20, "Habitica: Gamified Tasks");
        addCompetitor(app, 30, "Loop Habit Tracker");
        app = stored(app);
        addKeyword(app, "habit tracker");
        addList("habit tracker", "us", {20, 10, 5, adamID});
        addList("daily routine", "us", {10, 30, 20});
        addList("streak", "us", {10, 7, 8, 9});
        addList("goal planner", "us", {11, 12, 30, adamID});
        addList("pomodoro timer", "gb", {13, 20});
        return app;
    }

    std::unique_ptr<CompetitorScanner> scanner;
    QPalette originalPalette;
};

TEST_F(CompetitorViewsTest, TableCellsBadgesAndColumns) {
    const CompetitorRow gap = makeRow("streak", {{10, 3}}, std::nullopt, false);
    const CompetitorRow trackedGap = makeRow("habit", {{10, 1}, {20, 4}}, std::nullopt, true);
    const CompetitorRow ranked = makeRow("goal", {{30, 9}}, 2, false);
    const CompetitorRow none = makeRow("none", {}, std::nullopt, false);

    EXPECT_EQ(CompetitorTable::badge(gap)->text, "gap");
    EXPECT_TRUE(CompetitorTable::badge(gap)->accent);
    EXPECT_EQ(CompetitorTable::badge(trackedGap)->text, "watching");   // never "gap" on a tracked row
    EXPECT_EQ(CompetitorTable::badge(ranked), std::nullopt);
    EXPECT_EQ(CompetitorTable::coverageText(gap), "1/3");
    EXPECT_EQ(CompetitorTable::bestText(none), "\u2014");
    EXPECT_EQ(CompetitorTable::bestText(trackedGap), "#1");
    EXPECT_EQ(gap.ownLabel, "200+");
    EXPECT_EQ(CompetitorTable::ownColor(gap), PaletteRole::Muted);
    EXPECT_EQ(CompetitorTable::ownColor(ranked), PaletteRole::Ink);
    EXPECT_FALSE(CompetitorTable::showsActions(true, true, trackedGap));
    EXPECT_FALSE(CompetitorTable::showsActions(true, false, gap));
    EXPECT_TRUE(CompetitorTable::showsActions(true, true, gap));

    CompetitorTableView table;
    QAbstractItemModelTester tester(table.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.setRows({gap, trackedGap, ranked});
    // The market column: before the first measurement, and from 900 on.
    EXPECT_TRUE(table.isMarketShown());
    for (const auto &[width, shown] : {std::pair{899, false}, {900, true}, {1150, true}, {600, false}}) {
        showWindow(table, {width, 300});
        EXPECT_EQ(table.isMarketShown(), shown) << width;
    }

    // A header click writes the sort order; the rows stay as given.
    QList<CompetitorSortOrder> written;
    QObject::connect(&table, &CompetitorTableView::sortOrderWritten,
                     [&written](const CompetitorSortOrder &order) { written << order; });
    QHeaderView *header = table.horizontalHeader();
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(CompetitorTable::theirBest) + 10, header->height() / 2));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.last().value(0).column, CompetitorSortKey::Column::bestPosition);
    EXPECT_EQ(table.tableModel()->rows().value(0).term, "streak");

    // The context menu acts on untracked rows only, and there is none over empty space.
    QStringList tracked, researched;
    table.track = [&tracked](const CompetitorRow &row) { tracked << row.term; };
    table.research = [&researched](const CompetitorRow &row) { researched << row.term; };
    const QPoint trackedPoint = table.visualRect(table.model()->index(1, 0)).center();
    std::unique_ptr<QMenu> menu(table.makeContextMenu(trackedPoint));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_TRUE(tracked.isEmpty());
    EXPECT_TRUE(researched.isEmpty());
    std::unique_ptr<QMenu> gapMenu(table.makeContextMenu(table.visualRect(table.model()->index(0, 0)).center()));
    gapMenu->actions()[0]->trigger();
    EXPECT_EQ(tracked, QStringList{"streak"});
    EXPECT_EQ(table.makeContextMenu(QPoint(10, 290)), nullptr);
}

TEST_F(CompetitorViewsTest, TabEmptyStatesAndTheirActions) {
    TrackedApp app = addApp(1, "Tally", {"us"});
    CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
    showWindow(tab, {900, 560});
    ASSERT_NE(tab.emptyState(), nullptr);
    EXPECT_EQ(tab.emptyState()->titleLabel()->text(), "No competitors yet.");
    EXPECT_FALSE(tab.header()->scanButton()->isEnabled());
    EXPECT_TRUE(tab.header()->competitorSwitcher()->isHidden());
    tab.emptyState()->actionButton()->click();
    ASSERT_NE(tab.pickerSheet(), nullptr);
    tab.pickerSheet()->reject();
    settle();

    addCompetitor(app, 10, "Streaks");
    ASSERT_NE(tab.emptyState(), nullptr);
    EXPECT_EQ(tab.emptyState()->titleLabel()->text(), "Nothing checked yet.");
    EXPECT_EQ(tab.emptyState()->actionButton()->text(), "Scan in US");
    EXPECT_TRUE(tab.header()->scanButton()->isEnabled());
    EXPECT_EQ(tab.header()->scanButton()->toolTip(), "Check where your competitors rank in United States");

    addList("streak", "us", {10});
    EXPECT_EQ(tab.emptyState(), nullptr);
    EXPECT_TRUE(tab.table()->isVisibleTo(&tab));
    EXPECT_EQ(tab.header()->statusText(), "1 searches they rank for \u00B7 1 you do not");

    // Inspect from the header's menu opens the listing inspector in the tab's market.
    QMenu *more = tab.header()->moreMenu();
    QMenu *inspect = nullptr;
    for (QAction *action : more->actions())
        if (action->menu())
            inspect = action->menu();
    ASSERT_NE(inspect, nullptr);
    inspect->actions().value(0)->trigger();
    ASSERT_NE(tab.listingSheet(), nullptr);
    EXPECT_EQ(tab.listingSheet()->model().activeMarket().code(), "us");
    tab.listingSheet()->accept();
    settle();
}

TEST_F(CompetitorViewsTest, ScreenshotsOfTheTab) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        const QString s = suffix(scheme);
        const TrackedApp app = richApp(scheme == ColorScheme::light ? 1 : 2);
        CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
        showWindow(tab, {1000, 420});
        settle();
        ASSERT_EQ(tab.emptyState(), nullptr);
        ViewTest::saveScreenshot(tab, "competitors-tab-results-" + s);
        tab.model().setShowsOnlyGaps(true);
        tab.model().setSelectedCompetitorID(30);
        tab.header()->showExplanation();
        settle();
        ViewTest::saveScreenshot(tab, "competitors-tab-gaps-narrow-" + s);
        ViewTest::saveScreenshot(*tab.header()->explanation(), "competitors-header-explanation-" + s);
        tab.header()->explanation()->hide();

        TrackedApp fresh = addApp(scheme == ColorScheme::light ? 100 : 101, "Fresh", {"us"});
        CompetitorsTabView empty(tabServices(), fresh.persistentID, std::nullopt);
        showWindow(empty, {800, 480});
        ViewTest::saveScreenshot(empty, "competitors-tab-no-competitors-" + s);
        addCompetitor(fresh, 999, "Streaks");
        settle();
        ASSERT_NE(empty.emptyState(), nullptr);
        ViewTest::saveScreenshot(empty, "competitors-tab-nothing-checked-" + s);
    }
}

TEST_F(CompetitorViewsTest, ScreenshotsOfThePicker) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        const QString s = suffix(scheme);
        const TrackedApp app = richApp(scheme == ColorScheme::light ? 1 : 2);
        AppStoreClient::AppSummary own = listing(app.adamID, "Tally");
        appStore->setSearchResults("habit", {listing(10, "Streaks"), own, listing(40, "Habit Tracker Pro"),
                                             listing(41, "Daily Habits")});
        CompetitorsSheet sheet(tabServices(), app.persistentID, {});
        showWindow(sheet);
        settle();
        ViewTest::saveScreenshot(sheet, "competitors-picker-empty-" + s);
        sheet.queryField()->setText("habit");
        settle();
        ASSERT_EQ(sheet.shown(), CompetitorsSheet::Shown::results);
        ViewTest::saveScreenshot(sheet, "competitors-picker-results-" + s);
        sheet.queryField()->setText("zzzz");
        settle();
        ViewTest::saveScreenshot(sheet, "competitors-picker-nothing-found-" + s);
    }
}

TEST_F(CompetitorViewsTest, ScreenshotsOfTheListingInspector) {
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        const QString s = suffix(scheme);
        TrackedApp app = richApp(scheme == ColorScheme::light ? 1 : 2);
        const CompetitorApp competitor = *app.competitors(context())->begin();
        AppStoreClient::AppSummary full = listing(10, "Streaks: Habit Tracker & Goals");
        full.subtitle = "Build good habits, daily routine";
        full.averageRating = 4.66;
        full.ratingCount = 48213;
        full.version = "9.4.1";
        full.primaryGenreName = "Health & Fitness";
        full.storeURL = QUrl("https://apps.example/app/streaks/id10");
        full.descriptionText = "Streaks is the to-do list that helps you form good habits.\n\n"
                               "Track up to 24 habits a day. Habits can be anything: exercise, reading, "
                               "meditation. Streaks keeps your streak going and your routine steady.\n"
                               "Routine reminders, routine widgets and habit statistics.\nMore lines follow.";
        full.releaseNotes = "Bug fixes and a new routine widget.";
        full.formattedPrice = "$5.99";
        full.contentAdvisoryRating = "4+";
        full.minimumOSVersion = "16.0";
        full.bundleID = "com.streaks.app";
        full.screenshotURLs = {QUrl("http://127.0.0.1:9/shot/1.png"), QUrl("http://127.0.0.1:9/shot/2.png")};
        appStore->setListing(10, full);

        CompetitorListingSheet sheet(tabServices(), competitor, app, *AppStoreClient::Storefronts::storefront("us"));
        sheet.openURL = [](const QUrl &) {};
        showWindow(sheet);
        settle();
        settle();
        ASSERT_EQ(sheet.model().content(), CompetitorListingModel::Content::sections);
        EXPECT_NE(sheet.marketSwitcher(), nullptr);
        ASSERT_NE(sheet.storeLinkButton(), nullptr);
        ViewTest::saveScreenshot(sheet, "competitors-listing-top-" + s);
        // The whole column, for a person to look at.
        QWidget *body = sheet.scrollArea()->widget();
        body->resize(body->width(), body->sizeHint().height());
        ViewTest::saveScreenshot(*body, "competitors-listing-full-" + s);

        appStore->fail(TestSupport::FakeAppStoreSearching::Operation::lookup,
                       AppStoreClient::AppStoreClientError::rateLimited(30));
        CompetitorListingSheet failed(tabServices(), competitor, app, *AppStoreClient::Storefronts::storefront("us"));
        showWindow(failed);
        settle();
        ASSERT_EQ(failed.model().content(), CompetitorListingModel::Content::failed);
        ViewTest::saveScreenshot(failed, "competitors-listing-failed-" + s);
        appStore->clearErrors();
    }
}
