// The runner against the fake App Store over HTTP, through the real client.
#include "TrackingFixture.h"

#include "AppStoreClient/AppStoreClient.h"
#include "Platform/NetworkSession.h"
#include "support/FakeAppStore.h"

using namespace Vemra;
using TestSupport::FakeAppStore;

namespace {

// Adds a second runner that reaches the fake App Store over HTTP through the real client, sharing
// the fixture's store, notifications, defaults and clock, and, after SetUp, its cache.
class EndToEndFixture : public TrackingTests::TrackingFixture {
public:
    FakeAppStore fake;
    AppStoreClient::AppStoreClient client{Platform::sharedNetworkSession(), 0, 0, 4, clock,
                                          {fake.searchHost(), fake.lookupHost()}};
    TrackingRunner httpRunner{context, client, notifications, defaults, clock};

    void SetUp() override {
        // German storefront requests get apps 33, 11; all others get 11, 22, 33; both report 480
        // results.
        fake.setHandler(FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &request) {
            const bool german = request.header("X-Apple-Store-Front").startsWith("143443");
            return TestSupport::HttpResponse::ok(
                FakeAppStore::searchPage(german ? QList<qint64>{33, 11} : QList<qint64>{11, 22, 33}, 480));
        });
        httpRunner.setRankingCache(&cache);
    }
    void runAllHttp() { TestSupport::runVirtual(*clock, httpRunner.refreshAllKeywords()); }
    int searches() const { return int(fake.requests(FakeAppStore::Endpoint::searchPage).size()); }
};

} // namespace

// Lumo (11) and Other (33) share term and market, so one search serves both: positions 1 and 3 in
// 11, 22, 33.
TEST_F(EndToEndFixture, OneRequestPerPairAndTheCacheWithinFifteenMinutes) {
    const auto lumo = addApp(11, "Lumo");
    const auto other = addApp(33, "Other");
    const auto a = addKeyword(lumo, "habit tracker");
    const auto b = addKeyword(other, "habit tracker");
    runAllHttp();
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(snapshots(a).at(0).position, 1);
    EXPECT_EQ(snapshots(b).at(0).position, 3);
    EXPECT_EQ(snapshots(a).at(0).totalResults, 480);

    const auto german = addKeyword(lumo, "habit tracker", "de");
    // Sixty seconds is well inside fifteen minutes, so only the new de pair is searched; Lumo is
    // second in 33, 11.
    clock->advance(60);
    runAllHttp();   // us from the cache, de asked
    EXPECT_EQ(searches(), 2);
    EXPECT_EQ(snapshots(german).at(0).position, 2);
    // Lumo's us keyword still gets a second snapshot, taken from the cached list.
    EXPECT_EQ(snapshots(a).size(), 2u);
    EXPECT_EQ(fake.requests(FakeAppStore::Endpoint::searchPage).at(0).queryValue("term"), "habit tracker");
    EXPECT_FALSE(httpRunner.lastErrorMessage());
}
