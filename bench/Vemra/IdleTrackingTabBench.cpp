// The tracking tab left open and idle: 1,000 keywords, of which 100 moved in
// the last day and so show the pulsing bell. Measured: the process's CPU time
// over a fixed span of the tab's clock (the system clock here, so that the
// pulse's frames run as they do for a user), as a percentage of one core.
// Goal: under 1 % (optimised build).
//
// Two cases: the keyword table has the focus (/0, as after clicking a row),
// and the quick-add field has it (/1), where Qt's text cursor blinks too.
//
//   bench_idle_tracking_tab [--benchmark_filter=...]   (QT_QPA_PLATFORM=offscreen)
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/DailyActivity.h"
#include "Vemra/Tracking/NotificationCenter.h"
#include "Vemra/Views/Keywords/KeywordSort.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Keywords/TrackingTabView.h"

#include <QApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include "SmokeRun.h"

#include <ctime>

using namespace Vemra;

namespace {

const int keywordCount = BenchSupport::sized(1000, 20);
const int movedCount = BenchSupport::sized(100, 2);
const double spanSeconds = BenchSupport::sized(20.0, 0.5);

class SilentNotifications : public NotificationCenter {
public:
    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override {
        co_return NotificationAuthorizationStatus::denied;
    }
    QCoro::Task<bool> requestAuthorization() override { co_return false; }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
};

class NoWake : public WakeNotifier {
public:
    std::shared_ptr<void> addObserver(std::function<void()>) override { return std::make_shared<int>(0); }
};

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// Runs the event loop until `seconds` of `clock` have passed.
void idle(Platform::Clock &clock, double seconds) {
    const double until = clock.uptime() + seconds;
    while (clock.uptime() < until) {
        QEventLoop loop;
        QTimer::singleShot(int(std::max(1.0, (until - clock.uptime()) * 1000.0)), &loop, &QEventLoop::quit);
        loop.exec();
    }
}

void BM_IdleTrackingTab(benchmark::State &state) {
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", QFile::encodeName(home.filePath("data")));
    Platform::UserDefaults defaults(home.filePath("defaults.ini"));
    std::shared_ptr<Platform::Clock> clock = Platform::Clock::system();
    VemraApp::Surroundings surroundings;
    surroundings.defaults = &defaults;
    surroundings.clock = clock;
    surroundings.hosts = AppStoreClient::AppStoreHosts{QUrl("http://127.0.0.1:9"), QUrl("http://127.0.0.1:9")};
    surroundings.notificationCenter = std::make_shared<SilentNotifications>();
    surroundings.wakeNotifier = std::make_shared<NoWake>();
    VemraApp app(std::move(surroundings));

    // 1,000 keywords with a week of checks; every tenth moved an hour ago.
    ModelContext &context = app.container().mainContext();
    const QDateTime now = clock->now();
    TrackedApp tracked(1, "Bench", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now.addDays(-30), "us");
    {
        auto writer = context.writer();
        if (!writer.insert(tracked) || !writer.save())
            return state.SkipWithError("app not stored");
    }
    {
        auto writer = context.writer();
        for (int k = 0; k < keywordCount; ++k) {
            Keyword keyword(QStringLiteral("keyword number %1").arg(k), "us", now.addDays(-8).addSecs(k), false);
            keyword.appID = tracked.persistentID;
            keyword.popularity = 5 + k % 90;
            if (!writer.insert(keyword))
                return state.SkipWithError("keyword not stored");
            for (int day = 7; day >= 0; --day) {
                RankSnapshot snapshot(now.addDays(-day).addSecs(-7200), 1 + (k + day) % 180, 200, std::nullopt);
                snapshot.keywordID = keyword.persistentID;
                if (!writer.insert(snapshot))
                    return state.SkipWithError("check not stored");
            }
            if (k % (keywordCount / movedCount) == 0) {
                RankEvent event(now.addSecs(-3600), RankingEngine::RankEventKind::moved, 20, 9, true);
                event.keywordID = keyword.persistentID;
                if (!writer.insert(event))
                    return state.SkipWithError("event not stored");
            }
        }
        if (!writer.save())
            return state.SkipWithError("save failed");
    }

    TrackingTabView tab(app.environment(), tracked.persistentID, KeywordFilter{}, 0, keywordSortOrder({}), 0, 0,
                        PerAppPreferences(defaults), clock);
    tab.resize(1040, 680);
    tab.show();
    idle(*clock, 1.0);   // laid out, first painted
    auto *table = tab.findChild<KeywordTableView *>();
    if (!table || !table->isAnimating())
        return state.SkipWithError("the bells do not pulse");
    if (state.range(0) == 0)
        table->setFocus();
    else
        tab.findChild<QWidget *>("quickAddField")->setFocus();
    idle(*clock, 1.0);

    double percent = 0;
    for (auto _ : state) {
        const double cpuBefore = processCpuSeconds();
        const double clockBefore = clock->uptime();
        idle(*clock, spanSeconds);
        const double span = clock->uptime() - clockBefore;
        percent = 100.0 * (processCpuSeconds() - cpuBefore) / span;
    }
    state.counters["core_percent"] = percent;
    state.counters["span_s"] = spanSeconds;
    state.SetLabel(state.range(0) == 0 ? "table focused" : "quick-add field focused");
}
BENCHMARK(BM_IdleTrackingTab)->Arg(0)->Arg(1)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
