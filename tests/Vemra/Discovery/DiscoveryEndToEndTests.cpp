// One whole discovery for one app: the discovery service with the real App
// Store client against the fake App Store on 127.0.0.1 and an on-disk store.
#include "Vemra/Discovery/DiscoveryService.h"

#include "AppStoreClient/AppStoreClient.h"
#include "DiscoveryTestSupport.h"
#include "Platform/NetworkSession.h"
#include "support/FakeAppStore.h"
#include "support/RunTask.h"

using namespace Vemra;
using Endpoint = TestSupport::FakeAppStore::Endpoint;
using TestSupport::FakeAppStore;
using TestSupport::HttpResponse;
using TestSupport::RecordedRequest;

namespace {

// Builds the lookup answer with one entry, id 100, whose name and developer match the app saved in
// SetUp; resultCount must agree with the length of results.
QByteArray lookupAnswer() {
    const QJsonObject entry{{"trackId", 100},
                            {"trackName", "Recipe Box"},
                            {"artistName", "Acme Labs"},
                            {"description", "Save recipes for dinner. Dinner ideas."},
                            {"genres", QJsonArray{"Food & Drink"}}};
    return QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{entry}}}).toJson();
}

// Twelve results: two recipe keepers and ten dinner idea apps.
QByteArray searchPage() {
    QJsonArray ids;
    QJsonObject lockups;
    // Ids 1 and 2 become the two recipe keepers and ids 3 to 12 become "Dinner Ideas 3" to "Dinner
    // Ideas 12", each from its own maker, so the competitor sample yields "recipe keeper" and
    // "dinner ideas" as title terms.
    for (int id = 1; id <= 12; ++id) {
        const QString name = id == 1 ? "Recipe Keeper" : id == 2 ? "Recipe Keeper Plus" : QString("Dinner Ideas %1").arg(id);
        // The bubble lists each id only as a reference, and its name comes from the lockup stored
        // under the same id string, so both collections must be filled in step.
        ids.append(QJsonObject{{"id", QString::number(id)}, {"type", "software"}});
        lockups.insert(QString::number(id), QJsonObject{{"name", name}, {"artistName", QString("Maker %1 Ltd").arg(id)}});
    }
    return QJsonDocument(QJsonObject{
                             {"pageData", QJsonObject{{"bubbles", QJsonArray{QJsonObject{{"name", "software"},
                                                                                         {"results", ids}}}}}},
                             {"storePlatformData", QJsonObject{{"native-search-lockup", QJsonObject{{"results", lockups}}}}},
                         })
        .toJson(QJsonDocument::Compact);
}

// Any term other than the two scripted seeds answers exactly one hint, "<term> list": the
// expansion query "recipe keeper a" becomes "recipe keeper a list", which is the expected row with
// rank 1.
QStringList hintsFor(const QString &term) {
    if (term == "recipe box")
        return {"recipe box ideas", "recipe box app", "dinner recipes"};
    if (term == "recipe")
        return {"recipe keeper", "recipes", "recipe organizer", "recipe 2048"};
    return {term + " list"};
}

class EndToEnd : public DiscoveryTest::DiscoveryStoreFixture {
protected:
    void SetUp() override {
        // The base fixture must set up the context before the app can be saved into it.
        DiscoveryStoreFixture::SetUp();
        app.name = "Recipe Box";
        app.developer = "Acme Labs";
        ASSERT_TRUE(StoreTest::updateSaved(context(), app));
        fake.setBody(Endpoint::lookup, lookupAnswer());
        fake.setBody(Endpoint::searchPage, searchPage());
        // Hints are answered per request from the query's "term" value, so each expansion query
        // gets its own answer rather than one fixed body.
        fake.setHandler(Endpoint::hints, [](const RecordedRequest &request) {
            return HttpResponse::ok(FakeAppStore::hintsAnswer(hintsFor(request.queryValue("term"))), "text/xml");
        });
        service.setAnalytics(analytics.service.get());
    }
    void discoverIfNeeded() { TestSupport::runVirtual(*clock, service.discoverIfNeeded(app, "us")); }

    FakeAppStore fake;
    // The fake is declared before the client because the client's initializer reads the fake's
    // hosts, and members are constructed in declaration order.
    std::shared_ptr<AppStoreClient::AppStoreClient> client = std::make_shared<AppStoreClient::AppStoreClient>(
        Platform::sharedNetworkSession(), 0.04, 3, 8, clock,
        AppStoreClient::AppStoreHosts{fake.searchHost(), fake.lookupHost()});
    DiscoveryTest::AnalyticsProbe analytics;
    // The same client fills both client slots, so background and interactive requests all land on
    // the one fake.
    DiscoveryService service{context(), client, client, clock};
};

} // namespace

TEST_F(EndToEnd, AWholeDiscoveryStoresScoredSuggestionsAndIsNotRepeatedWithinSevenDays) {
    discoverIfNeeded();
    EXPECT_EQ(fake.requests(Endpoint::lookup).size(), 1);
    EXPECT_EQ(fake.requests(Endpoint::searchPage).size(), 1);
    // The 84 hint requests are the whole budget for this run, so any change to the seeds or the
    // expansion count shows up here first.
    EXPECT_EQ(fake.requests(Endpoint::hints).size(), 3 + 81);   // the discoverer's seeds, then the expansion
    EXPECT_EQ(service.lastError(), std::nullopt);
    EXPECT_FALSE(service.activeAppID());

    const auto rows = suggestions();
    ASSERT_GE(rows.size(), 90u);
    // A whole app discovery produces neither the "search" source of typed or searched terms nor
    // the "combination" source of seed-search pairs.
    for (const auto &row : rows) {
        EXPECT_FALSE(row.sourcesRaw.isEmpty()) << row.term.toStdString();
        EXPECT_FALSE(row.sourcesRaw.contains("search") || row.sourcesRaw.contains("combination"));
        EXPECT_FALSE(row.isDismissed || row.isStale);
    }
    // The listing's words and phrases, autocomplete, the competitor sample and the expansion, each scored.
    const struct {
        QString term;
        QStringList sources;
        // Empty for terms that autocomplete did not offer.
        std::optional<qint64> rank;
        double score;
        bool brandLike;
    } expected[] = {
        {"recipe box", {"title"}, std::nullopt, 4.5, false},
        {"drink", {"description"}, std::nullopt, -0.5, false},
        {"recipe keeper", {"autocomplete", "competitorTitle"}, 1, 6.15, false},
        {"recipe box ideas", {"autocomplete"}, 1, 3.4, false},
        {"recipe 2048", {"autocomplete"}, 4, 3.1, true},
        {"dinner ideas", {"competitorTitle"}, std::nullopt, 3.25, false},
        {"recipe keeper a list", {"autocomplete"}, 1, 3.4, false},   // from the expansion of a seed
    };
    for (const auto &e : expected) {
        const auto row = suggestion(e.term);
        ASSERT_TRUE(row) << e.term.toStdString();
        EXPECT_EQ(row->sourcesRaw, e.sources) << e.term.toStdString();
        EXPECT_EQ(row->autocompleteRank, e.rank) << e.term.toStdString();
        // The scores are compared within 1e-9, so any change to the scoring weights must update
        // these numbers.
        EXPECT_NEAR(row->score, e.score, 1e-9) << e.term.toStdString();
        EXPECT_EQ(row->isBrandLike, e.brandLike) << e.term.toStdString();
    }

    const auto events = analytics.events();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "discovery_completed");
    // The event's candidate count is the number of stored rows, not the length of any intermediate
    // list.
    EXPECT_EQ(events[0].params["candidates"].toInt(), int(rows.size()));

    // Within seven days nothing is asked again, unless forced.
    fake.clearRequests();
    // Six days is inside the seven-day bound, so the fake receives no request at all.
    clock->advance(6 * 86400.0);
    discoverIfNeeded();
    EXPECT_EQ(fake.requestCount(), 0);
    // A forced request in "US" runs despite the fresh rows, and it also restarts the seven-day
    // bound from day six.
    TestSupport::runVirtual(*clock, service.queue().enqueue(DiscoveryRequest{app.persistentID, "US", true, std::nullopt}));
    EXPECT_EQ(fake.requests(Endpoint::lookup).size(), 1);

    fake.clearRequests();
    // One second past seven days after the forced run, the rows are stale and the next check looks
    // the app up again.
    clock->advance(7 * 86400.0 + 1);
    discoverIfNeeded();
    EXPECT_EQ(fake.requests(Endpoint::lookup).size(), 1);
}
