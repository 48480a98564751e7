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
#include "AppStoreClient/AppStoreClient.h"
#include "Platform/NetworkSession.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "support/FakeAppStore.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Vemra;

namespace {

constexpr int termCount = 500;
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

template <typename T>
void finish(QCoro::Task<T> task) {
    bool done = false;
    auto wrapper = [](QCoro::Task<T> t, bool *flag) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
    };
    auto running = wrapper(std::move(task), &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 5);
}

QList<qint64> page(int term) {
    QList<qint64> ids;
    for (int i = 0; i < idsPerPage; ++i)
        ids << 1'000'000 + term * 7 + i;
    return ids;
}

// Two apps, 500 terms each in the US and Germany, `days` daily snapshots each.
void fillStore(ModelContext &context, int days, const QDateTime &now) {
    TrackedApp a(1, "Alpha", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now, "us");
    TrackedApp b(2, "Beta", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now, "us");
    auto writer = context.writer();
    if (!writer.insert(a) || !writer.insert(b))
        qFatal("insert failed: %s", qPrintable(writer.error().message));
    std::vector<Keyword> keywords;
    for (int t = 0; t < termCount; ++t) {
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

void BM_FullRun(benchmark::State &state) {
    const int days = int(state.range(0));
    QTemporaryDir dir;
    StoreError error;
    auto container = ModelContainer::open(dir.filePath("Vemra.store"), &error);
    if (!container) {
        state.SkipWithError(error.message.toStdString().c_str());
        return;
    }
    ModelContext &context = container->mainContext();
    fillStore(context, days, QDateTime::currentDateTimeUtc());

    TestSupport::FakeAppStore fake;
    fake.setHandler(TestSupport::FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &request) {
        const int term = request.queryValue("term").section(' ', 1).toInt();
        return TestSupport::HttpResponse::ok(TestSupport::FakeAppStore::searchPage(page(term), 5000, page(term).mid(0, 10)));
    });
    AppStoreClient::AppStoreClient client(Platform::sharedNetworkSession(), 0, 0, 4, Platform::Clock::system(),
                                          {fake.searchHost(), fake.lookupHost()});
    TimedSearching timed(client);
    Platform::UserDefaults defaults(dir.filePath("defaults.ini"));
    NotificationService notifications(std::make_shared<NoCenter>(), defaults);
    TrackingRunner runner(context, timed, notifications, defaults);

    double ownMs = 0, totalMs = 0;
    int jobs = 0;
    for (auto _ : state) {
        timed.waitedMs = 0;
        QElapsedTimer timer;
        timer.start();
        finish(runner.refreshAllKeywords());
        const double elapsed = double(timer.nsecsElapsed()) / 1e6;
        totalMs += elapsed;
        ownMs += elapsed - timed.waitedMs;
        jobs += runner.total();
    }
    state.counters["jobs_per_run"] = double(runner.total());
    state.counters["own_ms_per_job"] = ownMs / std::max(jobs, 1);
    state.counters["total_ms_per_job"] = totalMs / std::max(jobs, 1);
    state.counters["snapshots"] = double(context.count<RankSnapshot>().valueOr(-1));
}
BENCHMARK(BM_FullRun)->Arg(0)->Arg(30)->Arg(365)->Iterations(2)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
