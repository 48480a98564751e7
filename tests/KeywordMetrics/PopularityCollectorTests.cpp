/*
 * Checks PopularityCollector, which scores a term's popularity from App Store search hints fetched
 * for its prefixes, asking the hint cache first and the store second. Concurrent callers share one
 * fetch per prefix and storefront, finished scores are kept by the collector, and failed fetches
 * are neither cached nor kept. The batch form normalises and deduplicates terms, reports progress
 * per term, and logs and leaves out terms whose lookup failed.
 */
#include "KeywordMetrics/PopularityCollector.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "support/FakeAppStoreSearching.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace KeywordMetrics;
using AppStoreClient::AppStoreClientError;
using Operation = TestSupport::FakeAppStoreSearching::Operation;
using Platform::CancellationToken;
using TestSupport::runTask;

namespace {

class PopularityCollectorTest : public ::testing::Test {
protected:
    // The fake store records each call and can hold, fail or answer hint requests, so tests see
    // exactly which prefixes were asked.
    std::shared_ptr<TestSupport::FakeAppStoreSearching> store = std::make_shared<TestSupport::FakeAppStoreSearching>();
    std::shared_ptr<InMemoryHintCache> cache = std::make_shared<InMemoryHintCache>();
    PopularityCollector collector{store, cache};
    const AppStoreClient::Storefront us = AppStoreClient::Storefronts::unitedStates();
    const AppStoreClient::Storefront de = AppStoreClient::Storefronts::germany();

    // Lists hint calls as "storefront:prefix" in call order.
    QStringList hintRequests() const {
        QStringList out;
        for (const auto &call : store->calls(Operation::hints))
            out << call.storefront.code() + ":" + call.term;
        return out;
    }
};

// Wraps the call in its own task, so a test can start it, let it suspend on a held store and run
// it to the end later.
QCoro::Task<int> popularityOf(PopularityCollector &collector, QString term, AppStoreClient::Storefront storefront,
                              CancellationToken token = {}) {
    const int value = co_await collector.popularity(term, storefront, token);
    co_return value;
}

} // namespace

TEST_F(PopularityCollectorTest, ConcurrentTermsShareTheirFirstPrefix) {
    store->setHints("photo", "us", {"photo editor", "photo collage"});
    store->setHints("photo fi", "us", {"photo filter"});
    store->hold();
    auto editor = popularityOf(collector, "photo editor", us);
    // "Photo  Filter" normalises to "photo filter", so both terms need the first prefix "photo".
    auto filter = popularityOf(collector, "Photo  Filter", us);
    TestSupport::drainEvents();
    EXPECT_EQ(hintRequests(), QStringList{"us:photo"});   // one shared lookup so far
    EXPECT_EQ(collector.requestCount(), 1);
    store->releaseHeld();   // the rest of the calls go through at once
    // After release each term fetches its second prefix, even though "photo editor" already
    // appears in the first list.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return hintRequests().size() == 3; }));   // "photo ed" and "photo fi"

    // "photo editor" is first in the "photo" list and scores 100; "photo filter" is first only in
    // the "photo fi" list and scores 60.
    EXPECT_EQ(runTask(std::move(editor)), 100);
    EXPECT_EQ(runTask(std::move(filter)), 60);
    QStringList requests = hintRequests();
    requests.sort();
    EXPECT_EQ(requests, (QStringList{"us:photo", "us:photo ed", "us:photo fi"}));
    EXPECT_EQ(collector.requestCount(), 3);

    // Answered from the collector: neither the cache nor the App Store is asked again.
    EXPECT_EQ(runTask(popularityOf(collector, "photo editor", us)), 100);
    EXPECT_EQ(store->callCount(Operation::hints), 3);
    // The same prefix in another storefront is another lookup.
    runTask(popularityOf(collector, "photo", de));
    EXPECT_EQ(hintRequests().last(), "de:photo");
    // Four cached entries: the three us prefixes and "photo" for de.
    EXPECT_EQ(cache->count(), 4);
}

TEST_F(PopularityCollectorTest, ACachedEmptyAnswerCostsNoRequest) {
    runTask(cache->store({}, "photo", "us"));
    store->setHints("photo ed", "us", {"photo editor"});
    // The cached empty list answers "photo" without a store call, and a term never offered scores
    // 5.
    EXPECT_EQ(runTask(popularityOf(collector, "photo", us)), 5);
    EXPECT_EQ(store->callCount(Operation::hints), 0);
    // The other prefix still helps.
    EXPECT_EQ(runTask(popularityOf(collector, "photo editor", us)), 60);
    EXPECT_EQ(hintRequests(), QStringList{"us:photo ed"});
    EXPECT_EQ(collector.requestCount(), 2);   // cache answers count as lookups
}

TEST_F(PopularityCollectorTest, AFailedLookupIsNeitherCachedNorKept) {
    // Hint requests for "photo" fail with HTTP 503 until errors are cleared.
    store->fail(Operation::hints, AppStoreClientError::httpStatus(503), QString("photo"));
    EXPECT_THROW(runTask(popularityOf(collector, "photo editor", us)), AppStoreClientError);
    // The failure ends the lookup before the second prefix "photo ed" is asked.
    EXPECT_EQ(hintRequests(), QStringList{"us:photo"});   // the second prefix was not asked
    EXPECT_EQ(collector.requestCount(), 0);
    EXPECT_EQ(runTask(cache->hints("photo", "us")), std::nullopt);   // no empty answer pinned

    store->clearErrors();
    store->setHints("photo", "us", {"photo editor"});
    EXPECT_EQ(runTask(popularityOf(collector, "photo editor", us)), 100);
    // Three calls in all: the failed one, the repeated "photo" and then "photo ed".
    EXPECT_EQ(store->callCount(Operation::hints), 3);   // asked again, then the second prefix
    EXPECT_EQ(runTask(cache->hints("photo", "us")), QStringList{"photo editor"});
}

TEST_F(PopularityCollectorTest, ACancelledCallerLeavesAtOnceWhileTheFetchGoesOn) {
    store->setHints("photo", "us", {"photo"});
    store->hold();
    Platform::CancellationSource source;
    auto leaving = popularityOf(collector, "photo", us, source.token());
    auto staying = popularityOf(collector, "photo", us);
    TestSupport::spinUntil([&] { return store->heldCount() > 0; });
    source.cancel();
    // The cancelled caller throws within the timeout, although the held fetch it shared has not
    // answered.
    EXPECT_THROW(runTask(std::move(leaving), 1000), Platform::CancellationError);
    EXPECT_EQ(store->heldCount(), 1);   // the shared fetch still waits for its answer
    store->releaseHeld();
    EXPECT_EQ(runTask(std::move(staying)), 100);
    EXPECT_EQ(store->callCount(Operation::hints), 1);
    EXPECT_EQ(runTask(cache->hints("photo", "us")), QStringList{"photo"});
}

TEST_F(PopularityCollectorTest, BatchNormalisesReportsEveryTermAndLeavesFailuresOut) {
    store->setHints("photo", "us", {"photo editor"});
    std::vector<std::pair<int, int>> progress;
    auto onProgress = [&](int done, int total) { progress.emplace_back(done, total); };

    // Two spellings normalise to one term and the blank one is dropped, so the total is 1.
    auto result = runTask(collector.popularity(QStringList{"Photo Editor", "photo editor", "  "}, us, onProgress));
    EXPECT_EQ(result, (QHash<QString, int>{{"photo editor", 100}}));
    EXPECT_EQ(progress, (std::vector<std::pair<int, int>>{{1, 1}}));

    progress.clear();
    store->fail(Operation::hints, AppStoreClientError::httpStatus(503), QString("video"));
    TestSupport::LogCapture log;
    result = runTask(collector.popularity(QStringList{"video editor", "photo", "photo editor"}, us, onProgress));
    // "photo" scores 15 as a partial hit on "photo editor"; "video editor" fails, is logged and
    // left out, yet progress still counts it and reaches 3 of 3.
    EXPECT_EQ(result, (QHash<QString, int>{{"photo", 15}, {"photo editor", 100}}));
    ASSERT_EQ(progress.size(), 3u);
    EXPECT_EQ(progress.back(), std::make_pair(3, 3));
    EXPECT_EQ(log.texts("popularity"), QStringList{"Popularity for \"video editor\" failed: httpStatus(503)"});
    EXPECT_EQ(log.lines("popularity").front().level, QtCriticalMsg);

    progress.clear();
    // No terms give an empty result and no progress calls.
    EXPECT_TRUE(runTask(collector.popularity(QStringList{}, us, onProgress)).isEmpty());
    EXPECT_TRUE(progress.empty());
}

TEST(PopularityCollectorLog, ErrorsInTheirLogForm) {
    // logForm writes each error as its case name with its payload, an absent optional as nil and a
    // present one as Optional(value).
    EXPECT_EQ(logForm(AppStoreClientError::httpStatus(404)), "httpStatus(404)");
    EXPECT_EQ(logForm(AppStoreClientError::rateLimited(7.0)), "rateLimited(Optional(7))");
    EXPECT_EQ(logForm(AppStoreClientError::rateLimited(std::nullopt)), "rateLimited(nil)");
    EXPECT_EQ(logForm(AppStoreClientError::network("offline")), "network(\"offline\")");
    EXPECT_EQ(logForm(AppStoreClientError::invalidURL()), "invalidURL");
}
