// The competitors tab's rows, filters, content and actions against an
// on-disk store, the real competitor scanner and a scripted App Store.
#include "Vemra/Views/Competitors/CompetitorsTabModel.h"

#include "CompetitorsFixture.h"

#include "Vemra/Discovery/CompetitorScanner.h"

using namespace Vemra;
using Operation = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// Rows are compared by id alone, market code and term joined by "|" as in "us|photo editor". One
// QStringList then shows both membership and order.
QStringList ids(const QList<CompetitorRow> &rows) {
    QStringList out;
    for (const CompetitorRow &row : rows)
        out << row.id;
    return out;
}

} // namespace

// Adds a real CompetitorScanner to the fixture's store, scripted App Store, clock and analytics,
// plus one tracked app with id 1 in the us and gb markets.
class CompetitorsTabModelTest : public CompetitorsTest::CompetitorsFixture {
protected:
    void SetUp() override {
        CompetitorsFixture::SetUp();
        // Built after the base SetUp because it needs context(), appStore and clock from it.
        scanner = std::make_unique<CompetitorScanner>(context(), appStore, clock);
        scanner->setAnalytics(&analytics.service());
        // The scanner's first checks of new keywords go through the fixture's runner, so ranking
        // calls show up in appStore's call counts.
        scanner->setFirstCheck(KeywordTracker::checksBy(*runner));
        // Id 1 is the app itself, so a list containing 1 means the app ranks there and the row is
        // not a gap.
        app = addApp(1, "Mine", {"us", "gb"});
    }
    void TearDown() override {
        // The scanner goes first so it never outlives the store, clock and App Store it was built
        // on.
        scanner.reset();
        CompetitorsFixture::TearDown();
    }
    // The fixture's services with this test's scanner, so scans started by the tab model run on
    // the scanner the tests inspect.
    CompetitorViewServices tabServices() {
        CompetitorViewServices s = services();
        s.scanner = scanner.get();
        return s;
    }
    void settle() {
        // Moves the virtual clock one step and runs queued events, letting pending checks and scan
        // steps finish before the next expectation.
        clock->advance(1);
        Platform::VirtualClock::drainEvents();
    }

    std::unique_ptr<CompetitorScanner> scanner;
    TrackedApp app;
};

TEST_F(CompetitorsTabModelTest, RowsOfTheChosenMarketOrAllAndTheContentTheyLeadTo) {
    addList("photo editor", "us", {10, 20, 1});
    addList("collage", "gb", {20});
    addList("filters", "de", {10});   // not a market of the app
    // No market code means every market of the app. The "de" list stays out because de is not
    // among the app's markets.
    CompetitorsTabModel model(tabServices(), app.persistentID, std::nullopt);
    // Lists exist, but no competitors yet.
    EXPECT_EQ(model.content(), CompetitorsContent::noCompetitors);

    addCompetitor(app, 10, "Ten");
    // Same id 10 twice: it counts once (competitorCount 1), and the name comes from the first row
    // ("Ten").
    addCompetitor(app, 10, "Ten again", false);   // the same id: the first row is the directory's
    // The model sees store changes only after the saves are applied.
    applySaves();
    EXPECT_EQ(model.content(), CompetitorsContent::table);
    EXPECT_EQ(ids(model.allRows()), QStringList{"us|photo editor"});
    // "Ten #1": competitor 10 is the first entry of the "photo editor" list.
    EXPECT_EQ(model.allRows()[0].rankedBy, "Ten #1");
    EXPECT_EQ(model.allRows()[0].competitorCount, 1);

    addCompetitor(app, 20, "Twenty");
    addKeyword(app, "collage", "gb");
    applySaves();
    EXPECT_EQ(ids(model.filtered().shown), (QStringList{"us|photo editor", "gb|collage"}));
    EXPECT_TRUE(model.allRows()[1].isTracked);
    // The app tracks "collage" in gb but does not rank in that list, so the row is both tracked
    // and a gap.
    EXPECT_TRUE(model.allRows()[1].isGap);   // a tracked search can still be a gap

    model.setMarketCode(QString("gb"));
    EXPECT_EQ(ids(model.allRows()), QStringList{"gb|collage"});
    // "fr" has no lists, so the content says nothing was checked. The storefront still follows the
    // chosen code.
    model.setMarketCode(QString("fr"));
    EXPECT_EQ(model.content(), CompetitorsContent::nothingChecked);
    EXPECT_EQ(model.storefront().code(), "fr");
}

TEST_F(CompetitorsTabModelTest, FiltersCountsAndTheirEmptyStates) {
    addCompetitor(app, 10, "Ten");
    addCompetitor(app, 20, "Twenty");
    addCompetitor(app, 30, "Thirty");
    addList("a", "us", {10, 1});   // you rank
    addList("b", "us", {20});      // gap
    addList("c", "us", {10, 20});  // gap
    CompetitorsTabModel model(tabServices(), app.persistentID, std::nullopt);
    EXPECT_EQ(ids(model.filtered().shown), (QStringList{"us|c", "us|a", "us|b"}));

    // "a" drops out because the app (id 1) ranks there.
    model.setShowsOnlyGaps(true);
    EXPECT_EQ(ids(model.filtered().shown), (QStringList{"us|c", "us|b"}));
    // The header counts follow the competitor filter, not the gap filter.
    model.setSelectedCompetitorID(10);
    // With competitor 10, "a" and "c" count even though the gap filter hides "a". Of those two
    // only "c" is a gap.
    EXPECT_EQ(model.filtered().rowCount, 2);
    EXPECT_EQ(model.filtered().gapCount, 1);
    EXPECT_EQ(model.headerState().statusText, "2 searches Ten ranks for \u00B7 1 you do not");

    // Competitor 30 ranks in no list.
    model.setSelectedCompetitorID(30);
    EXPECT_EQ(model.content(), CompetitorsContent::competitorHasNoSearches);
    // Competitor 20 ranks only in the gaps "b" and "c", so the table still shows with the gap
    // filter on.
    model.setSelectedCompetitorID(20);
    model.setShowsOnlyGaps(true);
    EXPECT_EQ(model.content(), CompetitorsContent::table);
}

TEST_F(CompetitorsTabModelTest, AChosenCompetitorThatIsRemovedMeansAllCompetitorsAgain) {
    const CompetitorApp ten = addCompetitor(app, 10, "Ten");
    addCompetitor(app, 20, "Twenty");
    addList("a", "us", {10, 1});
    addList("b", "us", {20});
    CompetitorsTabModel model(tabServices(), app.persistentID, std::nullopt);
    model.setShowsOnlyGaps(true);
    model.setSelectedCompetitorID(10);
    // Ten ranks only in "a", where the app ranks too, so the gap filter leaves nothing and the
    // content says all are ranked.
    EXPECT_EQ(model.content(), CompetitorsContent::allRanked);

    auto writer = context().writer();
    ASSERT_TRUE(writer.remove(ten));
    ASSERT_TRUE(writer.save());
    applySaves();
    // The removed competitor's selection falls back to all competitors, and the gap filter then
    // leaves only "b".
    EXPECT_EQ(model.selectedCompetitorID(), std::nullopt);
    EXPECT_EQ(ids(model.filtered().shown), QStringList{"us|b"});
    EXPECT_EQ(model.content(), CompetitorsContent::table);
}

// Save by save, the rows follow the store as if read afresh, reading only the
// records each save names: another app's keywords are not read, and only the
// app's competitors (or the app itself) make it read everything again.
TEST_F(CompetitorsTabModelTest, RowsFollowEachSaveAsReadAfreshReadingOnlyWhatItNames) {
    addCompetitor(app, 10, "Ten");
    addCompetitor(app, 20, "Twenty");
    const TrackedApp other = addApp(2, "Other");
    TermTopApps editor = addList("photo editor", "us", {10, 20, 1});
    TermTopApps collage = addList("collage", "gb", {20});
    // Neither 5 nor 6 is a competitor, so "filters" yields no row.
    addList("filters", "us", {5, 6});   // no competitor ranks
    std::optional<Keyword> tracking;
    // Rewrites both the stored entries and the packed id list, then saves the existing record, so
    // each step is an update of a list the model already knows.
    const auto relist = [this](TermTopApps &list, const QList<qint64> &ids) {
        list.entries.clear();
        for (qint64 id : ids)
            list.entries.push_back({id, QStringLiteral("App %1").arg(id), "Dev", std::nullopt, std::nullopt});
        list.resultIDs = packResultIDs(ids);
        ASSERT_TRUE(StoreTest::updateSaved(context(), list));
    };
    // readsNothing: namedReads must not grow. readsEverything: exactly one full read. Neither: at
    // least one named read and no full read.
    struct Step {
        const char *name;
        std::function<void()> save;
        bool readsNothing = false;
        bool readsEverything = false;
    };
    // The steps share state and must run in order. "a list come back" reassigns collage, and "that
    // keyword deleted" needs the keyword stored by the step before it.
    const std::vector<Step> steps = {
        {"a list where a competitor comes in", [&] { addList("sticker", "us", {30, 10}); }},
        {"a list where the app comes in", [&] { relist(collage, {1, 20}); }},
        {"a list without competitors any more", [&] { relist(editor, {5, 6, 1}); }},
        {"a list with them again", [&] { relist(editor, {20, 10}); }},
        {"a list gone", [&] { ASSERT_TRUE(StoreTest::removeSaved(context(), collage)); }},
        {"a list come back", [&] { collage = addList("collage", "gb", {20, 10}); }},
        {"a search tracked", [&] { tracking = addKeyword(app, "sticker"); }},
        {"that keyword deleted", [&] { ASSERT_TRUE(StoreTest::removeSaved(context(), *tracking)); }},
        {"another app's keyword", [&] { addKeyword(other, "photo editor"); }, true},
        {"a competitor added", [&] { addCompetitor(app, 30, "Thirty"); }, false, true},
    };
    // All steps run twice, once over every market and once for "us" only, each with a fresh model.
    for (const std::optional<QString> &market : {std::optional<QString>(), std::optional<QString>("us")}) {
        CompetitorsTabModel model(tabServices(), app.persistentID, market);
        // A fixed term sort lets filter() of the fresh rows, given the same sort order, predict
        // the exact shown order.
        model.setSortOrder({{CompetitorSortKey::Column::term, true}});
        for (const Step &step : steps) {
            SCOPED_TRACE(QStringLiteral("%1 in %2").arg(step.name, market.value_or("every market")).toStdString());
            const int fullReads = model.fullReads();
            const int namedReads = model.namedReads();
            step.save();
            applySaves();
            const TrackedApp now = stored(app);
            // The reference rows are rebuilt from scratch out of everything stored, using the same
            // market and distinct competitors.
            const QList<CompetitorRow> fresh = CompetitorsTab::rows(
                now, CompetitorsTab::distinct(StoreTest::read(now.competitors(context()))),
                StoreTest::read(now.keywords(context())), StoreTest::read(context().fetchAll<TermTopApps>()), market);
            EXPECT_EQ(ids(model.allRows()), ids(fresh));
            // Ids are compared first, so a failure shows which rows differ before field
            // differences.
            EXPECT_EQ(model.allRows(), fresh);
            EXPECT_EQ(model.filtered().shown,
                      CompetitorsTab::filter(fresh, std::nullopt, false, model.sortOrder()).shown);
            EXPECT_EQ(model.fullReads(), fullReads + (step.readsEverything ? 1 : 0));
            if (step.readsNothing) {
                EXPECT_EQ(model.namedReads(), namedReads);
            } else if (!step.readsEverything) {
                EXPECT_GT(model.namedReads(), namedReads);
            }
        }
    }
}

TEST_F(CompetitorsTabModelTest, TrackSendsTheEventAndChecksOnlyWhenAKeywordWasCreated) {
    addCompetitor(app, 10, "Ten");
    addList("photo editor", "us", {10});
    // "zz" is not an app market. It is reached below through setMarketCode to show track and
    // research doing nothing there.
    addList("filters", "zz", {10});
    CompetitorsTabModel model(tabServices(), app.persistentID, QString("us"));
    // value(0) gives a default row if the table is empty, so the test fails on expectations rather
    // than crashing.
    const CompetitorRow row = model.allRows().value(0);
    // Tracking creates the keyword and triggers its first check, which is the one ranking call
    // counted after settle().
    model.track(row);
    settle();
    EXPECT_TRUE(model.allRows().value(0).isTracked);
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
    // The keyword already exists, so no check and no second analytics event follow.
    model.track(row);   // already tracked: nothing
    settle();
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
    const auto events = analytics.sent();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].params["source"].toString(), "competitors");
    EXPECT_EQ(events[0].params["count"].toInt(), 1);

    // A storefront the table lacks: track and research do nothing.
    model.setMarketCode(QString("zz"));
    model.track(model.allRows().value(0));
    model.research(model.allRows().value(0));
    // The keyword count stays at the one created by the first track, and research added no
    // suggestion.
    EXPECT_EQ(app.keywords(context())->size(), 1u);
    EXPECT_TRUE(app.suggestions(context())->empty());
}

TEST_F(CompetitorsTabModelTest, ScansFromTheTabRunOneAtATime) {
    addCompetitor(app, 10, "Ten");
    addKeyword(app, "photo editor");
    appStore->setRanking("photo editor", "us", {10, 20});
    CompetitorsTabModel model(tabServices(), app.persistentID, QString("us"));
    EXPECT_TRUE(model.headerState().scanEnabled);
    // Held calls stay pending until releaseHeld(), which keeps the first scan busy.
    appStore->hold();
    model.scan();
    // The second scan is asked for while the first is still running. It must not start a second
    // ranking call.
    model.scan();
    settle();
    EXPECT_TRUE(model.isScanning());
    EXPECT_FALSE(model.headerState().scanEnabled);
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
    appStore->releaseHeld();
    // Two settles: the first finishes the held scan, the second lets the waiting scan run.
    settle();
    settle();
    // The second scan ran after the first and found nothing left to check.
    EXPECT_FALSE(scanner->isBusy());
    // Still one call: the keyword was just checked, so the second scan had nothing left and
    // reported the nothing-to-check text.
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
    EXPECT_EQ(model.headerState().statusText, CompetitorScanner::nothingToCheckText(model.storefront()));
    EXPECT_EQ(ids(model.allRows()), QStringList{"us|photo editor"});
}
