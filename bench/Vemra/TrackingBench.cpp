// A full tracking run of 1,000 keywords (500 terms × 2 storefronts) through the
// real App Store client against the fake App Store on 127.0.0.1, on a store
// that already holds `days` of daily history per keyword (result lists only for
// the last 90 days, as after pruning).
//
// Reported per job:
//   own_ms_per_job  the run's own cost: everything but the time spent awaiting
//                   the App Store client (transfer, pacing)
//   total_ms_per_job the whole run
// The own cost should stay well under 2 ms and not grow with `days`.
//
// BM_PacedRun makes the same run over fewer terms with the tracking client's
// pacing (0.04 s between request starts), as the application does.
//
// Both report cpu_percent: the process's CPU time (all threads, the fake App
// Store included) as a share of the run's wall time. Waiting for the App Store
// and for the next paced start happens in the event loop and costs nothing, so
// a paced run stays at a few percent of one core.
#include "AppStoreClient/AppStoreClient.h"
#include "Platform/NetworkSession.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "support/FakeAppStore.h"

#include "SmokeRun.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <ctime>

using namespace Vemra;

namespace {

const int termCount = BenchSupport::sized(500, 5);
constexpr int idsPerPage = 100;

// Measures how long the runner waits for the App Store.
class TimedSearching : public AppStoreClient::AppStoreSearching {
public:
    explicit TimedSearching(AppStoreClient::AppStoreSearching &inner) : m_inner(inner) {}
    double waitedMs = 0;

    QCoro::Task<AppStoreClient::SearchRanking> ranking(QString term, AppStoreClient::Storefront storefront,
                                                       Platform::CancellationToken token) override {
        QElapsedTimer timer;
        timer.start();
        auto result = co_await m_inner.ranking(term, storefront, token);
        waitedMs += double(timer.nsecsElapsed()) / 1e6;
        co_return result;
    }
    QCoro::Task<QStringList> hints(QString t, AppStoreClient::Storefront s, Platform::CancellationToken c) override {
        return m_inner.hints(t, s, c);
    }
    QCoro::Task<std::optional<AppStoreClient::AppSummary>> lookup(qint64 id, AppStoreClient::Storefront s,
                                                                  Platform::CancellationToken c) override {
        return m_inner.lookup(id, s, c);
    }
    QCoro::Task<QList<AppStoreClient::AppSummary>> searchApps(QString t, AppStoreClient::Storefront s, qint64 l,
                                                              Platform::CancellationToken c) override {
        return m_inner.searchApps(t, s, l, c);
    }

private:
    AppStoreClient::AppStoreSearching &m_inner;
};

class NoCenter : public NotificationCenter {
public:
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

// Runs the event loop until the task has ended; the loop sleeps while nothing happens.
template <typename T>
void finish(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    auto wrapper = [](QCoro::Task<T> t, bool *flag, QEventLoop *loop) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
        loop->quit();
    };
    auto running = wrapper(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

// CPU time of the whole process (every thread), in milliseconds.
double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

QList<qint64> page(int term) {
    QList<qint64> ids;
    for (int i = 0; i < idsPerPage; ++i)
        ids << 1'000'000 + term * 7 + i;
    return ids;
}

// Two apps, `terms` terms shared between them, each in the US and Germany,
// `days` daily snapshots per keyword.
void fillStore(ModelContext &context, int terms, int days, const QDateTime &now) {
    TrackedApp a(1, "Alpha", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now, "us");
    TrackedApp b(2, "Beta", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now, "us");
    auto writer = context.writer();
    if (!writer.insert(a) || !writer.insert(b))
        qFatal("insert failed: %s", qPrintable(writer.error().message));
    std::vector<Keyword> keywords;
    for (int t = 0; t < terms; ++t) {
        for (const char *code : {"us", "de"}) {
            Keyword keyword(QStringLiteral("term %1").arg(t), QString::fromLatin1(code), now, false);
            keyword.appID = (t % 2) ? a.persistentID : b.persistentID;
            if (!writer.insert(keyword))
                qFatal("insert failed: %s", qPrintable(writer.error().message));
            keywords.push_back(keyword);
        }
    }
    if (!writer.save())
        qFatal("save failed: %s", qPrintable(writer.error().message));
    for (int day = days; day >= 1; --day) {
        const QDateTime at = now.addDays(-day);
        for (std::size_t k = 0; k < keywords.size(); ++k) {
            const auto ids = page(int(k / 2));
            RankSnapshot snapshot(at, qint64(k % 120) + 1, 5000, day <= 90 ? packResultIDs(ids) : std::nullopt);
            snapshot.keywordID = keywords[k].persistentID;
            if (!writer.insert(snapshot))
                qFatal("insert failed: %s", qPrintable(writer.error().message));
        }
        if (!writer.save())
            qFatal("save failed: %s", qPrintable(writer.error().message));
    }
}

// Full runs over `terms` × 2 keywords with the given client settings.
void measureRuns(benchmark::State &state, int terms, int days, double minimumInterval, qint64 maxRetries,
                 qint64 maxConcurrent) {
    QTemporaryDir dir;
    StoreError error;
    auto container = ModelContainer::open(dir.filePath("Vemra.store"), &error);
    if (!container) {
        state.SkipWithError(error.message.toStdString().c_str());
        return;
    }
    ModelContext &context = container->mainContext();
    fillStore(context, terms, days, QDateTime::currentDateTimeUtc());

    TestSupport::FakeAppStore fake;
    fake.setHandler(TestSupport::FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &request) {
        const int term = request.queryValue("term").section(' ', 1).toInt();
        return TestSupport::HttpResponse::ok(TestSupport::FakeAppStore::searchPage(page(term), 5000, page(term).mid(0, 10)));
    });
    AppStoreClient::AppStoreClient client(Platform::sharedNetworkSession(), minimumInterval, maxRetries,
                                          maxConcurrent, Platform::Clock::system(),
                                          {fake.searchHost(), fake.lookupHost()});
    TimedSearching timed(client);
    Platform::UserDefaults defaults(dir.filePath("defaults.ini"));
    NotificationService notifications(std::make_shared<NoCenter>(), defaults);
    TrackingRunner runner(context, timed, notifications, defaults);

    double ownMs = 0, totalMs = 0, cpuMs = 0;
    int jobs = 0;
    for (auto _ : state) {
        timed.waitedMs = 0;
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = processCpuMs();
        finish(runner.refreshAllKeywords());
        cpuMs += processCpuMs() - cpuBefore;
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        totalMs += elapsed;
        ownMs += elapsed - timed.waitedMs;
        jobs += runner.total();
    }
    state.counters["jobs_per_run"] = double(runner.total());
    state.counters["own_ms_per_job"] = ownMs / std::max(jobs, 1);
    state.counters["total_ms_per_job"] = totalMs / std::max(jobs, 1);
    state.counters["cpu_percent"] = 100.0 * cpuMs / std::max(totalMs, 1.0);
    state.counters["snapshots"] = double(context.count<RankSnapshot>().valueOr(-1));
}

void BM_FullRun(benchmark::State &state) { measureRuns(state, termCount, int(state.range(0)), 0, 0, 4); }
BENCHMARK(BM_FullRun)->Arg(0)->Arg(30)->Arg(365)->Iterations(BenchSupport::sized(2, 1))->Unit(benchmark::kMillisecond);

// The tracking client's settings: 0.04 s between starts, 3 retries, 8 at once.
void BM_PacedRun(benchmark::State &state) { measureRuns(state, int(state.range(0)), 0, 0.04, 3, 8); }
BENCHMARK(BM_PacedRun)->Arg(BenchSupport::sized(50, 5))->Iterations(BenchSupport::sized(2, 1))->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
