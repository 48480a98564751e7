/*
 * Checks a cache of hint answers that lives in the on-disk store as rows of ZHINTCACHEENTRY, one
 * row per prefix and storefront code. Each test builds a HintCacheStore on the fixture's context
 * and a virtual clock, so the tests control each row's fetch time by setting the wall time before
 * a write. Reads go through the synchronous hints/entry accessors or the asynchronous
 * KeywordMetrics::HintCache interface, and both must agree. The tests cover key normalisation,
 * expiry at lifetimeSeconds, purging, surviving a reopen, and a purge failure that leaves other
 * saves unaffected.
 */
#include "Vemra/Metrics/HintCacheStore.h"

#include "Vemra/Store/StoreTestSupport.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QSignalSpy>

using namespace Vemra;
using StoreTest::rows;

namespace {

// The virtual clock lets the tests set the wall time at which rows are written.
class HintCacheStoreTest : public StoreTest::StoreFixture {
protected:
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
};

// Rows stop being hits at exactly this age; the purge only removes rows older than it.
constexpr qint64 week = HintCacheStore::lifetimeSeconds;

} // namespace

TEST_F(HintCacheStoreTest, KeysAreNormalisedAndWritesReplaceTheRow) {
    HintCacheStore cache(context(), clock);
    // The prefix is trimmed, its inner runs of spaces are collapsed and it is lower-cased, and the
    // code is lower-cased too. The hints themselves are kept as given. The write is saved at once.
    cache.storeHints({"photo editor", "Photo Editing"}, "  Photo   Ed ", "US");
    EXPECT_FALSE(context().hasChanges());   // saved
    const auto row = cache.entry("photo ed", "us");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->prefix, "photo ed");
    EXPECT_EQ(row->storefrontCode, "us");
    EXPECT_EQ(row->hints, (QStringList{"photo editor", "Photo Editing"}));   // hints unchanged
    EXPECT_EQ(cache.hints("PHOTO ED", "Us", clock->now()), (QStringList{"photo editor", "Photo Editing"}));

    clock->advance(60);
    // A second write under the same key replaces the row rather than adding one, and it refreshes
    // fetchedAt.
    cache.storeHints({}, "photo ed", "us");
    EXPECT_EQ(rows(context(), "ZHINTCACHEENTRY"), 1);
    EXPECT_EQ(cache.entry("photo ed", "us")->fetchedAt, clock->now());
    // An empty answer is a hit, not a miss.
    EXPECT_EQ(cache.hints("photo ed", "us", clock->now()), QStringList{});
    // The asynchronous HintCache interface agrees that an empty list is a hit, not nullopt.
    EXPECT_EQ(TestSupport::runTask(static_cast<KeywordMetrics::HintCache &>(cache).hints("photo ed", "us")),
              QStringList{});
}

TEST_F(HintCacheStoreTest, BlankPrefixWritesNothing) {
    HintCacheStore cache(context(), clock);
    QSignalSpy saved(&context(), &ModelContext::didSave);
    // A whitespace-only prefix and an empty prefix both write nothing and emit no didSave.
    cache.storeHints({"a"}, " \t ", "us");
    TestSupport::runTask(static_cast<KeywordMetrics::HintCache &>(cache).store({"a"}, "", "us"));
    EXPECT_EQ(rows(context(), "ZHINTCACHEENTRY"), 0);
    EXPECT_EQ(saved.count(), 0);
}

TEST_F(HintCacheStoreTest, ExpiryAndPurgeAtSevenDays) {
    const QDateTime now = clock->now();
    HintCacheStore cache(context(), clock);
    // Setting the wall time back before each write gives the row a fetchedAt exactly secondsAgo
    // before now.
    auto storeAt = [&](const QString &prefix, qint64 secondsAgo) {
        clock->setWallTime(now.addSecs(-secondsAgo));
        cache.storeHints({prefix + " x"}, prefix, "us");
    };
    storeAt("fresh", week - 1);
    storeAt("edge", week);
    storeAt("old", week + 1);
    clock->setWallTime(now);

    EXPECT_EQ(cache.hints("fresh", "us", now), QStringList{"fresh x"});
    // A row exactly one lifetime old is no longer a hit.
    EXPECT_EQ(cache.hints("edge", "us", now), std::nullopt);
    EXPECT_EQ(cache.hints("old", "us", now), std::nullopt);
    // An expired row is not removed by reading it.
    EXPECT_EQ(rows(context(), "ZHINTCACHEENTRY"), 3);

    // Only rows strictly older than the cut-off go.
    EXPECT_TRUE(cache.purge(now));
    EXPECT_FALSE(context().hasChanges());
    EXPECT_TRUE(cache.entry("fresh", "us"));
    // The row exactly at the cut-off survives the purge; only the older one goes.
    EXPECT_TRUE(cache.entry("edge", "us"));
    EXPECT_FALSE(cache.entry("old", "us"));
}

TEST_F(HintCacheStoreTest, AnswersSurviveARestart) {
    {
        HintCacheStore cache(context(), clock);
        TestSupport::runTask(static_cast<KeywordMetrics::HintCache &>(cache).store({"photo"}, "pho", "us"));
    }
    // Reopening the store after the first cache is destroyed shows that the answer came from disk.
    reopen();
    HintCacheStore cache(context(), clock);
    cache.purge(clock->now());
    EXPECT_EQ(TestSupport::runTask(static_cast<KeywordMetrics::HintCache &>(cache).hints("pho", "us")),
              QStringList{"photo"});
    clock->advance(double(week));
    cache.purge(clock->now());   // exactly seven days: kept, but no longer a hit
    EXPECT_EQ(TestSupport::runTask(static_cast<KeywordMetrics::HintCache &>(cache).hints("pho", "us")), std::nullopt);
    EXPECT_EQ(rows(context(), "ZHINTCACHEENTRY"), 1);
}

// A purge that fails (at launch, say) is logged and leaves the rows; nobody
// else's next save fails because of it.
TEST_F(HintCacheStoreTest, AFailedPurgeTouchesNoOtherSave) {
    HintCacheStore cache(context(), clock);
    const QDateTime now = clock->now();
    clock->setWallTime(now.addSecs(-2 * week));
    cache.storeHints({"old"}, "old", "us");
    clock->setWallTime(now);
    // The temporary trigger aborts every delete on the table, so the purge must fail.
    ASSERT_TRUE(context().database().exec(
        "CREATE TEMP TRIGGER keep BEFORE DELETE ON ZHINTCACHEENTRY BEGIN SELECT RAISE(ABORT, 'kept'); END"));

    TestSupport::LogCapture log;
    EXPECT_FALSE(cache.purge(now));
    EXPECT_TRUE(log.texts("hints").join('\n').contains("Hint cache could not be purged: "));
    EXPECT_TRUE(cache.entry("old", "us"));

    // Writes after the failed purge still save and read back normally.
    EXPECT_TRUE(cache.storeHints({"photo"}, "pho", "us"));
    EXPECT_EQ(cache.hints("pho", "us", now), QStringList{"photo"});
    addApp(1);
    EXPECT_EQ(rows(context(), "ZTRACKEDAPP"), 1);
    // Saving a new app leaves nothing pending, so the failed purge left no stray changes on the
    // context.
    EXPECT_FALSE(context().hasChanges());
}
