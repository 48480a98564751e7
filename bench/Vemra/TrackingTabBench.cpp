// The rows of the tracking tab for an app with 1,000 keywords checked daily
// for a year (365,000 snapshots), as the tab builds them on every store save:
// each keyword's checks read and turned into a row with its one-day and
// seven-day change and its 30-day trend points, the rows filtered and sorted.
// Goal: under 50 ms from the store to the sorted rows, under 5 ms to sort the
// rows again when the user clicks a header.
#include "Vemra/Views/Keywords/KeywordSort.h"
#include "Vemra/Views/Keywords/SparklineView.h"
#include "Vemra/Views/Keywords/TrackingTabView.h"

#include "Vemra/Store/ModelContainer.h"

#include "SmokeRun.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace Vemra;

namespace {

const int keywordCount = BenchSupport::sized(1000, 20);
const int days = BenchSupport::sized(365, 7);
const QDateTime firstDay(QDate(2025, 1, 1), QTime(6, 0), Qt::UTC);

struct YearOfTracking {
    QTemporaryDir folder;
    std::unique_ptr<ModelContainer> container;
    TrackedApp app;
    QDateTime now;
};

const char *const words[] = {"photo", "editor", "habit", "tracker", "budget", "planner", "sleep", "sounds",
                             "recipe", "notes", "scanner", "pdf", "timer", "focus", "journal", "weather"};

YearOfTracking &tracking() {
    static std::unique_ptr<YearOfTracking> shared;
    if (shared)
        return *shared;
    shared = std::make_unique<YearOfTracking>();
    YearOfTracking &s = *shared;
    StoreError error;
    s.container = ModelContainer::open(s.folder.filePath("Vemra.store"), &error);
    if (!s.container)
        qFatal("store: %s", qPrintable(error.message));
    ModelContext &context = s.container->mainContext();
    s.app = TrackedApp(1, "Bench", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, firstDay, "us");
    s.app.setMarkets({"us", "de", "gb"});
    auto writer = context.writer();
    if (!writer.insert(s.app))
        qFatal("insert failed");
    std::vector<PersistentID> keywords;
    for (int k = 0; k < keywordCount; ++k) {
        const QString term = QStringLiteral("%1 %2 %3")
                                 .arg(QLatin1String(words[k % 16]), QLatin1String(words[(k / 16) % 16]))
                                 .arg(k);
        Keyword keyword(term, k % 3 == 0 ? "de" : "us", firstDay.addSecs(k), false);
        keyword.appID = s.app.persistentID;
        if (k % 4)
            keyword.popularity = 5 + k % 96;
        if (k % 5)
            keyword.difficulty = k % 101;
        if (!writer.insert(keyword))
            qFatal("insert failed");
        keywords.push_back(keyword.persistentID);
        if (k % 10 == 0) {
            RankEvent event(firstDay.addDays(days - 1), RankingEngine::RankEventKind::moved, 20, 9, true);
            event.keywordID = keyword.persistentID;
            if (!writer.insert(event))
                qFatal("insert failed");
        }
    }
    if (!writer.save())
        qFatal("save failed");
    for (int day = 0; day < days; ++day) {
        for (int k = 0; k < keywordCount; ++k) {
            const int wave = (k * 7 + day) % 60;
            const std::optional<qint64> position =
                (k + day) % 9 ? std::optional<qint64>(1 + (k % 150) + (wave < 30 ? wave : 60 - wave)) : std::nullopt;
            RankSnapshot snapshot(firstDay.addDays(day), position, 5000, std::nullopt);
            snapshot.keywordID = keywords[size_t(k)];
            if (!writer.insert(snapshot))
                qFatal("insert failed");
        }
        if (!writer.save())
            qFatal("save failed");
    }
    s.now = firstDay.addDays(days - 1).addSecs(3600);
    return s;
}

// From the store to the sorted rows: what the tab does on every store save.
void BM_TrackingRowsFromStore(benchmark::State &state) {
    YearOfTracking &s = tracking();
    const ModelContext &context = s.container->mainContext();
    KeywordFilter filter;
    if (state.range(0) == 1)
        filter.text = "photo";
    if (state.range(0) == 2) {
        filter.minPopularity = 40;
        filter.includesUnranked = false;
    }
    const KeywordSortOrder order = keywordSortOrder({KeywordSortField::rank, true});
    qsizetype shown = 0;
    for (auto _ : state) {
        auto rows = TrackingTabView::buildRows(context, s.app, filter, order, s.now);
        if (!rows.ok())
            state.SkipWithError("read failed");
        shown = rows->shown.size();
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = double(shown);
    state.SetLabel(state.range(0) == 0 ? "no filter" : state.range(0) == 1 ? "text filter" : "bounds");
}
BENCHMARK(BM_TrackingRowsFromStore)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

// The 30-day trend points of every row, as the visible part of the table draws them.
void BM_TrendPointsOfEveryRow(benchmark::State &state) {
    YearOfTracking &s = tracking();
    auto rows = TrackingTabView::buildRows(s.container->mainContext(), s.app, {}, {}, s.now);
    for (auto _ : state)
        for (const KeywordRow &row : rows->all)
            benchmark::DoNotOptimize(SparklineView::points(row.observations, 30, s.now));
}
BENCHMARK(BM_TrendPointsOfEveryRow)->Unit(benchmark::kMillisecond);

// A header click: the built rows sorted again by another column.
void BM_ResortRows(benchmark::State &state) {
    YearOfTracking &s = tracking();
    auto rows = TrackingTabView::buildRows(s.container->mainContext(), s.app, {}, {}, s.now);
    const auto field = KeywordSortField(state.range(0));
    const KeywordSortOrder order = keywordSortOrder({field, false});
    for (auto _ : state)
        benchmark::DoNotOptimize(sortedKeywordRows(rows->all, order));
    state.SetLabel(rawValue(field).toStdString() + " descending");
}
BENCHMARK(BM_ResortRows)
    ->Arg(int(KeywordSortField::term))
    ->Arg(int(KeywordSortField::rank))
    ->Arg(int(KeywordSortField::daily))
    ->Arg(int(KeywordSortField::opportunity))
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
