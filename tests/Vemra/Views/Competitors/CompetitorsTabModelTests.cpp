// The competitors tab's rows, filters, content and actions against an
// on-disk store, the real competitor scanner and a scripted App Store.
#include "Vemra/Views/Competitors/CompetitorsTabModel.h"

#include "CompetitorsFixture.h"

#include "Vemra/Discovery/CompetitorScanner.h"

using namespace Vemra;
using Operation = TestSupport::FakeAppStoreSearching::Operation;

namespace {

QStringList ids(const QList<CompetitorRow> &rows) {
    QStringList out;
    for (const CompetitorRow &row : rows)
        out << row.id;
    return out;
}

} // namespace

class CompetitorsTabModelTest : public CompetitorsTest::CompetitorsFixture {
protected:
    void SetUp() override {
        CompetitorsFixture::SetUp();
        scanner = std::make_unique<CompetitorScanner>(context(), appStore, clock);
        scanner->setAnalytics(&analytics.service());
        scanner->setFirstCheck(KeywordTracker::checksBy(*runner));
        app = addApp(1, "Mine", {"us", "gb"});
    }
    void TearDown() override {
        scanner.reset();
        CompetitorsFixture::TearDown();
    }
    CompetitorViewServices tabServices() {
        CompetitorViewServices s = services();
        s.scanner = scanner.get();
        return s;
    }
    void settle() {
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
    CompetitorsTabModel model(tabServices(), app.persistentID, std::nullopt);
    // Lists exist, but no competitors yet.
    EXPECT_EQ(model.content(), CompetitorsContent::noCompetitors);

    addCompetitor(app, 10, "Ten");
    addCompetitor(app, 10, "Ten again", false);   // the same id: the first row is the directory's
    EXPECT_EQ(model.content(), CompetitorsContent::table);
    EXPECT_EQ(ids(model.allRows()), QStringList{"us|photo editor"});
    EXPECT_EQ(model.allRows()[0].rankedBy, "Ten #1");
    EXPECT_EQ(model.allRows()[0].competitorCount, 1);

    addCompetitor(app, 20, "Twenty");
    addKeyword(app, "collage", "gb");
    EXPECT_EQ(ids(model.filtered().shown), (QStringList{"us|photo editor", "gb|collage"}));
    EXPECT_TRUE(model.allRows()[1].isTracked);
    EXPECT_TRUE(model.allRows()[1].isGap);   // a tracked search can still be a gap

    model.setMarketCode(QString("gb"));
    EXPECT_EQ(ids(model.allRows()), QStringList{"gb|collage"});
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

    model.setShowsOnlyGaps(true);
    EXPECT_EQ(ids(model.filtered().shown), (QStringList{"us|c", "us|b"}));
    // The header counts follow the competitor filter, not the gap filter.
    model.setSelectedCompetitorID(10);
    EXPECT_EQ(model.filtered().rowCount, 2);
    EXPECT_EQ(model.filtered().gapCount, 1);
    EXPECT_EQ(model.headerState().statusText, "2 searches Ten ranks for \u00B7 1 you do not");

    model.setSelectedCompetitorID(30);
    EXPECT_EQ(model.content(), CompetitorsContent::competitorHasNoSearches);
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
    EXPECT_EQ(model.content(), CompetitorsContent::allRanked);

    auto writer = context().writer();
    ASSERT_TRUE(writer.remove(ten));
    ASSERT_TRUE(writer.save());
    EXPECT_EQ(model.selectedCompetitorID(), std::nullopt);
    EXPECT_EQ(ids(model.filtered().shown), QStringList{"us|b"});
    EXPECT_EQ(model.content(), CompetitorsContent::table);
}

TEST_F(CompetitorsTabModelTest, TrackSendsTheEventAndChecksOnlyWhenAKeywordWasCreated) {
    addCompetitor(app, 10, "Ten");
    addList("photo editor", "us", {10});
    addList("filters", "zz", {10});
    CompetitorsTabModel model(tabServices(), app.persistentID, QString("us"));
    const CompetitorRow row = model.allRows().value(0);
    model.track(row);
    settle();
    EXPECT_TRUE(model.allRows().value(0).isTracked);
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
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
    EXPECT_EQ(app.keywords(context())->size(), 1u);
    EXPECT_TRUE(app.suggestions(context())->empty());
}

TEST_F(CompetitorsTabModelTest, ScansFromTheTabRunOneAtATime) {
    addCompetitor(app, 10, "Ten");
    addKeyword(app, "photo editor");
    appStore->setRanking("photo editor", "us", {10, 20});
    CompetitorsTabModel model(tabServices(), app.persistentID, QString("us"));
    EXPECT_TRUE(model.headerState().scanEnabled);
    appStore->hold();
    model.scan();
    model.scan();
    settle();
    EXPECT_TRUE(model.isScanning());
    EXPECT_FALSE(model.headerState().scanEnabled);
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
    appStore->releaseHeld();
    settle();
    settle();
    // The second scan ran after the first and found nothing left to check.
    EXPECT_FALSE(scanner->isBusy());
    EXPECT_EQ(appStore->callCount(Operation::ranking), 1);
    EXPECT_EQ(model.headerState().statusText, CompetitorScanner::nothingToCheckText(model.storefront()));
    EXPECT_EQ(ids(model.allRows()), QStringList{"us|photo editor"});
}
