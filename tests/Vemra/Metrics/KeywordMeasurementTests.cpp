/*
 * Tests for KeywordMeasurement, which writes App Store measurements onto a tracked app's keyword
 * and suggestion rows and refreshes the app's store facts. Difficulty and popularity land only on
 * rows whose app, term and storefront code all match exactly. applyDifficulty leaves its writes
 * unsaved in the writer, while applyPopularity saves them in one save that either keeps every row
 * or none. refreshFacts looks up the app's listing through the store client and saves what it
 * learned together with a check time.
 */
#include "Vemra/Metrics/KeywordMeasurement.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QSignalSpy>

using namespace Vemra;

namespace {

// Apps 100 and 200 each own rows; every row besides keywordUS and suggestionUS differs from them
// in exactly one of term, storefront code or owning app, so a write that matches loosely shows up
// as a stray value.
class KeywordMeasurementTest : public StoreTest::StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        app = addApp(100);
        other = addApp(200);
        keywordUS = addKeyword(app, "photo editor", "us");
        keywordDE = addKeyword(app, "photo editor", "de");
        keywordPlural = addKeyword(app, "photo editors", "us");
        otherKeyword = addKeyword(other, "photo editor", "us");
        // suggestionUS is dismissed, which shows that dismissed rows still take measurements.
        suggestionUS = addSuggestion(app, "photo editor", "us", true);
        suggestionDE = addSuggestion(app, "photo editor", "de");
        otherSuggestion = addSuggestion(other, "photo editor", "us");
    }

    // Inserts and saves a suggestion owned by `owner`; a failed insert is recorded as a test
    // failure, but the suggestion is still returned.
    KeywordSuggestion addSuggestion(const TrackedApp &owner, const QString &term, const QString &code,
                                    bool dismissed = false) {
        KeywordSuggestion suggestion(term, code, {"title"}, std::nullopt, 4.0, StoreTest::at(0), dismissed, false);
        suggestion.appID = owner.persistentID;
        EXPECT_TRUE(StoreTest::insertSaved(context(), suggestion));
        return suggestion;
    }
    // Reads the stored copy of a record; the record must still exist, because the result is
    // dereferenced.
    template <class R> R reload(const R &record) { return *StoreTest::stored(context(), record); }

    // No store clients are given, which is enough for the apply methods; the refreshFacts tests
    // build their own measurement with a fake store.
    KeywordMeasurement measurement() { return KeywordMeasurement(context(), nullptr, nullptr, clock); }

    // The fixture and the measurement share this clock, so advancing it moves the time stamps the
    // code under test writes.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    TrackedApp app, other;
    Keyword keywordUS, keywordDE, keywordPlural, otherKeyword;
    KeywordSuggestion suggestionUS, suggestionDE, otherSuggestion;
};

} // namespace

TEST_F(KeywordMeasurementTest, DifficultyLandsOnExactlyTheMatchingRowsOfTheApp) {
    // After advancing, stamps equal to `now` can only have come from the shared clock.
    clock->advance(30);
    const QDateTime now = clock->now();
    auto measure = measurement();
    measure.applyDifficulty(41, "photo editor", "us", app.persistentID);
    EXPECT_TRUE(measure.writer().hasChanges());   // written, not saved

    // keywordUS is the only keyword with app, term "photo editor" and storefront "us" all
    // matching.
    for (const Keyword &row : {reload(keywordUS)}) {
        EXPECT_EQ(row.difficulty, 41);
        EXPECT_EQ(row.difficultyUpdatedAt, now);
        EXPECT_EQ(row.metricsUpdatedAt, now);
    }
    const KeywordSuggestion dismissed = reload(suggestionUS);   // dismissed rows are measured too
    EXPECT_EQ(dismissed.difficulty, 41);
    EXPECT_EQ(dismissed.difficultyUpdatedAt, now);
    EXPECT_EQ(dismissed.metricsUpdatedAt, now);

    // Each of these rows misses exactly one key (storefront, plural term, other app), so none of
    // them may change.
    for (const Keyword &row : {reload(keywordDE), reload(keywordPlural), reload(otherKeyword)}) {
        EXPECT_EQ(row.difficulty, std::nullopt) << row.term.toStdString() << ' ' << row.storefrontCode.toStdString();
        EXPECT_EQ(row.metricsUpdatedAt, std::nullopt);
    }
    EXPECT_EQ(reload(suggestionDE).difficulty, std::nullopt);
    EXPECT_EQ(reload(otherSuggestion).difficulty, std::nullopt);
}

TEST_F(KeywordMeasurementTest, WritesMatchStoredFormsOnlyAndAbsentValuesWriteNothing) {
    auto measure = measurement();
    // A missing value, a term or storefront in a different case, and an unknown app ID all match
    // nothing and write nothing.
    measure.applyDifficulty(std::nullopt, "photo editor", "us", app.persistentID);
    measure.applyDifficulty(50, "Photo Editor", "us", app.persistentID);
    measure.applyDifficulty(50, "photo editor", "US", app.persistentID);
    measure.applyDifficulty(50, "photo editor", "us", 999999);   // no such app
    EXPECT_FALSE(measure.writer().hasChanges());
    EXPECT_EQ(reload(keywordUS).difficulty, std::nullopt);

    // didSave counts saves; an empty map or terms with no tracked row must not cause any save.
    QSignalSpy saved(&context(), &ModelContext::didSave);
    measurement().applyPopularity({}, "us", app.persistentID);
    measurement().applyPopularity({{"video", 60}}, "us", app.persistentID);
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(KeywordMeasurementTest, PopularityIsWrittenAndSavedWithOneInstant) {
    QSignalSpy saved(&context(), &ModelContext::didSave);
    clock->advance(5);
    const QDateTime now = clock->now();
    // "video" matches no row. The two matching terms are written in a single save, and every stamp
    // is the same instant.
    measurement().applyPopularity({{"photo editor", 60}, {"photo editors", 15}, {"video", 5}}, "us",
                                  app.persistentID);
    EXPECT_EQ(saved.count(), 1);
    EXPECT_FALSE(context().hasChanges());
    const Keyword keyword = reload(keywordUS);
    const KeywordSuggestion suggestion = reload(suggestionUS);
    EXPECT_EQ(keyword.popularity, 60);
    EXPECT_EQ(suggestion.popularity, 60);
    EXPECT_EQ(reload(keywordPlural).popularity, 15);
    for (const auto &stamp : {keyword.popularityUpdatedAt, keyword.metricsUpdatedAt, suggestion.popularityUpdatedAt,
                              suggestion.metricsUpdatedAt, reload(keywordPlural).popularityUpdatedAt})
        EXPECT_EQ(stamp, now);
    EXPECT_EQ(keyword.difficultyUpdatedAt, std::nullopt);
    EXPECT_EQ(reload(keywordDE).popularity, std::nullopt);
    EXPECT_EQ(reload(otherKeyword).popularity, std::nullopt);
    EXPECT_EQ(reload(otherSuggestion).popularity, std::nullopt);
}

// The measurement is one unit: when its save fails, none of its rows keeps the
// new values, and the failure is logged.
TEST_F(KeywordMeasurementTest, AFailedSaveKeepsNoneOfTheMeasurement) {
    // The temporary trigger aborts any update of suggestion rows, so the save fails after the
    // keyword row has been written in the same save; none of the new values may survive.
    ASSERT_TRUE(context().database().exec("CREATE TEMP TRIGGER refuse BEFORE UPDATE ON ZKEYWORDSUGGESTION "
                                          "BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    TestSupport::LogCapture log;
    auto measure = measurement();
    measure.applyPopularity({{"photo editor", 60}}, "us", app.persistentID);
    EXPECT_EQ(reload(keywordUS).popularity, std::nullopt);
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(log.texts("metrics").join('\n').contains("Measurements could not be saved: "));
    // The next measurement starts clean.
    ASSERT_TRUE(context().database().exec("DROP TRIGGER refuse"));
    // The same measurement object still works after the failed save, and it also saves the keyword
    // row this time.
    measure.applyPopularity({{"photo editor", 61}}, "us", app.persistentID);
    EXPECT_EQ(reload(keywordUS).popularity, 61);
}

TEST_F(KeywordMeasurementTest, FactsRefreshKeepsWhatTheListingLacksAndFillsEmptyGenresOnly) {
    auto store = std::make_shared<TestSupport::FakeAppStoreSearching>();
    auto listing = TestSupport::FakeAppStoreSearching::listing(100);
    listing.genres = {"Photo & Video"};
    store->setListing(100, listing);
    // No listing at all for app 200, as opposed to a failed lookup.
    store->setListing(200, std::nullopt);   // no listing in the market
    app.subtitle = "Edit fast";
    app.genres = {"Utilities"};
    ASSERT_TRUE(StoreTest::updateSaved(context(), app));
    KeywordMeasurement measure(context(), store, nullptr, clock);

    clock->advance(100);
    // runTask drives the coroutine until it ends.
    TestSupport::runTask(measure.refreshFacts(app.persistentID));
    TrackedApp refreshed = reload(app);
    // A stored subtitle and non-empty genres stay as they are, even though the listing names other
    // genres.
    EXPECT_EQ(refreshed.subtitle, "Edit fast");
    EXPECT_EQ(refreshed.genres, QStringList{"Utilities"});
    EXPECT_EQ(refreshed.factsCheckedAt, clock->now());
    EXPECT_FALSE(context().hasChanges());
    // There is exactly one lookup, made in the "us" storefront.
    ASSERT_EQ(store->calls().size(), 1);
    EXPECT_EQ(store->calls().front().storefront.code(), "us");

    // Once the genres are cleared, the listing's genres fill them, and the listing's subtitle
    // replaces the stored one.
    refreshed.genres.clear();
    ASSERT_TRUE(StoreTest::updateSaved(context(), refreshed));
    listing.subtitle = "Filters and more";
    store->setListing(100, listing);
    TestSupport::runTask(measure.refreshFacts(app.persistentID));
    EXPECT_EQ(reload(app).genres, QStringList{"Photo & Video"});
    EXPECT_EQ(reload(app).subtitle, "Filters and more");

    // No listing: only the check time moves.
    TestSupport::runTask(measure.refreshFacts(other.persistentID));
    EXPECT_EQ(reload(other).factsCheckedAt, clock->now());
    EXPECT_EQ(reload(other).subtitle, std::nullopt);
}

TEST_F(KeywordMeasurementTest, FactsRefreshWritesNothingForADeletedAppOrAFailedLookup) {
    auto store = std::make_shared<TestSupport::FakeAppStoreSearching>();
    store->setListing(100, TestSupport::FakeAppStoreSearching::listing(100));
    KeywordMeasurement measure(context(), store, nullptr, clock);

    // hold() parks lookups until releaseHeld(). The app is deleted while its lookup is parked, so
    // the finished refresh has no row to save to.
    store->hold();
    auto pending = measure.refreshFacts(app.persistentID);
    TestSupport::spinUntil([&] { return store->heldCount() > 0; });
    ASSERT_TRUE(StoreTest::removeSaved(context(), app));
    QSignalSpy saved(&context(), &ModelContext::didSave);
    store->releaseHeld();
    TestSupport::runTask(std::move(pending));
    EXPECT_EQ(saved.count(), 0);
    EXPECT_FALSE(StoreTest::stored(context(), app));

    TestSupport::LogCapture log;
    // Every later lookup fails with HTTP status 500. factsCheckedAt stays unset, and exactly one
    // info-level line is logged.
    store->fail(TestSupport::FakeAppStoreSearching::Operation::lookup,
                AppStoreClient::AppStoreClientError::httpStatus(500));
    TestSupport::runTask(measure.refreshFacts(other.persistentID));
    EXPECT_EQ(reload(other).factsCheckedAt, std::nullopt);
    ASSERT_EQ(log.lines("metrics").size(), 1u);
    EXPECT_TRUE(log.lines("metrics").front().text.startsWith("Store page for 200 could not be read: "));
    EXPECT_EQ(log.lines("metrics").front().level, QtInfoMsg);
}
