// One whole app discovery up to its candidates, with the application's options
// (8 seeds, 40 autocomplete seeds, a sample of 20, 150 candidates) and an
// expansion budget of 81 queries: the lookup, the seeds' autocomplete requests,
// the search page, the 81 expansion requests, candidate collection, scoring and
// filtering. The listing is a realistic one (a 4,000-character description,
// five competitors with descriptions, ten hints per answer, 50 results with 20
// listings on the search page).
//
//   BM_AppDiscoveryHttp     the real App Store client (no pacing, no retries)
//                           against the fake App Store on 127.0.0.1.
//                           own_ms: the run without the time in which at least
//                           one App Store request was outstanding.
//   BM_AppDiscoveryInMemory an App Store in the process that answers at once:
//                           the pipeline's own cost and nothing else.
//   BM_AppDiscoveryWithStore the application's whole app discovery (the
//                           discovery run of the discovery service) against
//                           the App Store that answers at once and an on-disk
//                           store: the pipeline plus every store step (the
//                           interim syncs while the discoverer reports, the
//                           final sync of up to 150 candidates with retiring,
//                           the expansion merge), each saved. Argument 0: a
//                           first discovery (empty store); 1: a rediscovery
//                           (the rows of an earlier run are updated).
//   BM_FinalSync            the final sync alone: 150 candidates into a
//                           storefront holding 150 earlier rows (half of them
//                           measured, so retiring deletes some and flags the
//                           rest stale), then the save.
// The goal for own_ms and for the whole discovery with the store is well under 150 ms.
#include "AppStoreClient/AppStoreClient.h"
#include "KeywordDiscovery/DiscoveryPipeline.h"
#include "Platform/NetworkSession.h"
#include "Vemra/Discovery/DiscoveryRun.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Discovery/SuggestionStore.h"
#include "Vemra/Store/ModelContainer.h"

#include "support/FakeAppStore.h"

#include "SmokeRun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace KeywordDiscovery;
using AppStoreClient::AppStoreSearching;
using AppStoreClient::AppSummary;
using AppStoreClient::SearchRanking;
using AppStoreClient::Storefront;

namespace {

// Twenty-four words used both for descriptions and for BM_FinalSync's terms.
const QStringList foodWords{"recipe",  "dinner", "healthy", "meal",    "grocery", "cooking", "kitchen", "vegan",
                            "chicken", "pasta",  "salad",   "soup",    "baking",  "bread",   "family",  "quick",
                            "budget",  "lunch",  "snack",   "dessert", "keto",    "diet",    "nutrition", "plan"};

// A deterministic word walk: the next index is i*31+7 reduced modulo 1000003, and a period follows
// a word when i%7==0. Seed 3 starts "meal grocery soup ", since the indices 3, 100 and 3107 map to
// words 3, 4 and 11 and none is a multiple of 7. The loop stops once the size reaches
// `characters`, so the text can overshoot by one word.
QString descriptionText(int seed, int characters) {
    QString text;
    int i = seed;
    while (text.size() < characters) {
        text += foodWords[i % foodWords.size()] + (i % 7 == 0 ? QStringLiteral(". ") : QStringLiteral(" "));
        i = i * 31 + 7;
        i %= 1000003;
    }
    return text;
}

AppSummary app() {
    AppSummary a;
    // Id 100 is the id the benchmarks pass to runApp and the id written into lookupBody.
    a.id = 100;
    a.name = "Recipe Box \u2013 Meal Planner & Grocery List";
    a.developer = "Acme Kitchen Labs";
    a.subtitle = "Cook healthy dinners fast";
    a.descriptionText = descriptionText(3, 4000);
    a.genres = {"Food & Drink", "Lifestyle"};
    return a;
}

// Five competitors with ids 200–204, each with a 3,000-character description from seeds 11–15.
QList<AppSummary> competitors() {
    const QStringList names{"Paprika Recipe Manager", "Mealime \u2013 Meal Plans & Recipes", "Whisk: Recipes & Meal Planner",
                            "Yummly Recipes & Cooking", "Plan to Eat \u2013 Meal Planner"};
    const QStringList subtitles{"Organize recipes & groceries", "Healthy meal planning", "Save recipes, plan meals",
                                "Cooking made easy", "Family dinner planner"};
    QList<AppSummary> list;
    for (int i = 0; i < names.size(); ++i) {
        AppSummary c;
        c.id = 200 + i;
        c.name = names[i];
        c.developer = QStringLiteral("Maker %1 Inc").arg(i);
        c.subtitle = subtitles[i];
        c.descriptionText = descriptionText(11 + i, 3000);
        list.append(c);
    }
    return list;
}

// Ten hints per term: "term tail" for each tail except index 7, which is replaced by the unrelated
// "weather today".
QStringList hintsFor(const QString &term) {
    static const QStringList tails{"app", "ideas", "for kids", "planner", "free", "easy", "healthy", "list", "book",
                                   "organizer"};
    QStringList hints;
    for (int i = 0; i < tails.size(); ++i)
        hints << (i == 7 ? QStringLiteral("weather today") : term + QLatin1Char(' ') + tails[i]);
    return hints;
}

// Shared by searchPageBody and InstantStore::ranking, so the HTTP and in-memory benchmarks see the
// same 50 results with 20 listings.
constexpr int resultCount = 50;
constexpr int listingCount = 20;

// The kind cycles every five and the letter runs from 'A', so i=0 gives "Recipe Keeper A" and i=7
// gives "Meal Planner Pro H"; the 20 listings use letters A–T.
QString resultName(int i) {
    static const QStringList kinds{"Recipe Keeper", "Meal Planner Pro", "Dinner Ideas", "Healthy Recipes",
                                   "Grocery List & Meal Plan"};
    return kinds[i % kinds.size()] + QStringLiteral(" %1").arg(QChar(u'A' + i));
}

// Ids 1000–1049 go into the bubble, and only the first 20 get a lockup; this page carries no
// totalCount.
QByteArray searchPageBody() {
    QJsonArray ids;
    QJsonObject lockups;
    for (int i = 0; i < resultCount; ++i) {
        const QString id = QString::number(1000 + i);
        ids.append(QJsonObject{{"id", id}, {"type", "software"}});
        if (i < listingCount)
            lockups.insert(id, QJsonObject{{"name", resultName(i)}, {"artistName", QStringLiteral("Studio %1 Ltd").arg(i)},
                                           {"subtitle", "Plan meals and cook"}});
    }
    return QJsonDocument(QJsonObject{
                             {"pageData", QJsonObject{{"bubbles", QJsonArray{QJsonObject{{"name", "software"},
                                                                                         {"results", ids}}}}}},
                             {"storePlatformData", QJsonObject{{"native-search-lockup", QJsonObject{{"results", lockups}}}}},
                         })
        .toJson(QJsonDocument::Compact);
}

// The lookup entry is built from app() itself, so the HTTP path looks up the same listing that
// InstantStore::lookup returns.
QByteArray lookupBody() {
    const AppSummary a = app();
    const QJsonObject entry{{"trackId", double(a.id)}, {"trackName", a.name}, {"artistName", a.developer},
                            {"description", *a.descriptionText}, {"genres", QJsonArray::fromStringList(a.genres)}};
    return QJsonDocument(QJsonObject{{"resultCount", 1}, {"results", QJsonArray{entry}}}).toJson();
}

// Answers at once from the same data, without HTTP.
class InstantStore final : public AppStoreSearching {
public:
    // Counts ranking, hints and lookup calls; searchApps is not counted.
    int requests = 0;
    // Echoes the term and storefront and fills the same 50 ids and 20 listings as searchPageBody,
    // with totalCount 50.
    QCoro::Task<SearchRanking> ranking(QString term, Storefront storefront, Platform::CancellationToken) override {
        ++requests;
        SearchRanking r;
        r.term = term;
        r.storefront = storefront;
        for (int i = 0; i < resultCount; ++i) {
            r.appIDs << 1000 + i;
            if (i < listingCount) {
                AppSummary s;
                s.id = 1000 + i;
                s.name = resultName(i);
                s.developer = QStringLiteral("Studio %1 Ltd").arg(i);
                s.subtitle = "Plan meals and cook";
                r.apps.insert(s.id, s);
            }
        }
        r.totalCount = resultCount;
        co_return r;
    }
    QCoro::Task<QStringList> hints(QString term, Storefront, Platform::CancellationToken) override {
        ++requests;
        co_return hintsFor(term);
    }
    // The id is ignored; every lookup yields app().
    QCoro::Task<std::optional<AppSummary>> lookup(qint64, Storefront, Platform::CancellationToken) override {
        ++requests;
        co_return app();
    }
    QCoro::Task<QList<AppSummary>> searchApps(QString, Storefront, qint64, Platform::CancellationToken) override {
        co_return QList<AppSummary>{};
    }
};

// Measures the time in which at least one request of the inner client is outstanding.
class TimedSearching final : public AppStoreSearching {
public:
    // Wraps the inner client so the pipeline's requests pass through begin() and end().
    explicit TimedSearching(std::shared_ptr<AppStoreSearching> inner) : m_inner(std::move(inner)) {}
    double waitedMs = 0;
    int requests = 0;

    QCoro::Task<SearchRanking> ranking(QString t, Storefront s, Platform::CancellationToken c) override {
        begin();
        // begin() runs before the await and end() after it, so a request counts as outstanding for
        // its whole wait.
        auto result = co_await m_inner->ranking(t, s, c);
        end();
        co_return result;
    }
    QCoro::Task<QStringList> hints(QString t, Storefront s, Platform::CancellationToken c) override {
        begin();
        auto result = co_await m_inner->hints(t, s, c);
        end();
        co_return result;
    }
    QCoro::Task<std::optional<AppSummary>> lookup(qint64 id, Storefront s, Platform::CancellationToken c) override {
        begin();
        auto result = co_await m_inner->lookup(id, s, c);
        end();
        co_return result;
    }
    // Passed straight through, so searchApps is neither timed nor counted.
    QCoro::Task<QList<AppSummary>> searchApps(QString t, Storefront s, qint64 l, Platform::CancellationToken c) override {
        return m_inner->searchApps(t, s, l, c);
    }

private:
    // The timer starts only when the outstanding count goes from 0 to 1, and end() adds time only
    // when it returns to 0. For example, A runs 0–10 ms and B runs 5–20 ms: the union is 20 ms
    // added once, not 25.
    void begin() {
        ++requests;
        if (m_outstanding++ == 0)
            m_timer.start();
    }
    void end() {
        if (--m_outstanding == 0)
            waitedMs += double(m_timer.nsecsElapsed()) / 1e6;
    }
    std::shared_ptr<AppStoreSearching> m_inner;
    int m_outstanding = 0;
    QElapsedTimer m_timer;
};

// Drives a task to completion from plain code by wrapping it in a coroutine that stores the result
// and quits the loop.
template <typename T>
T finish(QCoro::Task<T> task) {
    std::optional<T> value;
    QEventLoop loop;
    auto wrapper = [](QCoro::Task<T> t, std::optional<T> *out, QEventLoop *loop) -> QCoro::Task<void> {
        out->emplace(co_await std::move(t));
        loop->quit();
    };
    // `running` keeps the wrapper task alive until the result has been taken.
    auto running = wrapper(std::move(task), &value, &loop);
    // If the task finished before this point, quit() has already run before exec(), and exec()
    // would then never return, so the loop runs only while no value exists.
    if (!value)
        loop.exec();
    return *value;
}

const DiscoveryOptions applicationOptions{8, 40, 20, 150};
// Three seeds' worth of expansion queries.
constexpr int expansionBudget = 3 * TermExpander::queriesPerSeed;

struct Counts {
    int candidates = 0;
    int expanded = 0;
};

// Competitors are returned from a copy captured by value. The discovered and expanded callbacks
// write list sizes into `counts` by reference, so `counts` must outlive every run that uses these
// hooks.
AppDiscoveryHooks hooks(Counts &counts) {
    AppDiscoveryHooks h;
    const QList<AppSummary> stored = competitors();
    h.competitors = [stored] { return std::optional<QList<AppSummary>>(stored); };
    h.discovered = [&counts](const QList<KeywordCandidate> &list) { counts.candidates = int(list.size()); };
    h.expanded = [&counts](const QList<KeywordCandidate> &list) { return counts.expanded = int(list.size()); };
    return h;
}

void BM_AppDiscoveryHttp(benchmark::State &state) {
    TestSupport::FakeAppStore fake;
    const QByteArray page = searchPageBody();
    fake.setBody(TestSupport::FakeAppStore::Endpoint::lookup, lookupBody());
    fake.setBody(TestSupport::FakeAppStore::Endpoint::searchPage, page);
    fake.setHandler(TestSupport::FakeAppStore::Endpoint::hints, [](const TestSupport::RecordedRequest &request) {
        return TestSupport::HttpResponse::ok(TestSupport::FakeAppStore::hintsAnswer(hintsFor(request.queryValue("term"))),
                                             "text/xml");
    });
    auto client = std::make_shared<AppStoreClient::AppStoreClient>(
        Platform::sharedNetworkSession(), 0, 0, 8, Platform::Clock::system(),
        AppStoreClient::AppStoreHosts{fake.searchHost(), fake.lookupHost()});
    // The pipeline sees only the timing wrapper, so every App Store request of a run is measured.
    auto timed = std::make_shared<TimedSearching>(client);
    const DiscoveryPipeline pipeline(timed, applicationOptions);

    double ownMs = 0, totalMs = 0;
    Counts counts;
    for (auto _ : state) {
        // The counters are reset per iteration, so waitedMs and requests describe one run.
        timed->waitedMs = 0;
        timed->requests = 0;
        QElapsedTimer timer;
        timer.start();
        finish(pipeline.runApp(100, AppStoreClient::Storefronts::unitedStates(), expansionBudget, hooks(counts)));
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        totalMs += elapsed;
        // Own time is wall time minus the union of request waits; with a 40 ms run and 30 ms
        // waited, it is 10 ms.
        ownMs += elapsed - timed->waitedMs;
    }
    // The times are averages per run, while requests, candidates and expanded come from the last
    // run.
    const double runs = double(state.iterations());
    state.counters["own_ms"] = ownMs / runs;
    state.counters["total_ms"] = totalMs / runs;
    state.counters["requests"] = timed->requests;
    state.counters["candidates"] = counts.candidates;
    state.counters["expanded"] = counts.expanded;
}
// Five iterations normally and one in a smoke run.
BENCHMARK(BM_AppDiscoveryHttp)->Iterations(BenchSupport::sized(5, 1))->Unit(benchmark::kMillisecond);

void BM_AppDiscoveryInMemory(benchmark::State &state) {
    auto store = std::make_shared<InstantStore>();
    const DiscoveryPipeline pipeline(store, applicationOptions);
    Counts counts;
    for (auto _ : state) {
        store->requests = 0;
        finish(pipeline.runApp(100, AppStoreClient::Storefronts::unitedStates(), expansionBudget, hooks(counts)));
    }
    state.counters["requests"] = store->requests;
    state.counters["candidates"] = counts.candidates;
    state.counters["expanded"] = counts.expanded;
}
BENCHMARK(BM_AppDiscoveryInMemory)->Unit(benchmark::kMillisecond);

// A store in a temporary folder with the app of the benchmark and its competitors.
struct BenchStore {
    // Declared before the container, so the folder is created first and removed only after the
    // container is destroyed.
    QTemporaryDir folder;
    std::unique_ptr<Vemra::ModelContainer> container;
    Vemra::TrackedApp app;

    // Opens the store, inserts the tracked app and one competitor row per competitor linked to it,
    // records their ids on the app, updates it and saves; any failure stops the process.
    BenchStore() {
        Vemra::StoreError error;
        container = Vemra::ModelContainer::open(folder.filePath("Vemra.store"), &error);
        if (!container)
            qFatal("store: %s", qPrintable(error.message));
        const AppSummary listing = ::app();
        app = Vemra::TrackedApp(listing.id, listing.name, listing.developer, std::nullopt, std::nullopt,
                                listing.subtitle, listing.genres, QDateTime::currentDateTimeUtc(), "us");
        auto writer = context().writer();
        if (!writer.insert(app))
            qFatal("insert app");
        for (const AppSummary &c : competitors()) {
            Vemra::CompetitorApp row(c.id, c.name, c.developer, c.subtitle, std::nullopt, QDateTime::currentDateTimeUtc());
            // Uses the persistentID of the app inserted above.
            row.appID = app.persistentID;
            if (!writer.insert(row))
                qFatal("insert competitor");
            app.competitorIDs << c.id;
        }
        if (!writer.update(app) || !writer.save())
            qFatal("save");
    }
    Vemra::ModelContext &context() { return container->mainContext(); }
    // Returns -1 when the count fails.
    qint64 suggestionCount() { return context().count<Vemra::KeywordSuggestion>().valueOr(-1); }
};

void BM_AppDiscoveryWithStore(benchmark::State &state) {
    // Argument 1 runs one discovery before timing, so every timed run rediscovers over existing
    // rows. Argument 0 gives each iteration a fresh, empty store.
    const bool rediscovery = state.range(0) == 1;
    auto store = std::make_shared<InstantStore>();
    std::unique_ptr<BenchStore> bench = std::make_unique<BenchStore>();
    Vemra::DiscoveryRun::Outcome outcome;
    // Captures `bench` by reference, so after it is replaced the next discovery uses the new
    // store.
    auto discover = [&] {
        Vemra::DiscoveryRun run(bench->context(), store, Vemra::DiscoveryService::options());
        outcome = finish(run.runApp(bench->app.persistentID, AppStoreClient::Storefronts::unitedStates(),
                                    Vemra::DiscoveryService::expansionBudget));
    };
    if (rediscovery)
        discover();
    for (auto _ : state) {
        if (!rediscovery) {
            state.PauseTiming();
            // Replacing the pointer destroys the previous store and its folder while timing is
            // paused.
            bench = std::make_unique<BenchStore>();
            state.ResumeTiming();
        }
        store->requests = 0;
        discover();
    }
    state.counters["requests"] = store->requests;
    state.counters["candidates"] = outcome.candidates;
    state.counters["expanded"] = outcome.expanded;
    // Rows, like the outcome, reflect the last iteration.
    state.counters["rows"] = double(bench->suggestionCount());
}
BENCHMARK(BM_AppDiscoveryWithStore)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_FinalSync(benchmark::State &state) {
    constexpr int count = 150;
    QList<KeywordCandidate> candidates;
    for (int i = 0; i < count; ++i) {
        // Word i%24, then word (7i+3)%24, then a letter from i/24. For example, i=0 gives "recipe
        // meal a" and i=24 gives "recipe meal b", so the letter keeps all 150 terms distinct.
        const QString term = foodWords[i % foodWords.size()] + QLatin1Char(' ') + foodWords[(i * 7 + 3) % foodWords.size()] +
                             QStringLiteral(" %1").arg(QChar(char16_t(u'a' + i / foodWords.size())));
        candidates.append(KeywordCandidate::make(term, {CandidateSource::autocomplete}, i % 10 + 1, 2.0 + i % 7));
    }
    std::unique_ptr<BenchStore> bench;
    for (auto _ : state) {
        state.PauseTiming();
        bench = std::make_unique<BenchStore>();
        {
            // 150 earlier rows: every other one still found, half of them measured.
            auto writer = bench->context().writer();
            for (int i = 0; i < count; ++i) {
                // Even rows reuse a candidate's term; odd rows get " old" appended, so no
                // candidate matches them.
                const QString term = i % 2 == 0 ? candidates[i].term : candidates[i].term + QStringLiteral(" old");
                Vemra::KeywordSuggestion row(term, "us", {"title"}, std::nullopt, 3.0, QDateTime::currentDateTimeUtc(),
                                             false, false);
                row.appID = bench->app.persistentID;
                // Rows with i%4 of 0 or 1 get a difficulty: half of all rows, covering both
                // matched and unmatched ones.
                if (i % 4 < 2)
                    row.difficulty = 40;
                if (!writer.insert(row))
                    qFatal("insert suggestion");
            }
            if (!writer.save())
                qFatal("save suggestions");
        }
        // Only the sync and its save are timed; building and seeding the store is excluded.
        state.ResumeTiming();
        auto writer = bench->context().writer();
        const auto synced = Vemra::SuggestionStore::sync(candidates, bench->app, "us", true, bench->context(), writer,
                                                         QDateTime::currentDateTimeUtc());
        if (!synced.ok() || !writer.save())
            qFatal("sync");
    }
    // Row count after the last iteration's sync.
    state.counters["rows_after"] = double(bench->suggestionCount());
}
BENCHMARK(BM_FinalSync)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    // Turns off info messages of the discovery logging category, so logging does not enter the
    // measured time.
    QLoggingCategory::setFilterRules(QStringLiteral("com.velquarisoft.Vemra.discovery.info=false"));
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
