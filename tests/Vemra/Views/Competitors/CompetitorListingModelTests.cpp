// The competitor listing inspector's state and actions against an on-disk
// store and a scripted App Store: load, retry, market change, track and
// research.
#include "Vemra/Views/Competitors/CompetitorListingModel.h"

#include "CompetitorsFixture.h"

#include "AppStoreClient/AppStoreClientError.h"

using namespace Vemra;
using AppStoreClient::AppStoreClientError;
using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;
namespace Storefronts = AppStoreClient::Storefronts;
using Operation = TestSupport::FakeAppStoreSearching::Operation;
using Content = CompetitorListingModel::Content;

namespace {

// Answers even after its caller gave up, and names the market it answered
// for: what a late answer of an abandoned market looks like.
class LateMarketAnswers : public CompetitorsTest::DeafToCancellation {
public:
    using DeafToCancellation::DeafToCancellation;
    // Waits for the wrapped lookup and then adds a space and the storefront code to the name, so a
    // test can read which market an answer came from: listing 7 looked up in gb becomes "Rival Pro
    // gb".
    QCoro::Task<std::optional<AppSummary>> lookup(qint64 id, Storefront storefront,
                                                  Platform::CancellationToken token) override {
        auto listing = co_await DeafToCancellation::lookup(id, storefront, token);
        // An empty answer, as for an app not sold in that market, passes through untouched as
        // nullopt.
        if (listing)
            listing->name += QLatin1Char(' ') + storefront.code();
        co_return listing;
    }
};

} // namespace

class CompetitorListingModelTest : public CompetitorsTest::CompetitorsFixture {
protected:
    // Each test starts with app 1 ("Mine", markets us and gb) and competitor 7 ("Rival"); `app` is
    // read again after the competitor is added so it matches the store.
    void SetUp() override {
        CompetitorsFixture::SetUp();
        app = addApp(1, "Mine", {"us", "gb"});
        competitor = addCompetitor(app, 7, "Rival");
        app = stored(app);
    }
    // One virtual second and then the queued events, so that held coroutines finish; timestamps
    // written during a load therefore lie one second before `now` afterwards.
    void settle() {
        clock->advance(1);
        Platform::VirtualClock::drainEvents();
    }
    // Builds the inspector for the fixture's competitor and app in the given market and starts its
    // first load at once; the code must name a known storefront, because the lookup result is
    // dereferenced.
    std::unique_ptr<CompetitorListingModel> open(CompetitorViewServices s, const QString &code = "us") {
        auto model = std::make_unique<CompetitorListingModel>(std::move(s), competitor, app,
                                                              *Storefronts::storefront(code));
        model->start();
        return model;
    }
    // Listing 7 under a new name with subtitle, description and bundle id, so a test can see each
    // of these fields reach the model and the stored row.
    static AppSummary fullListing() {
        AppSummary summary = listing(7, "Rival Pro");
        summary.subtitle = "Edit photos fast";
        summary.descriptionText = "A photo editor.";
        summary.bundleID = "com.rival.pro";
        return summary;
    }
    // The app's stored keywords as a QList; the read result is dereferenced, so the read must
    // succeed.
    QList<Keyword> keywords() {
        const std::vector<Keyword> stored = *app.keywords(context());
        return QList<Keyword>(stored.begin(), stored.end());
    }

    TrackedApp app;
    CompetitorApp competitor;
};

TEST_F(CompetitorListingModelTest, ALoadShowsTheListingAndWritesItIntoTheStoredRow) {
    AppSummary fetched = fullListing();
    fetched.developer.clear();   // an empty fetched value keeps the stored one
    appStore->setListing(7, fetched);
    // Holding the lookup keeps the model in its loading state, so the state before the answer can
    // be checked.
    appStore->hold();
    auto model = open(services());
    EXPECT_EQ(model->content(), Content::loading);
    EXPECT_EQ(model->shownListing().name, "Rival");   // the stored row until the answer
    // Only after the release and a settle does the held answer reach the model and the store.
    appStore->releaseHeld();
    settle();

    EXPECT_EQ(model->content(), Content::sections);
    EXPECT_FALSE(model->isLoading());
    EXPECT_EQ(model->shownListing().bundleID, "com.rival.pro");
    // The stored row takes the fetched name and subtitle, but keeps its developer, because the
    // fetched developer was cleared.
    const CompetitorApp row = *StoreTest::stored(context(), competitor);
    EXPECT_EQ(row.name, "Rival Pro");
    EXPECT_EQ(row.developer, "Developer 7");
    EXPECT_EQ(row.subtitle, "Edit photos fast");
    // The fetch time is the clock before `settle` moved it on by one second.
    EXPECT_EQ(row.lastFetchedAt, clock->now().addSecs(-1));
    EXPECT_EQ(appStore->calls(Operation::lookup).value(0).storefront.code(), "us");
}

TEST_F(CompetitorListingModelTest, NotListedShowsTheStoredRowAndAFailureOffersRetry) {
    // Not sold in the market: the stored row, no message, the row untouched.
    auto model = open(services());
    settle();
    EXPECT_EQ(model->content(), Content::sections);
    EXPECT_EQ(model->errorMessage(), std::nullopt);
    EXPECT_EQ(StoreTest::stored(context(), competitor)->lastFetchedAt, competitor.lastFetchedAt);

    // Every lookup fails from here until `clearErrors`, so the second model opened below fails on
    // its first load.
    appStore->fail(Operation::lookup, AppStoreClientError::httpStatus(503));
    auto failing = open(services());
    settle();
    EXPECT_EQ(failing->content(), Content::failed);
    EXPECT_EQ(failing->errorMessage(), "The App Store answered with status 503. Vemra tries again with the next run.");

    appStore->clearErrors();
    appStore->setListing(7, fullListing());
    // `retry` asks again on the same model; with the error cleared and a listing scripted, the
    // failed view turns into sections.
    failing->retry();
    settle();
    EXPECT_EQ(failing->content(), Content::sections);
    EXPECT_EQ(failing->shownListing().name, "Rival Pro");
}

TEST_F(CompetitorListingModelTest, MarketSwitchKeepsTheListingAndDropsALateAnswerOfTheOldMarket) {
    appStore->setListing(7, fullListing());
    auto model = open(services());
    settle();
    ASSERT_EQ(model->shownListing().name, "Rival Pro");

    // All markets, or a market the app lacks, changes nothing.
    model->setMarketCode(std::nullopt);
    // "de" is not among the app's markets (us, gb), so like "all markets" it is ignored: the
    // market stays us and no second lookup is made.
    model->setMarketCode(QString("de"));
    EXPECT_EQ(model->activeMarket().code(), "us");
    EXPECT_EQ(appStore->callCount(Operation::lookup), 1);

    // A failed lookup in the new market keeps the listing, with no error view.
    appStore->fail(Operation::lookup, AppStoreClientError::rateLimited(30));
    // A rate-limited lookup in gb still switches the active market, but the us listing stays on
    // screen and the content stays `sections`.
    model->setMarketCode(QString("gb"));
    settle();
    EXPECT_EQ(model->activeMarket().code(), "gb");
    EXPECT_EQ(model->content(), Content::sections);
    EXPECT_EQ(model->shownListing().name, "Rival Pro");
    appStore->clearErrors();

    // Late answers: the abandoned market's answer is dropped.
    CompetitorViewServices late = services();
    // The wrapper answers even after a cancel and tags each name with its market, so a late us
    // answer would show up as "Rival Pro us".
    late.appStore = std::make_shared<LateMarketAnswers>(appStore);
    auto switching = open(late);
    appStore->hold();
    // The switch happens while the store holds answers; both are released together below.
    switching->setMarketCode(QString("gb"));
    settle();
    appStore->releaseHeld();
    settle();
    // Only the gb answer is shown and written, so no answer for us is applied after the switch.
    EXPECT_EQ(switching->shownListing().name, "Rival Pro gb");
    EXPECT_EQ(StoreTest::stored(context(), competitor)->name, "Rival Pro gb");
}

TEST_F(CompetitorListingModelTest, TrackStoresTheNormalFormOnceThenChecksItsRank) {
    auto model = open(services());
    settle();
    // The term is trimmed, its inner spaces are collapsed to one and it is lowercased, giving
    // "photo editor".
    EXPECT_TRUE(model->track("  Photo   EDITOR "));
    EXPECT_FALSE(model->track("photo editor"));   // the same normal form: nothing more
    // A term that is blank after trimming stores nothing and returns false.
    EXPECT_FALSE(model->track("   "));
    const QList<Keyword> stored = keywords();
    ASSERT_EQ(stored.size(), 1);
    EXPECT_EQ(stored[0].term, "photo editor");
    EXPECT_EQ(stored[0].storefrontCode, "us");
    // One stored keyword gives one analytics event, with count 1 and the inspector as its source.
    const auto events = analytics.sent();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "keywords_added");
    EXPECT_EQ(events[0].params["count"].toInt(), 1);
    EXPECT_EQ(events[0].params["source"].toString(), "competitor_inspector");
    // The rank check for the new keyword runs only after a settle, and it uses the normal form of
    // the term.
    settle();
    EXPECT_EQ(appStore->calls(Operation::ranking).value(0).term, "photo editor");
}

// A term sent to research and then tracked is tracked, no longer researched
// (it would come back as a suggestion once the keyword is deleted).
TEST_F(CompetitorListingModelTest, TrackingATermTakesItsSuggestionOutOfResearch) {
    auto model = open(services());
    settle();
    // Both terms become research suggestions for us before "Photo Editor" is tracked.
    ASSERT_TRUE(model->addToResearch({"photo editor", "collage"}));
    EXPECT_TRUE(model->track("Photo Editor"));
    QStringList left;
    for (const KeywordSuggestion &row : *app.suggestions(context()))
        left << row.storefrontCode + ":" + row.term;
    // Tracking removes the suggestion with the same normal form, so only "collage" is left.
    EXPECT_EQ(left, QStringList{"us:collage"});
}

TEST_F(CompetitorListingModelTest, AFailedSaveOfATrackedTermIsReportedAndNothingFollows) {
    auto model = open(services());
    settle();
    {
        // While this lock is held, the store refuses writes, so the track save fails and `track`
        // returns false.
        StoreTest::WriteLockHolder lock(context(), storePath());
        EXPECT_FALSE(model->track("photo editor"));
    }
    EXPECT_TRUE(keywords().isEmpty());
    // The failure goes to the runner's error message; no keyword, no event and, after a settle, no
    // rank check follow.
    EXPECT_TRUE(runner->lastErrorMessage().has_value());
    EXPECT_TRUE(analytics.sent().isEmpty());
    settle();
    EXPECT_EQ(appStore->callCount(Operation::ranking), 0);
}

TEST_F(CompetitorListingModelTest, ResearchAndGapsMergeInOneSave) {
    // "photo editor" is tracked; in the lists, competitor 7 ranks for three searches in us and one
    // in gb, and the app (id 1) ranks only for "photo editor".
    addKeyword(app, "photo editor");
    addList("photo editor", "us", {7, 1});
    addList("filters", "us", {3, 7});
    addList("collage", "us", {7});
    addList("collage", "gb", {7});
    auto model = open(services());
    settle();
    // Three ranked searches in the inspector's market (us); two of them are gaps, "filters" and
    // "collage", where the app does not rank.
    ASSERT_EQ(model->rankedSearchResults().size(), 3);
    EXPECT_EQ(model->gapResults().size(), 2);

    int saves = 0;
    // Counts the context's saves to show that each merge writes once.
    QObject::connect(&context(), &ModelContext::didSave, [&saves] { ++saves; });
    model->addGapsToResearch();
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(model->addedGapsCount(), 2);
    // The draft's keywords: one merge; a tracked term is not added.
    EXPECT_TRUE(model->addToResearch({"photo editor", "Retouch", "collage"}));
    EXPECT_EQ(saves, 2);

    QStringList terms;
    // Each suggestion is in us and carries both the competitor-title and the research sources, so
    // a later merge does not drop the first source.
    for (const KeywordSuggestion &s : *app.suggestions(context())) {
        EXPECT_EQ(s.storefrontCode, "us");
        EXPECT_TRUE(s.sourcesRaw.contains("competitorTitle"));
        EXPECT_TRUE(s.sourcesRaw.contains("research"));   // later discoveries keep them
        terms << s.term;
    }
    terms.sort();
    EXPECT_EQ(terms, (QStringList{"collage", "filters", "retouch"}));
}
