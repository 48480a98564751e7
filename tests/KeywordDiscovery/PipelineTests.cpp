// An app discovery and a seed search through the real App Store client against
// the fake App Store on 127.0.0.1, on virtual time.
#include "KeywordDiscovery/DiscoveryPipeline.h"

#include "AppStoreClient/AppStoreClient.h"
#include "Platform/Clock.h"
#include "Platform/NetworkSession.h"
#include "Printers.h"
#include "support/FakeAppStore.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

#include <algorithm>

using namespace KeywordDiscovery;
using AppStoreClient::AppSummary;
using Endpoint = TestSupport::FakeAppStore::Endpoint;
using TestSupport::FakeAppStore;
using TestSupport::HttpResponse;
using TestSupport::RecordedRequest;

namespace {

// Builds a lookup body with at most one result, always id 100. An empty name gives zero results
// and resultCount 0, which the failure test uses for an app with no listing in the market.
QByteArray lookupAnswer(const QString &name, const QString &developer, const QString &description,
                        const QStringList &genres = {"Food & Drink"}) {
    QJsonArray results;
    if (!name.isEmpty())
        results.append(QJsonObject{{"trackId", 100}, {"trackName", name}, {"artistName", developer},
                                   {"description", description}, {"genres", QJsonArray::fromStringList(genres)}});
    return QJsonDocument(QJsonObject{{"resultCount", results.size()}, {"results", results}}).toJson();
}

// Twelve results: two recipe keepers and ten dinner idea apps.
QByteArray searchPage() {
    QJsonArray ids;
    QJsonObject lockups;
    // Ids 1 and 2 are the recipe keepers, and ids 3 to 12 are "Dinner Ideas 3" to "Dinner Ideas
    // 12". Each result has a "Maker N Ltd" developer.
    for (int id = 1; id <= 12; ++id) {
        const QString name = id == 1 ? "Recipe Keeper" : id == 2 ? "Recipe Keeper Plus" : QString("Dinner Ideas %1").arg(id);
        ids.append(QJsonObject{{"id", QString::number(id)}, {"type", "software"}});
        lockups.insert(QString::number(id), QJsonObject{{"name", name}, {"artistName", QString("Maker %1 Ltd").arg(id)}});
    }
    // Result ids sit in the software bubble of pageData. Names and developers sit in the
    // native-search-lockup map, keyed by the same id string.
    return QJsonDocument(QJsonObject{
                             {"pageData", QJsonObject{{"bubbles", QJsonArray{QJsonObject{{"name", "software"},
                                                                                         {"results", ids}}}}}},
                             {"storePlatformData", QJsonObject{{"native-search-lockup", QJsonObject{{"results", lockups}}}}},
                         })
        .toJson(QJsonDocument::Compact);
}

// Canned autocomplete answers: the three seeds get fixed lists. Any other term gets exactly one
// hint, its own text plus " list".
QStringList hintsFor(const QString &term) {
    if (term == "recipe box")
        return {"recipe box ideas", "recipe box app", "dinner recipes"};
    if (term == "recipe")
        return {"recipe keeper", "recipes", "recipe organizer"};
    if (term == "box")
        return {"box braids"};
    return {term + " list"};
}

// One progress callback as recorded. The defaulted equality lets EXPECT_EQ compare whole vectors
// of reports, and PrintTo below shows the stage by its label.
struct Report {
    int done;
    int planned;
    DiscoveryStage stage;
    friend bool operator==(const Report &, const Report &) = default;
};

void PrintTo(const Report &r, std::ostream *os) {
    *os << "(" << r.done << ", " << r.planned << ", " << r.stage.label().toStdString() << ")";
}

class PipelineTest : public ::testing::Test {
protected:
    // The client and the tests share this virtual clock, so the client's pacing only advances when
    // runVirtual or spinUntil move time.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    FakeAppStore fake;
    // The client is pointed at the fake's search and lookup hosts.
    std::shared_ptr<AppStoreClient::AppStoreClient> client = std::make_shared<AppStoreClient::AppStoreClient>(
        Platform::sharedNetworkSession(), 0.04, 1, 8, clock,
        AppStoreClient::AppStoreHosts{fake.searchHost(), fake.lookupHost()});
    // The application's options.
    DiscoveryPipeline pipeline{client, DiscoveryOptions{8, 40, 20, 150}};
    const AppStoreClient::Storefront us = AppStoreClient::Storefronts::unitedStates();
    std::vector<Report> reports;
    // Appends every progress call in order. Runs given no callback leave reports untouched.
    DiscoveryPipeline::ProgressReport onProgress = [this](int done, int planned, const DiscoveryStage &stage) {
        reports.push_back({done, planned, stage});
    };

    // Each test starts from the same store: a lookup answer for "Recipe Box" by "Acme Labs", the
    // twelve-result search page, and hints chosen by the request's term parameter.
    void SetUp() override {
        fake.setBody(Endpoint::lookup, lookupAnswer("Recipe Box", "Acme Labs", "Save recipes for dinner. Dinner ideas."));
        fake.setBody(Endpoint::searchPage, searchPage());
        fake.setHandler(Endpoint::hints, [](const RecordedRequest &request) {
            return HttpResponse::ok(FakeAppStore::hintsAnswer(hintsFor(request.queryValue("term"))), "text/xml");
        });
    }

    template <typename T>
    T run(QCoro::Task<T> task) {
        // Drives the coroutine to completion on the virtual clock and returns its value.
        return TestSupport::runVirtual(*clock, std::move(task));
    }
    // Sorted because the tests check which hint queries were sent, not the order they were sent
    // in.
    QStringList hintQueries() const {
        QStringList out;
        for (const RecordedRequest &r : fake.requests(Endpoint::hints))
            out << r.queryValue("term");
        std::sort(out.begin(), out.end());
        return out;
    }
    int count(Endpoint endpoint) const { return int(fake.requests(endpoint).size()); }
};

} // namespace

TEST_F(PipelineTest, AppDiscoveryAsksLooksUpDiscoversAndExpandsWithinTheBudget) {
    // Each case gives a budget of expansion queries and how many of them each of the three seeds
    // receives. 81 is 27 per seed; 30 gives 27 to the first seed, the remaining 3 to the second
    // and none to the third.
    const struct {
        int budget;
        QList<int> perSeed;
    } cases[] = {{81, {27, 27, 27}}, {30, {27, 3, 0}}};
    for (const auto &c : cases) {
        TestSupport::LogCapture log;
        // The fake's requests, the reports and the log are reset for each case, so the second case
        // counts only its own requests.
        fake.clearRequests();
        reports.clear();
        int interim = 0;
        QList<KeywordCandidate> discovered, expanded;
        AppDiscoveryHooks hooks;
        // The competitors hook returns an empty list, not nullopt. The failure test shows that
        // nullopt ends the run after the lookup.
        hooks.competitors = [] { return QList<AppSummary>{}; };
        hooks.interim = [&](const QList<KeywordCandidate> &) { ++interim; };
        hooks.discovered = [&](const QList<KeywordCandidate> &list) { discovered = list; };
        hooks.expanded = [&](const QList<KeywordCandidate> &list) {
            expanded = list;
            // The hook returns one less than the list size. The outcome check below expects that
            // returned number, not the list size.
            return int(list.size()) - 1;
        };
        const DiscoveryOutcome outcome = run(pipeline.runApp(100, us, c.budget, hooks, onProgress));

        // One lookup, autocomplete for the three seeds that fit the vocabulary, one search page.
        EXPECT_EQ(count(Endpoint::lookup), 1);
        EXPECT_EQ(fake.requests(Endpoint::lookup).at(0).queryValue("id"), "100");
        EXPECT_EQ(count(Endpoint::searchPage), 1);
        EXPECT_EQ(fake.requests(Endpoint::searchPage).at(0).queryValue("term"), "recipe box");
        // Then 27 queries per expansion seed until the budget is spent.
        const QStringList seeds = TermExpander::seeds(discovered, 3);
        // The expected queries are rebuilt from the seeds TermExpander takes from the discovered
        // list, added to the three seeds themselves and sorted.
        ASSERT_EQ(seeds.size(), 3);
        QStringList expected{"recipe box", "recipe", "box"};
        for (int i = 0; i < 3; ++i) {
            const QStringList queries = TermExpander::queries(seeds[i], c.perSeed[i]);
            EXPECT_EQ(queries.size(), c.perSeed[i]);
            expected += queries;
        }
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(hintQueries(), expected) << c.budget;

        // The progress reports in order.
        const int planned = std::min(81, c.budget);
        // Expansion steps are capped by the budget, so planned is 81 or 30. Reports start with one
        // lookup step, then six asking reports over four steps (three autocomplete requests and
        // the search page), with 3 of 4 appearing twice.
        std::vector<Report> expectedReports{{0, 1, DiscoveryStage::lookingUp()}};
        for (const auto &[done, total] : std::vector<std::pair<int, int>>{{0, 4}, {1, 4}, {2, 4}, {3, 4}, {3, 4}, {4, 4}})
            expectedReports.push_back({done, total, DiscoveryStage::asking()});
        // Expansion counts on from the 4 asking steps. With budget 30, the reports run from (4,
        // 34) to (34, 34), all labelled with the first seed only.
        for (int n = 0; n <= planned; ++n)
            expectedReports.push_back({4 + n, 4 + planned, DiscoveryStage::expanding(seeds.first())});
        EXPECT_EQ(reports, expectedReports) << c.budget;

        EXPECT_EQ(interim, 6);
        EXPECT_TRUE(find(discovered, "recipe box ideas"));
        EXPECT_TRUE(find(discovered, "dinner ideas"));   // shared by the sampled results
        EXPECT_FALSE(expanded.isEmpty());
        // candidates is the size of the discovered list and expanded is the hook's return value.
        // The competitor and combination counts stay 0 in app discovery.
        EXPECT_EQ(outcome, (DiscoveryOutcome{int(discovered.size()), int(expanded.size()) - 1, 0, 0, std::nullopt}));
        EXPECT_TRUE(log.contains(QtInfoMsg, QString("Discovery produced %1 candidates, %2 added by expansion.")
                                                .arg(outcome.candidates)
                                                .arg(outcome.expanded)));
    }
}

TEST_F(PipelineTest, AppDiscoveryFailuresEndWithTheirSentences) {
    TestSupport::LogCapture log;
    // No listing in the market: nothing else is asked.
    fake.setBody(Endpoint::lookup, lookupAnswer("", "", ""));
    // The message names the storefront's country, and the lookup is the only request made.
    const auto germany = AppStoreClient::Storefronts::germany();
    EXPECT_EQ(run(pipeline.runApp(100, germany, 81, {}, onProgress)),
              (DiscoveryOutcome{0, 0, 0, 0, QString("The App Store has no details for this app in Germany right now.")}));
    EXPECT_EQ(fake.requestCount(), 1);
    EXPECT_EQ(reports, (std::vector<Report>{{0, 1, DiscoveryStage::lookingUp()}}));

    // The lookup fails.
    fake.setHandler(Endpoint::lookup, [](const RecordedRequest &) { return HttpResponse::withStatus(500); });
    EXPECT_EQ(run(pipeline.runApp(100, us, 81, {})).message,
              "The App Store answered with status 500. Vemra tries again with the next run.");

    // No seed in the listing.
    fake.setBody(Endpoint::lookup, lookupAnswer("Calm", "Calm", "", {}));
    // Name and developer are both "Calm", the description is empty and there are no genres, so no
    // seed remains. The failure is also logged as critical with the app id and storefront code.
    EXPECT_EQ(run(pipeline.runApp(100, us, 81, {})).message,
              "This app's title and description gave no usable words. Add keywords by hand.");
    EXPECT_TRUE(log.contains(QtCriticalMsg, "No seeds for app 100 in us."));

    // Every request of the discoverer fails; the candidates of the listing are not kept.
    fake.setBody(Endpoint::lookup, lookupAnswer("Recipe Box", "Acme Labs", "Save recipes for dinner."));
    fake.setHandler(Endpoint::hints, [](const RecordedRequest &) { return HttpResponse::withStatus(500); });
    fake.setHandler(Endpoint::searchPage, [](const RecordedRequest &) { return HttpResponse::withStatus(500); });
    bool discovered = false;
    AppDiscoveryHooks hooks;
    hooks.discovered = [&](const QList<KeywordCandidate> &) { discovered = true; };
    // The lookup works, but every hint and search page request fails. The discovered hook is never
    // called, and the outcome carries only the retry sentence.
    EXPECT_EQ(run(pipeline.runApp(100, us, 81, hooks)),
              (DiscoveryOutcome{0, 0, 0, 0,
                                QString("The App Store did not answer, so there are no suggestions yet. Vemra tries "
                                        "again later.")}));
    EXPECT_FALSE(discovered);
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Hints for \"recipe box\" failed: httpStatus(500)"));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Ranking for \"recipe box\" failed: httpStatus(500)"));

    // An app deleted during the lookup ends the request quietly.
    fake.clearRequests();
    // A competitors hook returning nullopt ends the run with an empty outcome and no message.
    // Since clearRequests, the lookup is the only request counted.
    hooks.competitors = [] { return std::optional<QList<AppSummary>>(); };
    EXPECT_EQ(run(pipeline.runApp(100, us, 81, hooks)), DiscoveryOutcome{});
    EXPECT_EQ(fake.requestCount(), 1);
}

TEST_F(PipelineTest, ACancelledAppDiscoveryEndsWithoutASentence) {
    // Hints never answer, so the run stays in the asking stage until it is cancelled.
    fake.setHandler(Endpoint::hints, [](const RecordedRequest &) { return HttpResponse::hang(); });
    Platform::CancellationSource source;
    auto running = pipeline.runApp(100, us, 81, {}, onProgress, source.token());
    // Let the paced requests go out until the three autocomplete requests hang.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return count(Endpoint::hints) >= 3; }, clock.get()));
    ASSERT_EQ(count(Endpoint::hints), 3);
    source.cancel();
    // Cancelling gives an empty outcome with no sentence. The search page is never requested, and
    // the last report is still the start of asking.
    EXPECT_EQ(run(std::move(running)), DiscoveryOutcome{});
    EXPECT_EQ(count(Endpoint::searchPage), 0);
    EXPECT_EQ(reports.back(), (Report{0, 4, DiscoveryStage::asking()}));
}

TEST_F(PipelineTest, SeedSearchUsesAStoredTopAppListOrAsksForTheSearchPage) {
    QStringList mined;
    SeedSearchHooks hooks;
    hooks.expanded = [](const QList<KeywordCandidate> &list) { return int(list.size()); };
    // The stored list of top app titles replaces the search page: it reaches mine unchanged and no
    // search page request is made.
    hooks.storedTopAppTitles = [](const QString &) { return std::optional<QStringList>({"Recipe Keeper", "Meal Prep"}); };
    hooks.mine = [&](const QStringList &titles) {
        mined = titles;
        return 2;
    };
    hooks.combine = [] { return 3; };
    // The outcome takes 28 from expansion, 2 from mine and 3 from combine. Progress runs from 0 to
    // 27 of 27 expanding steps, followed by one zero report each for mining and combining.
    const DiscoveryOutcome stored = run(pipeline.runSeed("recipe box", us, hooks, onProgress));
    EXPECT_EQ(stored, (DiscoveryOutcome{0, 28, 2, 3, std::nullopt}));   // two hints for the seed, one per letter
    EXPECT_EQ(count(Endpoint::searchPage), 0);
    EXPECT_EQ(mined, (QStringList{"Recipe Keeper", "Meal Prep"}));
    QStringList queries = TermExpander::queries("recipe box", 27);
    std::sort(queries.begin(), queries.end());
    EXPECT_EQ(hintQueries(), queries);
    std::vector<Report> expected;
    for (int n = 0; n <= 27; ++n)
        expected.push_back({n, 27, DiscoveryStage::expanding("recipe box")});
    expected.push_back({0, 0, DiscoveryStage::mining()});
    expected.push_back({0, 0, DiscoveryStage::combining()});
    EXPECT_EQ(reports, expected);

    // Nothing stored: one search page, whose first ten names are mined.
    std::optional<QString> fetchedTerm;
    // An empty stored list counts as nothing stored, so the search page is fetched and handed to
    // rankingFetched before mining.
    hooks.storedTopAppTitles = [](const QString &) { return std::optional<QStringList>(QStringList{}); };
    hooks.rankingFetched = [&](const AppStoreClient::SearchRanking &ranking) {
        fetchedTerm = ranking.term;
        return true;
    };
    run(pipeline.runSeed("recipe box", us, hooks));
    EXPECT_EQ(count(Endpoint::searchPage), 1);
    EXPECT_EQ(fetchedTerm, "recipe box");
    // Only the first ten of the twelve names are mined, in page order, so the last one is "Dinner
    // Ideas 10" from id 10.
    ASSERT_EQ(mined.size(), 10);
    EXPECT_EQ(mined.first(), "Recipe Keeper");
    EXPECT_EQ(mined.last(), "Dinner Ideas 10");

    // The app went away meanwhile, or the search page failed: the step counts 0.
    mined.clear();
    // When rankingFetched returns false, the competitor step counts 0.
    hooks.rankingFetched = [](const AppStoreClient::SearchRanking &) { return false; };
    EXPECT_EQ(run(pipeline.runSeed("recipe box", us, hooks)).fromCompetitors, 0);
    // With a 404 page and no rankingFetched hook, expansion and combine still count. The mined
    // list is still empty after both runs, so mine was called in neither.
    fake.setHandler(Endpoint::searchPage, [](const RecordedRequest &) { return HttpResponse::withStatus(404); });
    hooks.rankingFetched = {};
    EXPECT_EQ(run(pipeline.runSeed("recipe box", us, hooks)), (DiscoveryOutcome{0, 28, 0, 3, std::nullopt}));
    EXPECT_TRUE(mined.isEmpty());
}

TEST_F(PipelineTest, SeedSearchSaysWhenNothingIsNewAndStopsWhenCancelled) {
    // With no hooks set, the test expects zero counts and the nothing-new sentence.
    EXPECT_EQ(run(pipeline.runSeed("recipe box", us, {})),
              (DiscoveryOutcome{0, 0, 0, 0,
                                QString("The App Store suggests nothing new around that term. Try a shorter one.")}));

    fake.clearRequests();
    reports.clear();
    Platform::CancellationSource source;
    SeedSearchHooks hooks;
    // The cancel inside the expanded hook keeps the 28 written rows. It skips the search page and
    // combine, whose 1 never reaches the outcome.
    hooks.expanded = [&](const QList<KeywordCandidate> &list) {
        source.cancel();   // cancelled as the expansion's rows are written
        return int(list.size());
    };
    hooks.combine = [] { return 1; };
    EXPECT_EQ(run(pipeline.runSeed("recipe box", us, hooks, onProgress, source.token())),
              (DiscoveryOutcome{0, 28, 0, 0, std::nullopt}));
    EXPECT_EQ(count(Endpoint::searchPage), 0);
    EXPECT_EQ(reports.back().stage, DiscoveryStage::expanding("recipe box"));
    // The stage label puts the seed in curly single quotes.
    EXPECT_EQ(DiscoveryStage::expanding("recipe box").label(), "Expanding \u2018recipe box\u2019");
}
