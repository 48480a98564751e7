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
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QTest>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>

using namespace Vemra;
using KeywordMetrics::CompetitorTermRow;

namespace {

// A row for a given term in us, with competitors 10, 20 and 30 in the directory (no icons), 3
// competitors in all and a depth of 200 by default, so an unranked app's label reads "200+".
CompetitorRow makeRow(const QString &term, QHash<qint64, int> positions, std::optional<int> own, bool tracked,
                      int depth = 200) {
    QHash<qint64, TopAppEntry> directory;
    for (qint64 id : {10, 20, 30})
        directory.insert(id, TopAppEntry{id, QStringLiteral("Rival %1").arg(id), "Dev", std::nullopt, std::nullopt});
    return CompetitorRow(CompetitorTermRow{term, "us", QDateTime::currentDateTimeUtc(), positions, own, depth},
                         directory, 3, tracked);
}

// The suffix for screenshot names.
const char *suffix(ColorScheme scheme) {
    return scheme == ColorScheme::light ? "light" : "dark";
}

} // namespace

class CompetitorViewsTest : public CompetitorsTest::CompetitorsFixture {
protected:
    void SetUp() override {
        CompetitorsFixture::SetUp();
        // The scanner uses the fixture's store, scripted App Store and virtual clock; the palette
        // is saved so that TearDown can restore it.
        scanner = std::make_unique<CompetitorScanner>(context(), appStore, clock);
        originalPalette = QApplication::palette();
    }
    void TearDown() override {
        // Every test ends in the light scheme with the starting palette, so a dark pass cannot
        // leak into the next test; the scanner is reset before the fixture is torn down.
        Appearance::shared().setSchemeOverride(ColorScheme::light);
        QApplication::setPalette(originalPalette);
        scanner.reset();
        CompetitorsFixture::TearDown();
    }
    // The scheme, with the application palette the running application gives
    // the system's controls (menus, combo boxes, scroll bars).
    static void setScheme(ColorScheme scheme) {
        // Sets both the scheme override and the application palette, so that the system-drawn
        // controls change too.
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
    }
    // The fixture's services plus the scanner, which the fixture owns; views built with these must
    // not outlive the fixture.
    CompetitorViewServices tabServices() {
        CompetitorViewServices s = services();
        s.scanner = scanner.get();
        return s;
    }
    // One virtual second of timers, then 600 ms of animations and the pending events, so that
    // loads and fades have finished before anything is measured.
    void settle() {
        clock->advance(1);
        Platform::VirtualClock::drainEvents();
        animations->advance(600);
        QCoreApplication::processEvents();
    }
    // An app with three competitors and a few searches they rank for, as a
    // scan of each market stores them: the App Store answers each of the
    // app's searches with 250 results (the narrow one in gb with 64), the
    // competitors and the app at their places in them.
    TrackedApp richApp(qint64 adamID = 1) {
        // The three competitors are added before the app is read again, so that `app` carries
        // their ids.
        TrackedApp app = addApp(adamID, "Tally", {"us", "gb"});
        addCompetitor(app, 10, "Streaks");
        addCompetitor(app, 20, "Habitica: Gamified Tasks");
        addCompetitor(app, 30, "Loop Habit Tracker");
        app = stored(app);
        addKeyword(app, "habit tracker");
        for (const auto &[term, code] : {std::pair{"daily routine", "us"}, std::pair{"streak", "us"},
                                         std::pair{"goal planner", "us"}, std::pair{"pomodoro timer", "gb"}}) {
            // Four researched suggestions, three in us and one in gb, joined to the app before the
            // scan.
            KeywordSuggestion researched(term, code, {"autocomplete"}, std::nullopt, 5, clock->now(), false, false);
            researched.appID = app.persistentID;
            EXPECT_TRUE(StoreTest::insertSaved(context(), researched));
        }
        // Each answer gives (id, place) pairs in a list of 250 results; the app itself ranks 4th
        // for "habit tracker" and "goal planner".
        answer("habit tracker", "us", {{20, 1}, {10, 2}, {adamID, 4}});
        answer("daily routine", "us", {{10, 1}, {30, 2}, {20, 3}});
        answer("streak", "us", {{10, 1}});
        answer("goal planner", "us", {{30, 3}, {adamID, 4}});
        answer("pomodoro timer", "gb", {{20, 2}}, 64);
        for (const char *code : {"us", "gb"})
            TestSupport::runVirtual(*clock, scanner->scan(app.persistentID, *AppStoreClient::Storefronts::storefront(code)));
        return stored(app);
    }

    std::unique_ptr<CompetitorScanner> scanner;
    QPalette originalPalette;
};

TEST_F(CompetitorViewsTest, TableCellsBadgesAndColumns) {
    // "streak": competitor 10 at 3 and the app unranked, untracked, which makes a gap; "habit" is
    // the same case but tracked; "goal" has the app at 2.
    const CompetitorRow gap = makeRow("streak", {{10, 3}}, std::nullopt, false);
    const CompetitorRow trackedGap = makeRow("habit", {{10, 1}, {20, 4}}, std::nullopt, true);
    const CompetitorRow ranked = makeRow("goal", {{30, 9}}, 2, false);
    const CompetitorRow none = makeRow("none", {}, std::nullopt, false);

    EXPECT_EQ(CompetitorTable::badge(gap)->text, "gap");
    EXPECT_TRUE(CompetitorTable::badge(gap)->accent);
    // A tracked row's badge reads "watching", not "gap"; a row where the app ranks has no badge.
    EXPECT_EQ(CompetitorTable::badge(trackedGap)->text, "watching");   // never "gap" on a tracked row
    EXPECT_EQ(CompetitorTable::badge(ranked), std::nullopt);
    // Coverage reads as ranking competitors over all competitors: 1 of 3.
    EXPECT_EQ(CompetitorTable::coverageText(gap), "1/3");
    EXPECT_EQ(CompetitorTable::bestText(none), "\u2014");
    EXPECT_EQ(CompetitorTable::bestText(trackedGap), "#1");
    // With a depth of 200 and the app unranked, the own label is "200+", drawn muted; a real place
    // is drawn in ink.
    EXPECT_EQ(gap.ownLabel, "200+");
    EXPECT_EQ(CompetitorTable::ownColor(gap), PaletteRole::Muted);
    EXPECT_EQ(CompetitorTable::ownColor(ranked), PaletteRole::Ink);
    // Actions show only when both flags are true and the row is untracked.
    EXPECT_FALSE(CompetitorTable::showsActions(true, true, trackedGap));
    EXPECT_FALSE(CompetitorTable::showsActions(true, false, gap));
    EXPECT_TRUE(CompetitorTable::showsActions(true, true, gap));

    CompetitorTableView table;
    // The tester checks the model's contract on every later change and aborts the test on the
    // first breach.
    QAbstractItemModelTester tester(table.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.setRows({gap, trackedGap, ranked});
    // The market column: before the first measurement, and from 900 on.
    EXPECT_TRUE(table.isMarketShown());
    // The market column shows before the first layout, hides below 900 px, and hides again when
    // the table shrinks back to 600.
    for (const auto &[width, shown] : {std::pair{899, false}, {900, true}, {1150, true}, {600, false}}) {
        showWindow(table, {width, 300});
        EXPECT_EQ(table.isMarketShown(), shown) << width;
    }

    // A header click writes the sort order; the rows stay as given.
    QList<CompetitorSortOrder> written;
    // Each header click sends the new sort order out through this signal.
    QObject::connect(&table, &CompetitorTableView::sortOrderWritten,
                     [&written](const CompetitorSortOrder &order) { written << order; });
    QHeaderView *header = table.horizontalHeader();
    // A click inside the "their best" section of the header.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(CompetitorTable::theirBest) + 10, header->height() / 2));
    ASSERT_FALSE(written.isEmpty());
    EXPECT_EQ(written.last().value(0).column, CompetitorSortKey::Column::bestPosition);
    // The view only reports the order; `streak` is still first, because the rows are not sorted
    // here.
    EXPECT_EQ(table.tableModel()->rows().value(0).term, "streak");

    // The context menu acts on untracked rows only, and there is none over empty space.
    QStringList tracked, researched;
    // The menu's two actions call these hooks.
    table.track = [&tracked](const CompetitorRow &row) { tracked << row.term; };
    table.research = [&researched](const CompetitorRow &row) { researched << row.term; };
    // Row 1 holds the tracked gap: its menu still has two actions, but neither calls a hook.
    const QPoint trackedPoint = table.visualRect(table.model()->index(1, 0)).center();
    std::unique_ptr<QMenu> menu(table.makeContextMenu(trackedPoint));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 2);
    menu->actions()[0]->trigger();
    menu->actions()[1]->trigger();
    EXPECT_TRUE(tracked.isEmpty());
    EXPECT_TRUE(researched.isEmpty());
    // On the untracked gap row, the first action tracks "streak".
    std::unique_ptr<QMenu> gapMenu(table.makeContextMenu(table.visualRect(table.model()->index(0, 0)).center()));
    gapMenu->actions()[0]->trigger();
    EXPECT_EQ(tracked, QStringList{"streak"});
    // At y 290 there is no row, only empty space below the three rows, so no menu is built.
    EXPECT_EQ(table.makeContextMenu(QPoint(10, 290)), nullptr);
}

TEST_F(CompetitorViewsTest, TabEmptyStatesAndTheirActions) {
    TrackedApp app = addApp(1, "Tally", {"us"});
    // With no competitors the tab shows the first empty state, the scan button is off and the
    // competitor filter is hidden.
    CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
    showWindow(tab, {900, 560});
    ASSERT_NE(tab.emptyState(), nullptr);
    EXPECT_EQ(tab.emptyState()->titleLabel()->text(), "No competitors yet.");
    EXPECT_FALSE(tab.header()->scanButton()->isEnabled());
    EXPECT_TRUE(tab.header()->competitorSwitcher()->isHidden());
    // The empty state's button opens the picker; rejecting it closes it again.
    tab.emptyState()->actionButton()->click();
    ASSERT_NE(tab.pickerSheet(), nullptr);
    tab.pickerSheet()->reject();
    settle();

    addCompetitor(app, 10, "Streaks");
    // The tab learns of the new competitor only when the saves are handed to it; with no term rows
    // it asks for a scan in its market.
    applySaves();
    ASSERT_NE(tab.emptyState(), nullptr);
    EXPECT_EQ(tab.emptyState()->titleLabel()->text(), "Nothing checked yet.");
    EXPECT_EQ(tab.emptyState()->actionButton()->text(), "Scan in US");
    EXPECT_TRUE(tab.header()->scanButton()->isEnabled());
    EXPECT_EQ(tab.header()->scanButton()->toolTip(), "Check where your competitors rank in United States");

    // One stored list where competitor 10 ranks and the app does not: the table replaces the empty
    // state and the status counts one search and one gap.
    addList("streak", "us", {10});
    applySaves();
    EXPECT_EQ(tab.emptyState(), nullptr);
    EXPECT_TRUE(tab.table()->isVisibleTo(&tab));
    EXPECT_EQ(tab.header()->statusText(), "1 search they rank for \u00B7 1 you do not");

    // Inspect from the header's menu opens the listing inspector in the tab's market.
    QMenu *more = tab.header()->moreMenu();
    // The "more" menu entry that has a submenu is the inspect menu; its first entry is the first
    // competitor.
    QMenu *inspect = nullptr;
    for (QAction *action : more->actions())
        if (action->menu())
            inspect = action->menu();
    ASSERT_NE(inspect, nullptr);
    inspect->actions().value(0)->trigger();
    ASSERT_NE(tab.listingSheet(), nullptr);
    // The inspector opens in the tab's market, us.
    EXPECT_EQ(tab.listingSheet()->model().activeMarket().code(), "us");
    tab.listingSheet()->accept();
    settle();
}

TEST_F(CompetitorViewsTest, ScreenshotsOfTheTab) {
    const TrackedApp app = richApp();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        const QString s = suffix(scheme);
        CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
        showWindow(tab, {1000, 420});
        settle();
        ASSERT_EQ(tab.emptyState(), nullptr);
        ViewTest::saveScreenshot(tab, "competitors-tab-results-" + s);
        // Only gaps, filtered to competitor 30, with the header's explanation shown, for the
        // narrow screenshot.
        tab.model().setShowsOnlyGaps(true);
        tab.model().setSelectedCompetitorID(30);
        tab.header()->showExplanation();
        settle();
        ViewTest::saveScreenshot(tab, "competitors-tab-gaps-narrow-" + s);
        // The explanation is a popover, saved as its own screenshot.
        EXPECT_TRUE(tab.header()->explanation()->inherits("Vemra::Popover"));
        ViewTest::saveScreenshot(*tab.header()->explanation(), "competitors-header-explanation-" + s);
        tab.header()->explanation()->hide();

        // Ids 100 and 101 give each scheme's pass a separate app in the same store.
        TrackedApp fresh = addApp(scheme == ColorScheme::light ? 100 : 101, "Fresh", {"us"});
        CompetitorsTabView empty(tabServices(), fresh.persistentID, std::nullopt);
        showWindow(empty, {800, 480});
        ViewTest::saveScreenshot(empty, "competitors-tab-no-competitors-" + s);
        // After a competitor is added, a settle turns "no competitors" into "nothing checked".
        addCompetitor(fresh, 999, "Streaks");
        settle();
        ASSERT_NE(empty.emptyState(), nullptr);
        ViewTest::saveScreenshot(empty, "competitors-tab-nothing-checked-" + s);
    }
}

TEST_F(CompetitorViewsTest, ScreenshotsOfThePicker) {
    const TrackedApp app = richApp();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        const QString s = suffix(scheme);
        AppStoreClient::AppSummary own = listing(app.adamID, "Tally");
        // The search results include the app's own listing next to the others.
        appStore->setSearchResults("habit", {listing(10, "Streaks"), own, listing(40, "Habit Tracker Pro"),
                                             listing(41, "Daily Habits")});
        CompetitorsSheet sheet(tabServices(), app.persistentID, {});
        showWindow(sheet);
        settle();
        ViewTest::saveScreenshot(sheet, "competitors-picker-empty-" + s);
        sheet.queryField()->setText("habit");
        settle();
        // After a settle, typing "habit" moves the sheet to its results view.
        ASSERT_EQ(sheet.shown(), CompetitorsSheet::Shown::results);
        const auto *list = sheet.findChild<QAbstractScrollArea *>("competitorsSheet.list");
        ASSERT_NE(list, nullptr);
        EXPECT_FALSE(list->verticalScrollBar()->isVisible());   // four hits fit: nothing to scroll
        ViewTest::saveScreenshot(sheet, "competitors-picker-results-" + s);
        // "zzzz" has no scripted results, so the sheet shows its nothing-found state.
        sheet.queryField()->setText("zzzz");
        settle();
        ViewTest::saveScreenshot(sheet, "competitors-picker-nothing-found-" + s);
    }
}

TEST_F(CompetitorViewsTest, ScreenshotsOfTheListingInspector) {
    const TrackedApp app = richApp();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        const QString s = suffix(scheme);
        // The first stored competitor, Streaks (id 10), whose listing is scripted below.
        const CompetitorApp competitor = *app.competitors(context())->begin();
        AppStoreClient::AppSummary full = listing(10, "Streaks: Habit Tracker & Goals");
        full.subtitle = "Good habits, daily routine";   // the App Store allows 30 characters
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
        // Opening links does nothing here, so clicking the store link cannot leave the test.
        sheet.openURL = [](const QUrl &) {};
        showWindow(sheet);
        // Two settles: the first delivers the lookup and the second the work that follows it.
        settle();
        settle();
        ASSERT_EQ(sheet.model().content(), CompetitorListingModel::Content::sections);
        EXPECT_NE(sheet.marketSwitcher(), nullptr);
        ASSERT_NE(sheet.storeLinkButton(), nullptr);
        EXPECT_TRUE(sheet.scrollArea()->verticalScrollBar()->isVisible());   // the sections go on below
        // Beside the market switcher, the store link and Done, a name this long gives way in the header.
        const QStringList mayCut{full.name};
        ViewTest::saveScreenshot(sheet, "competitors-listing-top-" + s, mayCut);
        // The whole column, for a person to look at.
        QWidget *body = sheet.scrollArea()->widget();
        // The body is grown to its full preferred height, so that its screenshot shows every
        // section.
        body->resize(body->width(), body->sizeHint().height());
        ViewTest::saveScreenshot(*body, "competitors-listing-full-" + s);

        // The next sheet's lookup is rate-limited and shows the error card.
        appStore->fail(TestSupport::FakeAppStoreSearching::Operation::lookup,
                       AppStoreClient::AppStoreClientError::rateLimited(30));
        CompetitorListingSheet failed(tabServices(), competitor, app, *AppStoreClient::Storefronts::storefront("us"));
        showWindow(failed);
        settle();
        ASSERT_EQ(failed.model().content(), CompetitorListingModel::Content::failed);
        EXPECT_FALSE(failed.scrollArea()->verticalScrollBar()->isVisible());   // the error card fits
        ViewTest::saveScreenshot(failed, "competitors-listing-failed-" + s, mayCut);
        // Errors are cleared so the next scheme's pass loads normally.
        appStore->clearErrors();
    }
}

// What the user does in an open sheet and fails to store is said in that
// sheet (the main window's banner is behind it), and the sheet keeps it.
TEST_F(CompetitorViewsTest, AFailedSaveIsShownInTheOpenSheet) {
    TrackedApp app = addApp(1, "Tally", {"us"});
    addCompetitor(app, 10, "Streaks");
    app = stored(app);
    addList("habit tracker", "us", {10, 4});   // a gap: the competitor ranks, the app does not

    // The picker: the choice stays, the sheet stays, the footer says what failed.
    CompetitorsSheet picker(tabServices(), app.persistentID, {});
    showWindow(picker);
    // Removing the only competitor is the unsaved choice that the failed save must keep.
    picker.model().remove(10);
    {
        // Holding the write lock makes the save click fail while the sheet stays open.
        StoreTest::WriteLockHolder lock(context(), storePath());
        picker.saveButton()->click();
    }
    settle();
    EXPECT_TRUE(picker.isVisible());
    auto *saveError = picker.findChild<QWidget *>("competitorsSheet.saveError");
    ASSERT_NE(saveError, nullptr);
    EXPECT_TRUE(saveError->isVisible());
    // The picks stay empty, as chosen, while the store still holds [10].
    EXPECT_TRUE(picker.model().picked().isEmpty());
    EXPECT_EQ(stored(app).competitorIDs, QList<qint64>{10});
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        ViewTest::saveScreenshot(picker, QStringLiteral("competitors-picker-save-failed-") + suffix(scheme));
    }
    setScheme(ColorScheme::light);
    // Once the lock is gone, saving succeeds, the dialog is accepted and the footer error hides.
    picker.model().add(listing(10, "Streaks"));
    picker.saveButton()->click();   // the store free again: saved, closed
    EXPECT_EQ(picker.result(), QDialog::Accepted);
    EXPECT_FALSE(saveError->isVisible());

    // The listing inspector: track, research and the gaps each say so under its header.
    struct Action {
        const char *name;
        std::function<QAbstractButton *(CompetitorListingSheet &)> button;
    };
    // Finds the row named "search.habit tracker" and a button by name inside it, or null when the
    // row is missing.
    const auto inRow = [](const char *button) {
        return [button](CompetitorListingSheet &sheet) {
            QWidget *row = sheet.findChild<QWidget *>("search.habit tracker");
            return row ? row->findChild<QAbstractButton *>(button) : nullptr;
        };
    };
    const Action actions[] = {
        {"track", inRow("track")},
        {"research", inRow("research")},
        {"gaps", [](CompetitorListingSheet &sheet) { return sheet.findChild<QAbstractButton *>("listing.addGaps"); }},
    };
    // Each action gets a fresh sheet, so one action's banner cannot carry over to the next.
    for (const Action &action : actions) {
        SCOPED_TRACE(action.name);
        CompetitorListingSheet sheet(tabServices(), *app.competitors(context())->begin(), app,
                                     *AppStoreClient::Storefronts::storefront("us"));
        showWindow(sheet);
        settle();
        QAbstractButton *button = action.button(sheet);
        ASSERT_NE(button, nullptr);
        {
            StoreTest::WriteLockHolder lock(context(), storePath());
            // The click happens while writes are refused, so its save fails.
            button->click();
        }
        settle();
        auto *banner = sheet.findChild<ErrorBanner *>("listing.actionError");
        ASSERT_NE(banner, nullptr);
        EXPECT_TRUE(banner->isVisible());
        EXPECT_FALSE(banner->message().isEmpty());
        // A failed action stores neither a keyword nor a suggestion.
        EXPECT_TRUE(app.keywords(context())->empty());
        EXPECT_TRUE(app.suggestions(context())->empty());
        if (QLatin1String(action.name) == QLatin1String("track")) {
            for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
                setScheme(scheme);
                ViewTest::saveScreenshot(sheet, QStringLiteral("competitors-listing-save-failed-") + suffix(scheme));
            }
            setScheme(ColorScheme::light);
        }
        // Dismissing the banner hides it.
        banner->dismissButton()->click();
        EXPECT_FALSE(banner->isVisible());
    }
}

// The listing inspector reads what a save names: a save of nothing it shows
// leaves it, header and all, as it was. A read that fails keeps what it shows
// and says so in the sheet, and the next save reads everything again.
TEST_F(CompetitorViewsTest, TheListingInspectorReadsWhatASaveNamesAndSaysWhenItCannot) {
    TrackedApp app = addApp(1, "Tally", {"us"});
    TrackedApp other = addApp(2, "Focus", {"us"});
    addCompetitor(app, 10, "Streaks");
    addCompetitor(other, 11, "Loop");
    app = stored(app);
    other = stored(other);
    addList("habit tracker", "us", {10, 4});
    CompetitorListingSheet sheet(tabServices(), *app.competitors(context())->begin(), app,
                                 *AppStoreClient::Storefronts::storefront("us"));
    showWindow(sheet);
    settle();
    QPointer<QWidget> name = sheet.findChild<QWidget *>("listing.name");
    ASSERT_TRUE(name);
    auto *readError = sheet.findChild<QWidget *>("listing.readError");
    ASSERT_NE(readError, nullptr);
    const auto rename = [&](TrackedApp &row, const QString &to) {
        row.name = to;
        ASSERT_TRUE(StoreTest::updateSaved(context(), row));
    };

    // These saves touch only another app and its competitor, none of which the sheet shows.
    rename(other, "Focus Pro");   // another app, and its competitor
    CompetitorApp loop = *other.competitors(context())->begin();
    loop.name = "Loop Pro";
    ASSERT_TRUE(StoreTest::updateSaved(context(), loop));
    // Reads are refused while this object exists; it sits in an optional so it can be reset and
    // put back with a table name.
    std::optional<StoreTest::RefusedReads> refused(std::in_place, context());
    applySaves();
    // The sheet read nothing for these saves: no error, and the same name widget, not a rebuilt
    // one.
    EXPECT_EQ(name, sheet.findChild<QWidget *>("listing.name"));   // not built again
    EXPECT_TRUE(readError->isHidden());
    EXPECT_FALSE(runner->lastErrorMessage());

    refused.reset();
    rename(app, "Tally Pro");
    // Now reads of the tracked-app table fail just as a save names the shown app.
    refused.emplace(context(), "ZTRACKEDAPP");
    applySaves();
    // The sheet keeps the old name and shows its read error; the runner gets the message too.
    EXPECT_EQ(sheet.model().app().name, "Tally");
    EXPECT_FALSE(readError->isHidden());
    EXPECT_TRUE(runner->lastErrorMessage());

    refused.reset();
    rename(other, "Focus");   // nothing shown, but the save after a failure reads everything
    applySaves();
    // After the failure, a save of something unshown makes a full read, which picks up "Tally Pro"
    // and hides the error.
    EXPECT_EQ(sheet.model().app().name, "Tally Pro");
    EXPECT_TRUE(readError->isHidden());
}

TEST_F(CompetitorViewsTest, TheMoreMenuIsBuiltOnceAndStaysOpenThroughSaves) {
    TrackedApp app = addApp(1, "Tally", {"us"});
    addCompetitor(app, 10, "Streaks");
    CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
    showWindow(tab, {900, 420});
    QMenu *more = tab.header()->moreMenu();
    // Counts the submenus now, so rebuilt ones would show up as extra children.
    const qsizetype menus = more->findChildren<QMenu *>().size();
    const QList<QAction *> actions = more->actions();
    QMenu *inspect = nullptr;
    for (QAction *action : actions)
        if (action->menu())
            inspect = action->menu();
    ASSERT_NE(inspect, nullptr);
    const QList<QAction *> entries = inspect->actions();
    ASSERT_EQ(entries.size(), 1);

    // The menu is opened under its button and stays open through the saves below.
    more->popup(tab.header()->moreButton()->mapToGlobal(QPoint(0, tab.header()->moreButton()->height())));
    // Twenty term rows, each with its own save.
    for (int i = 0; i < 20; ++i)
        addList(QStringLiteral("search %1").arg(i), "us", {10});   // a scan saving twenty times
    applySaves();
    // After the saves, the open menu is the same object with the same actions and the same submenu
    // entries, none of them rebuilt.
    EXPECT_EQ(more->findChildren<QMenu *>().size(), menus);
    EXPECT_TRUE(more->isVisible());
    EXPECT_EQ(more->actions(), actions);
    EXPECT_EQ(inspect->actions(), entries);

    // A competitor added meanwhile joins the open submenu; the first keeps its entry.
    addCompetitor(app, 20, "Loop");
    // The new competitor is added to the open submenu as a second entry, and the first entry stays
    // the same object.
    applySaves();
    ASSERT_EQ(inspect->actions().size(), 2);
    EXPECT_EQ(inspect->actions()[0], entries[0]);
    EXPECT_EQ(inspect->actions()[1]->text(), "Loop");
    more->hide();
}

// A scan's saves while the tab is on screen change its table in place: no
// reset, the selection stays on its row and the scroll position stays.
TEST_F(CompetitorViewsTest, ScanSavesChangeTheTableInPlaceKeepingSelectionAndScroll) {
    TrackedApp app = addApp(1, "Tally", {"us"});
    addCompetitor(app, 10, "Streaks");
    addCompetitor(app, 20, "Loop");
    // Terms "search 00" to "search 39", padded to two digits so that text order matches number
    // order; competitors 10 and 20 rank for each, and the app does not.
    for (int i = 0; i < 40; ++i)
        addList(QStringLiteral("search %1").arg(i, 2, 10, QLatin1Char('0')), "us", {10, 5, 20});
    CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
    // Sorting by term puts the selected "search 30" near the bottom, where scrolling reaches it.
    tab.model().setSortOrder({{CompetitorSortKey::Column::term, true}});
    showWindow(tab, {1000, 420});
    CompetitorTableView *table = tab.table();
    // A row's id is its storefront code and term, joined by "|".
    const QString picked = "us|search 30";
    tab.model().setSelection(picked);
    QScrollBar *scroll = table->verticalScrollBar();
    // The table is scrolled to its end; the test later checks that the saves do not move it.
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);
    ASSERT_EQ(table->selectedID(), picked);
    // Spies tell a reset apart from changes made row by row.
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);

    addList("search 30", "us", {20, 10, 1});   // the selected search, checked again: now ranked
    addList("search 00", "us", {5});           // no competitor there any more
    addList("a new search", "us", {10});       // comes in at the top
    applySaves();

    // One insert for the new search and one change for "search 30", with no reset; "search 00"
    // leaves, so the count stays at 40.
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(changed.count(), 1);
    const int at = table->tableModel()->indexOf(picked).value_or(-1);
    ASSERT_GE(at, 0);
    // Id 1, the app, ranks third in the new answer for "search 30".
    EXPECT_EQ(table->tableModel()->rows()[at].ownPosition, 3);
    EXPECT_EQ(table->selectedID(), picked);
    EXPECT_EQ(tab.model().selection(), picked);
    // Selection and scroll position both survive the saves.
    EXPECT_EQ(scroll->value(), scrolled);
    EXPECT_EQ(table->tableModel()->rows().size(), 40);
}

// Stored text with "&" shows as itself in menus and on buttons and grabs no
// Alt shortcut; a competitor stored twice is offered once.
TEST_F(CompetitorViewsTest, NamesShowAsStoredAndOnce) {
    // What Qt shows of a text with shortcut markers.
    const auto shown = [](QString text) {
        // Mirrors how Qt shows a text: "&&" shows as "&" and a single "&" marks a shortcut and
        // vanishes; "Tom & Jerry" unescaped would show as "Tom  Jerry".
        text.replace("&&", QString(QChar(0xE000)));
        text.remove('&');
        return text.replace(QChar(0xE000), '&');
    };
    TrackedApp app = addApp(1, "Tally", {"us"});
    addCompetitor(app, 10, "Tom & Jerry");
    addCompetitor(app, 10, "Tom & Jerry", false);   // the same competitor stored twice
    CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
    showWindow(tab, {900, 420});

    QStringList items;
    QMenu *inspect = nullptr;
    // Collects what each non-separator entry shows and remembers the entry with a submenu.
    for (QAction *action : tab.header()->moreMenu()->actions()) {
        if (!action->isSeparator())
            items << shown(action->text());
        if (action->menu())
            inspect = action->menu();
    }
    EXPECT_EQ(items, (QStringList{"Competitors & category\u2026", "Inspect competitor listing",
                                  "Only searches you miss", "Where this comes from\u2026"}));
    ASSERT_NE(inspect, nullptr);
    // The competitor stored twice is offered once, with its name shown as stored.
    ASSERT_EQ(inspect->actions().size(), 1);
    EXPECT_EQ(shown(inspect->actions()[0]->text()), "Tom & Jerry");

    // The competitor filter offers the competitor once, its name as stored.
    const QList<QAction *> filter = tab.header()->competitorSwitcher()->menu()->actions();
    ASSERT_EQ(filter.size(), 3);   // all, the divider, the competitor once
    EXPECT_EQ(shown(filter[2]->text()), "Tom & Jerry");
    // Picking the competitor sets the filter's label to its name, and the "&" in it makes no
    // shortcut.
    filter[2]->trigger();
    EXPECT_EQ(shown(tab.header()->competitorSwitcher()->text()), "Tom & Jerry");
    EXPECT_TRUE(tab.header()->competitorSwitcher()->shortcut().isEmpty());

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        for (QMenu *menu : {tab.header()->moreMenu(), inspect}) {
            // Each menu is opened, painted and saved in both schemes, then hidden.
            menu->popup(tab.mapToGlobal(QPoint(0, 0)));
            QCoreApplication::processEvents();
            ViewTest::saveScreenshot(*menu, QStringLiteral("competitors-header-%1-%2")
                                                .arg(menu == inspect ? "inspect-menu" : "more-menu", suffix(scheme)));
            menu->hide();
        }
    }
}

// The competitor filter is drawn like the header's other menu buttons: the
// choice with a chevron, and a menu with a check on the choice.
TEST_F(CompetitorViewsTest, TheCompetitorFilterIsAMenuButtonLikeTheHeaders) {
    const TrackedApp app = richApp();
    CompetitorsTabView tab(tabServices(), app.persistentID, std::nullopt);
    showWindow(tab, {1000, 420});
    settle();
    auto *filter = tab.header()->findChild<QToolButton *>("competitorsHeader.switcher");
    ASSERT_TRUE(filter);
    // The filter is a `MenuButton`, starting on "All competitors" with its tooltip.
    EXPECT_TRUE(filter->inherits("Vemra::MenuButton"));
    EXPECT_EQ(filter->text(), "All competitors");
    EXPECT_EQ(filter->toolTip(), "Filter searches by a specific competitor");
    ASSERT_TRUE(filter->menu());
    // Lists the menu's entries: "-" for a separator, and " *" after the checked entry.
    const auto entries = [filter] {
        QStringList shown;
        for (QAction *action : filter->menu()->actions())
            shown << (action->isSeparator() ? QStringLiteral("-")
                                            : action->text() + (action->isChecked() ? QStringLiteral(" *") : QString()));
        return shown;
    };
    const QStringList all = entries();
    // Five entries: all competitors, a separator and the three competitors.
    ASSERT_EQ(all.size(), 5);
    EXPECT_EQ(all[0], "All competitors *");
    EXPECT_EQ(all[1], "-");
    EXPECT_TRUE(all.contains("Loop Habit Tracker")) << all.join(" | ").toStdString();

    for (QAction *action : filter->menu()->actions())
        if (action->text() == "Loop Habit Tracker")
            action->trigger();
    settle();
    // Picking Loop Habit Tracker sets the selected competitor to 30 and moves both the label and
    // the check to it.
    EXPECT_EQ(tab.model().selectedCompetitorID(), 30);
    EXPECT_EQ(filter->text(), "Loop Habit Tracker");
    EXPECT_TRUE(entries().contains("Loop Habit Tracker *"));
    EXPECT_TRUE(entries().contains("All competitors"));
    // The filter sits on the line of the header's other buttons.
    EXPECT_EQ(filter->geometry().center().y(), tab.header()->moreButton()->geometry().center().y());
}

// A save that hands the table its rows again keeps the hovered row's actions
// where the pointer is, without fading them in anew.
TEST_F(CompetitorViewsTest, HoverActionsSurviveNewRows) {
    const CompetitorRow streak = makeRow("streak", {{10, 3}}, std::nullopt, false);
    const CompetitorRow goal = makeRow("goal", {{30, 9}}, std::nullopt, false);
    CompetitorTableView table;
    table.setRows({streak, goal});
    showWindow(table, {900, 300});
    // The pointer rests over the keyword cell of row 0.
    QTest::mouseMove(table.viewport(), table.visualRect(table.model()->index(0, CompetitorTable::keyword)).center());
    // After 400 ms the row's fade-in has finished.
    animations->advance(400);
    ASSERT_EQ(table.hoveredRow(), 0);
    ASSERT_EQ(table.actionOpacity(0), 1.0);

    // The same rows again keep the hover and the full opacity, with no new fade.
    table.setRows({streak, goal});
    EXPECT_EQ(table.hoveredRow(), 0);
    EXPECT_EQ(table.actionOpacity(0), 1.0);
    // In a new order the actions belong to the row now under the pointer.
    table.setRows({goal, streak});
    // Row 0 is now `goal`; once its fade ends it shows fully, while `streak`, now row 1, shows
    // nothing.
    EXPECT_EQ(table.hoveredRow(), 0);
    animations->advance(400);
    EXPECT_EQ(table.actionOpacity(0), 1.0);
    EXPECT_EQ(table.actionOpacity(1), 0.0);
}

TEST_F(CompetitorViewsTest, LongTokensNeverWidenTheListingInspector) {
    TrackedApp app = addApp(1, "Tally", {"us", "gb"});
    addCompetitor(app, 10, "Streaks");
    app = stored(app);
    // Each long value is one unbroken token that a line could only break by cutting it.
    const QString longTerm = "habit" + QString(70, 'x');
    addList(longTerm, "us", {10, 3});
    AppStoreClient::AppSummary full = listing(10, "Streaks" + QString(60, 'W'));
    full.developer = "Developer" + QString(80, 'D');
    full.subtitle = "Sub" + QString(50, 's');
    full.version = "1." + QString(60, '9');
    full.primaryGenreName = "Health" + QString(40, 'H');
    full.storeURL = QUrl("https://apps.example/app/streaks/id10");
    full.descriptionText = QString(300, 'y') + "\nrepeated" + QString(60, 'r') + " repeated" + QString(60, 'r');
    full.releaseNotes = QString(90, '=');
    full.bundleID = "com." + QString(100, 'b') + ".app";
    appStore->setListing(10, full);

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        setScheme(scheme);
        CompetitorListingSheet sheet(tabServices(), *app.competitors(context())->begin(), app,
                                     *AppStoreClient::Storefronts::storefront("us"));
        sheet.openURL = [](const QUrl &) {};
        showWindow(sheet);
        settle();
        settle();
        ASSERT_EQ(sheet.model().content(), CompetitorListingModel::Content::sections);
        // The sheet keeps its fixed size, and the scrolling body is never wider than its viewport.
        EXPECT_EQ(sheet.size(), QSize(CompetitorListingSheet::sheetWidth, CompetitorListingSheet::sheetHeight));
        QWidget *viewport = sheet.scrollArea()->viewport();
        QWidget *body = sheet.scrollArea()->widget();
        EXPECT_LE(body->width(), viewport->width());

        // Every control and counter lies within the sheet (within the scrolling column for its cards).
        QList<QWidget *> reachable;
        // Every button and the five counters must lie inside the visible area.
        for (QAbstractButton *button : sheet.findChildren<QAbstractButton *>())
            reachable << button;
        for (const char *name : {"listing.titleCounter", "listing.subtitleCounter", "listing.draftCounter",
                                 "listing.descriptionCounter", "listing.subtitleBudget"})
            reachable << sheet.findChild<QWidget *>(name);
        for (QWidget *widget : reachable) {
            ASSERT_NE(widget, nullptr);
            // Hidden widgets are skipped, since they take no space.
            if (!widget->isVisibleTo(&sheet))
                continue;
            // Widgets in the scrolling body are measured against the viewport and all others
            // against the sheet.
            const bool scrolled = body->isAncestorOf(widget);
            QWidget *frame = scrolled ? viewport : static_cast<QWidget *>(&sheet);
            const QRect place(widget->mapTo(frame, QPoint(0, 0)), widget->size());
            EXPECT_GE(place.left(), 0) << widget->objectName().toStdString();
            EXPECT_LE(place.right(), frame->width() - 1) << widget->objectName().toStdString();
        }
        // The one-line texts that carry a long token give way; they are the point of the picture.
        QStringList mayCut;
        // Elided labels that contain one of the long tokens may be cut in the screenshots.
        for (const ElidedLabel *label : sheet.findChildren<ElidedLabel *>())
            for (const QString &token : QStringList{full.name, full.developer, *full.version, longTerm})
                if (label->text().contains(token))
                    mayCut << label->text();
        ViewTest::saveScreenshot(sheet, QStringLiteral("competitors-listing-long-tokens-top-") + suffix(scheme), mayCut);
        // The body takes its height for its width when it gives one, and its size hint otherwise.
        body->resize(body->width(), body->heightForWidth(body->width()) > 0 ? body->heightForWidth(body->width())
                                                                              : body->sizeHint().height());
        ViewTest::saveScreenshot(*body, QStringLiteral("competitors-listing-long-tokens-full-") + suffix(scheme),
                                 mayCut);
    }
}
