// The store at the size of a year of tracking: 1,000 keywords checked daily for
// 365 days (365,000 snapshots with 200 packed result ids each), written in one
// transaction per day. The reads every view needs on start — the latest snapshot
// and the 30-day history of every keyword — are measured on that store and on a
// store of one month, to show their cost does not grow with the history length.
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"

#include "SmokeRun.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <map>

using namespace Vemra;

namespace {

const int keywordCount = BenchSupport::sized(1000, 10);
constexpr int idsPerList = 200;
const QDateTime firstDay(QDate(2025, 1, 1), QTime(6, 0), Qt::UTC);

struct YearStore {
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    std::vector<PersistentID> keywords;
    QDateTime lastDay;
    double writeSeconds = 0;
    qint64 fileBytes = 0;
};

// Builds (once per length) a store with `days` daily checks of every keyword.
YearStore &store(int days) {
    static std::map<int, std::unique_ptr<YearStore>> stores;
    auto &slot = stores[days];
    if (slot)
        return *slot;
    slot = std::make_unique<YearStore>();
    YearStore &s = *slot;
    StoreError error;
    s.container = ModelContainer::open(s.folder.filePath("Vemra.store"), &error);
    if (!s.container)
        qFatal("store: %s", qPrintable(error.message));
    ModelContext &context = s.container->mainContext();

    TrackedApp app(1, "Bench", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, firstDay, "us");
    auto writer = context.writer();
    if (!writer.insert(app))
        qFatal("insert failed: %s", qPrintable(writer.error().message));
    for (int k = 0; k < keywordCount; ++k) {
        Keyword keyword(QStringLiteral("term %1").arg(k), "us", firstDay, false);
        keyword.appID = app.persistentID;
        if (!writer.insert(keyword))
            qFatal("insert failed: %s", qPrintable(writer.error().message));
        s.keywords.push_back(keyword.persistentID);
    }
    if (!writer.save())
        qFatal("save failed: %s", qPrintable(writer.error().message));

    QElapsedTimer timer;
    timer.start();
    QList<qint64> ids(idsPerList);
    for (int day = 0; day < days; ++day) {
        const QDateTime fetchedAt = firstDay.addDays(day);
        for (int k = 0; k < keywordCount; ++k) {
            for (int i = 0; i < idsPerList; ++i)
                ids[i] = 1'000'000'000LL + k * 1000 + (i + day) % 997;
            RankSnapshot snapshot(fetchedAt, (k + day) % 7 ? std::optional<qint64>((k + day) % 200 + 1) : std::nullopt,
                                  5000, packResultIDs(ids));
            snapshot.keywordID = s.keywords[size_t(k)];
            if (!writer.insert(snapshot))
                qFatal("insert failed: %s", qPrintable(writer.error().message));
        }
        if (!writer.save())
            qFatal("save failed: %s", qPrintable(writer.error().message));
    }
    s.writeSeconds = timer.elapsed() / 1000.0;
    s.lastDay = firstDay.addDays(days - 1);
    s.fileBytes = QFileInfo(s.folder.filePath("Vemra.store")).size() +
                  QFileInfo(s.folder.filePath("Vemra.store-wal")).size();
    return s;
}

void BM_WriteDailySnapshots(benchmark::State &state) {
    const int days = int(state.range(0));
    for (auto _ : state) {
        YearStore &s = store(days);
        state.SetIterationTime(s.writeSeconds);
        state.counters["rows"] = double(days) * keywordCount;
        state.counters["rows_per_s"] = double(days) * keywordCount / s.writeSeconds;
        state.counters["store_MB"] = double(s.fileBytes) / 1e6;
    }
}
BENCHMARK(BM_WriteDailySnapshots)->Arg(31)->Arg(365)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// Latest snapshot (with its packed list) and the 30-day history of all 1,000 keywords.
void BM_ReadLatestAndMonthOfEveryKeyword(benchmark::State &state) {
    YearStore &s = store(int(state.range(0)));
    const ModelContext &context = s.container->mainContext();
    const QDateTime since = s.lastDay.addDays(-29);
    size_t observations = 0;
    for (auto _ : state) {
        observations = 0;
        for (const PersistentID keyword : s.keywords) {
            auto latest = context.latestSnapshot(keyword);
            auto history = context.positions(keyword, since);
            benchmark::DoNotOptimize(latest);
            observations += history.valueOr({}).size();
        }
    }
    if (observations != size_t(keywordCount) * 30)
        state.SkipWithError("unexpected history length");
    state.counters["per_keyword_us"] = benchmark::Counter(
        double(keywordCount) * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ReadLatestAndMonthOfEveryKeyword)->Arg(31)->Arg(365)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
