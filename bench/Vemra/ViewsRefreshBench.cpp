// A full refresh of 1,000 keywords with the main window open, against the
// same refresh with no window open.
//
// The application is assembled as at launch (VemraApp: the tracking client
// with its pacing of 0.04 s between request starts, 3 retries, 8 at once) over
// a store of one app with 500 terms in two storefronts (1,000 keywords), a
// month of daily checks each, the top-app lists of every search (icons served
// as PNG files), five chosen competitors that rank in every search and 2,000
// suggestions. The fake App Store runs on its own thread, so that its work
// does not count as the main thread's. Each search answer moves the app's
// rank and its competitors' places, so every job stores a snapshot, usually an
// event, the top-app list and the keyword's difficulty: about 1,000 saves per
// run.
//
//   BM_Refresh/scene:0   headless: no window (the paced run the windows are compared to)
//   BM_Refresh/scene:1   the main window on the app's tracking tab
//   BM_Refresh/scene:2   the main window on the app's research tab
//   BM_Refresh/scene:3   the main window on the app's competitors tab
//   BM_Refresh/scene:4   the main window on the app's insights tab
//   BM_Refresh/scene:5   the suggested-keywords sheet of the app open over the
//                        tracking tab
//
// Counters per run:
//   wall_s               the run's wall time
//   ms_per_job           wall time per job (the pacing floor is 40 ms)
//   cpu_core_percent     the process's CPU time (every thread) over the wall time
//   main_cpu_percent     the main thread's CPU time over the wall time
//   wall_ratio           wall time over the median headless wall time
//   extra_cpu_percent    (process CPU − the median headless CPU) over the wall
//                        time: what the windows cost, in percent of one core
//   latency_median_ms    an event posted to the main thread from another thread
//   latency_p95_ms       every 25 ms during the run: how long until the main
//   latency_max_ms       thread handled it
//
// Each run happens an hour after the one before on the application's clock,
// so that no search result is served from its 15-minute cache.
//
// Goal with a window open: wall_ratio ≤ 1.05, extra_cpu_percent < 10 and
// latency_median_ms ≤ 2. The machine's other load shows in every figure:
// read the medians of several repetitions (--benchmark_repetitions, 3 by
// default) and compare them with the headless run of the same session.
#include "Platform/Allocator.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Shell/Scenes.h"
#include "Vemra/Shell/TrayAvailability.h"
#include "Vemra/Shell/MainWindow.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/NotificationCenter.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Tracking/DailyActivity.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "Vemra/Views/Main/MainView.h"
#include "Vemra/Views/Main/MainViewModel.h"

#include "support/FakeAppStore.h"

#include "SmokeRun.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <thread>

using namespace Vemra;

namespace {

const int termCount = BenchSupport::sized(500, 5);
constexpr int historyDays = 30;
constexpr int suggestionCount = 2000;
constexpr qint64 ownAdamID = 4242;
constexpr int resultCount = 60;
constexpr int competitorCount = 5;

// The chosen competitors' App Store ids.
constexpr qint64 competitorID(int index) { return 2'000'001 + index; }

class SilentCenter : public NotificationCenter {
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

// The real clock, moved an hour ahead before each run: the application's
// cache of recent search results (15 minutes) then serves none of them.
class LaterEachRun final : public Platform::Clock {
public:
    void moveOn() { m_offsetSecs += 3600; }
    QDateTime now() const override { return m_system.now().addSecs(m_offsetSecs); }
    double uptime() const override { return m_system.uptime(); }
    QCoro::Task<void> sleep(double seconds, Platform::CancellationToken token) override {
        return m_system.sleep(seconds, std::move(token));
    }

private:
    Platform::SystemClock m_system;
    qint64 m_offsetSecs = 0;
};

double processCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

qint64 steadyNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// The fake App Store on a thread of its own. Search answers: 60 results in
// which the app stands at a place that moves with every run.
class AppStoreThread : public QThread {
public:
    std::atomic<int> round{0};
    QUrl searchHost, lookupHost;

    void startAndWait() {
        start();
        std::unique_lock lock(m_mutex);
        m_ready.wait(lock, [this] { return m_isReady; });
    }

protected:
    void run() override {
        TestSupport::FakeAppStore store;
        const QByteArray icon = iconPNG();
        const QString lookupBase = store.lookupHost().toString(QUrl::StripTrailingSlash);
        store.setHandler(TestSupport::FakeAppStore::Endpoint::searchPage,
                         [this, lookupBase](const TestSupport::RecordedRequest &request) {
                             const int term = request.queryValue("term").section(' ', -1).toInt();
                             return TestSupport::HttpResponse::ok(searchPage(term, round.load(), lookupBase));
                         });
        store.lookupServer().setFallback([icon](const TestSupport::RecordedRequest &) {
            return TestSupport::HttpResponse::ok(icon, "image/png");
        });
        {
            std::lock_guard lock(m_mutex);
            searchHost = store.searchHost();
            lookupHost = store.lookupHost();
            m_isReady = true;
        }
        m_ready.notify_all();
        exec();
    }

private:
    static QByteArray iconPNG() {
        QImage image(100, 100, QImage::Format_ARGB32_Premultiplied);
        image.fill(QColor(0x3a, 0x6e, 0xa5));
        QPainter painter(&image);
        painter.fillRect(20, 20, 60, 60, QColor(0xf2, 0xc1, 0x4e));
        painter.end();
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }

    static QByteArray searchPage(int term, int round, const QString &lookupBase) {
        const int own = 1 + (term * 7 + round * 13) % 90;   // beyond 60: not ranked
        // One competitor in the top ten of every search, another further down in every other one.
        const int first = 2 + (term + round) % 9;
        const int second = term % 2 ? 0 : 15 + (term * 3 + round) % 40;
        QJsonArray results;
        QJsonObject lockups;
        for (int i = 1; i <= resultCount; ++i) {
            qint64 id = 1'000'000 + qint64(term) * 7 + i;
            if (i == own)
                id = ownAdamID;
            else if (i == first)
                id = competitorID(term % competitorCount);
            else if (i == second)
                id = competitorID((term + 2) % competitorCount);
            results.append(QJsonObject{{"id", QString::number(id)}, {"type", "software"}});
            if (i <= 10)
                lockups.insert(QString::number(id),
                               QJsonObject{{"name", QStringLiteral("App %1").arg(id)},
                                           {"artistName", QStringLiteral("Developer %1").arg(id)},
                                           {"artwork", QJsonObject{{"url", QStringLiteral("%1/icon/%2/{w}x{h}{c}.{f}")
                                                                                .arg(lookupBase)
                                                                                .arg(id)}}}});
        }
        QJsonObject bubble{{"name", "software"}, {"results", results}, {"totalCount", 5000}};
        const QJsonObject page{
            {"pageData", QJsonObject{{"bubbles", QJsonArray{bubble}}}},
            {"storePlatformData", QJsonObject{{"native-search-lockup", QJsonObject{{"results", lockups}}}}},
        };
        return QJsonDocument(page).toJson(QJsonDocument::Compact);
    }

    std::mutex m_mutex;
    std::condition_variable m_ready;
    bool m_isReady = false;
};

// Events posted from another thread every 25 ms; the main thread notes how
// long each waited.
class LatencyProbe : public QObject {
public:
    struct Posted : QEvent {
        explicit Posted(qint64 at) : QEvent(QEvent::User), postedAt(at) {}
        qint64 postedAt;
    };

    void start() {
        m_latencies.clear();
        m_running = true;
        m_thread = std::thread([this] {
            while (m_running) {
                QCoreApplication::postEvent(this, new Posted(steadyNs()));
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
            }
        });
    }
    void stop() {
        m_running = false;
        if (m_thread.joinable())
            m_thread.join();
        QCoreApplication::removePostedEvents(this, QEvent::User);
    }
    std::vector<double> latencies() const { return m_latencies; }

protected:
    bool event(QEvent *event) override {
        if (event->type() != QEvent::User)
            return QObject::event(event);
        m_latencies.push_back(double(steadyNs() - static_cast<Posted *>(event)->postedAt) / 1e6);
        return true;
    }

private:
    std::atomic<bool> m_running{false};
    std::thread m_thread;
    std::vector<double> m_latencies;
};

double percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t at = std::min(values.size() - 1, std::size_t(p * double(values.size() - 1) + 0.5));
    return values[at];
}

double median(std::vector<double> values) { return percentile(std::move(values), 0.5); }

void spin(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

// Runs the event loop until the task has ended.
void finish(QCoro::Task<void> task) {
    QEventLoop loop;
    bool done = false;
    auto wrapper = [](QCoro::Task<void> t, bool *flag, QEventLoop *loop) -> QCoro::Task<void> {
        co_await std::move(t);
        *flag = true;
        loop->quit();
    };
    auto running = wrapper(std::move(task), &done, &loop);
    if (!done)
        loop.exec();
}

// The application, its store and the fake App Store, shared by every run.
struct World {
    QTemporaryDir home;
    AppStoreThread appStore;
    std::shared_ptr<LaterEachRun> clock = std::make_shared<LaterEachRun>();
    std::unique_ptr<Platform::UserDefaults> defaults;
    std::unique_ptr<VemraApp> app;
    std::unique_ptr<Scenes> scenes;
    PersistentID appID = 0;
    std::vector<double> headlessWall, headlessCpu;

    World() {
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_DATA_HOME", home.filePath("share").toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
        qputenv("XDG_CACHE_HOME", home.filePath("cache").toUtf8());
        appStore.startAndWait();

        defaults = std::make_unique<Platform::UserDefaults>(home.filePath("defaults.ini"));
        defaults->setValue(TrackingSettingsKeys::autoRefreshEnabled, false);
        defaults->setValue(TrackingSettingsKeys::notificationsEnabled, false);
        defaults->setValue(AnalyticsSettingsKeys::promptShown, true);
        defaults->setValue(ViewSettingsKeys::onboardingCompleted, true);
        VemraApp::Surroundings surroundings;
        surroundings.defaults = defaults.get();
        surroundings.clock = clock;
        surroundings.hosts = AppStoreClient::AppStoreHosts{appStore.searchHost, appStore.lookupHost};
        surroundings.notificationCenter = std::make_shared<SilentCenter>();
        surroundings.wakeNotifier = std::make_shared<NoWake>();
        app = std::make_unique<VemraApp>(std::move(surroundings));
        fill();
        // A desktop with a tray, as most users': closing the window after a
        // scene leaves the application running (without a tray it would quit).
        scenes = std::make_unique<Scenes>(*app, std::make_unique<TrayAvailability>([] { return true; }));
    }

    ~World() {
        scenes.reset();
        app.reset();
        appStore.quit();
        appStore.wait();
    }

    void fill() {
        ModelContext &context = app->container().mainContext();
        const QDateTime now = clock->now();
        TrackedApp tracked(ownAdamID, "Lumen", "Bench Dev", std::nullopt, std::nullopt, QStringLiteral("Light meter"),
                           {QStringLiteral("Photo & Video")}, now.addDays(-60), "us");
        tracked.setMarkets({"us", "de"});
        tracked.factsCheckedAt = now;
        for (int c = 0; c < competitorCount; ++c)
            tracked.competitorIDs << competitorID(c);
        auto writer = context.writer();
        if (!writer.insert(tracked))
            qFatal("insert failed");
        appID = tracked.persistentID;
        for (int c = 0; c < competitorCount; ++c) {
            CompetitorApp competitor(competitorID(c), QStringLiteral("Rival %1").arg(c + 1),
                                     QStringLiteral("Rival Dev %1").arg(c + 1), std::nullopt, std::nullopt,
                                     now.addDays(-50));
            competitor.appID = appID;
            if (!writer.insert(competitor))
                qFatal("insert failed");
        }
        std::vector<Keyword> keywords;
        for (int t = 0; t < termCount; ++t)
            for (const char *code : {"us", "de"}) {
                Keyword keyword(QStringLiteral("term %1").arg(t), QString::fromLatin1(code), now.addDays(-40).addSecs(t),
                                false);
                keyword.appID = appID;
                keyword.popularity = 5 + t % 90;
                keyword.popularityUpdatedAt = now;
                keyword.difficulty = t % 100;
                keyword.difficultyUpdatedAt = now;
                if (!writer.insert(keyword))
                    qFatal("insert failed");
                keywords.push_back(keyword);

                std::vector<TopAppEntry> entries;
                for (int i = 1; i <= 10; ++i) {
                    const qint64 id = i == 2 + t % 9 ? competitorID(t % competitorCount) : 1'000'000 + qint64(t) * 7 + i;
                    entries.push_back({id, QStringLiteral("App %1").arg(id), QStringLiteral("Developer %1").arg(id),
                                       QUrl(appStore.lookupHost.toString(QUrl::StripTrailingSlash) +
                                            QStringLiteral("/icon/%1/100x100bb.png").arg(id)),
                                       1000 + t});
                }
                TermTopApps list(keyword.term, keyword.storefrontCode, now.addDays(-1), entries, std::nullopt);
                if (!writer.insert(list))
                    qFatal("insert failed");
            }
        for (int s = 0; s < suggestionCount; ++s) {
            // A quarter of them share a tracked term (the run measures those too).
            const QString term = s % 4 == 0 ? QStringLiteral("term %1").arg(s / 4) : QStringLiteral("idea %1").arg(s);
            KeywordSuggestion suggestion(term, s % 2 ? "de" : "us", {QStringLiteral("autocomplete")}, s % 10,
                                         double(s % 97), now, false, false);
            suggestion.appID = appID;
            if (!writer.insert(suggestion))
                qFatal("insert failed");
        }
        if (!writer.save())
            qFatal("save failed");
        for (int day = historyDays; day >= 1; --day) {
            for (std::size_t k = 0; k < keywords.size(); ++k) {
                const int wave = int(k * 7 + day) % 40;
                const std::optional<qint64> position =
                    (k + day) % 11 ? std::optional<qint64>(1 + qint64(k % 50) + (wave < 20 ? wave : 40 - wave))
                                   : std::nullopt;
                RankSnapshot snapshot(now.addDays(-day), position, 5000, std::nullopt);
                snapshot.keywordID = keywords[k].persistentID;
                if (!writer.insert(snapshot))
                    qFatal("insert failed");
            }
        }
        if (!writer.save())
            qFatal("save failed");
    }

    // Waits until the work the last run queued (measurements) is done.
    void settle() {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 120'000 &&
               (app->metrics().isRunning() || app->runner().isRefreshing() || app->discovery().activeAppID()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        spin(300);
    }
};

World &world() {
    static std::unique_ptr<World> shared;
    if (!shared)
        shared = std::make_unique<World>();
    return *shared;
}

enum class Scene { headless, tracking, research, competitors, insights, sheet };

KeywordTab tabOf(Scene scene) {
    switch (scene) {
    case Scene::research: return KeywordTab::research;
    case Scene::competitors: return KeywordTab::competitors;
    case Scene::insights: return KeywordTab::insights;
    default: return KeywordTab::tracking;
    }
}

void BM_Refresh(benchmark::State &state) {
    const auto scene = Scene(state.range(0));
    World &w = world();
    MainWindow *window = nullptr;
    if (scene != Scene::headless) {
        window = w.scenes->openMainWindow(true);
        window->resize(MainWindow::defaultWidth, MainWindow::defaultHeight);
        MainViewModel &model = window->view()->model();
        model.setSelectedAppID(w.appID);
        model.setTab(tabOf(scene));
        spin(1500);
        if (scene == Scene::sheet) {
            model.setShowingDiscovery(true);
            spin(1500);
            if (!window->view()->discoverySheet())
                qFatal("the suggested-keywords sheet did not open");
        }
    }
    w.settle();

    LatencyProbe probe;
    double wall = 0, cpu = 0, mainCpu = 0;
    int jobs = 0;
    for (auto _ : state) {
        w.appStore.round.fetch_add(1);
        w.clock->moveOn();
        probe.start();
        QElapsedTimer timer;
        timer.start();
        const double cpuBefore = processCpuMs();
        const double mainBefore = threadCpuMs();
        finish(w.app->runner().refreshAllKeywords());
        wall = double(timer.nsecsElapsed()) / 1e9;
        cpu = processCpuMs() - cpuBefore;
        mainCpu = threadCpuMs() - mainBefore;
        probe.stop();
        jobs = w.app->runner().total();
    }
    const std::vector<double> latencies = probe.latencies();
    state.counters["jobs"] = jobs;
    state.counters["wall_s"] = wall;
    state.counters["ms_per_job"] = 1000.0 * wall / std::max(jobs, 1);
    state.counters["cpu_core_percent"] = 100.0 * cpu / (1000.0 * wall);
    state.counters["main_cpu_percent"] = 100.0 * mainCpu / (1000.0 * wall);
    state.counters["latency_median_ms"] = median(latencies);
    state.counters["latency_p95_ms"] = percentile(latencies, 0.95);
    state.counters["latency_max_ms"] = percentile(latencies, 1.0);
    if (scene == Scene::headless) {
        w.headlessWall.push_back(wall);
        w.headlessCpu.push_back(cpu);
    } else if (!w.headlessWall.empty()) {
        state.counters["wall_ratio"] = wall / median(w.headlessWall);
        state.counters["extra_cpu_percent"] = 100.0 * (cpu - median(w.headlessCpu)) / (1000.0 * wall);
    }
    if (window) {
        window->view()->model().setShowingDiscovery(false);
        // Hidden, not closed: with no tray (as offscreen) a closed main window
        // ends the application, and the next run's loop with it.
        window->hide();
    }
    w.settle();
}
BENCHMARK(BM_Refresh)
    ->ArgName("scene")
    ->Arg(int(Scene::headless))
    ->Arg(int(Scene::tracking))
    ->Arg(int(Scene::research))
    ->Arg(int(Scene::competitors))
    ->Arg(int(Scene::insights))
    ->Arg(int(Scene::sheet))
    ->Iterations(1)
    ->Repetitions(BenchSupport::sized(3, 1))
    ->Unit(benchmark::kSecond)
    ->UseRealTime();

} // namespace

int main(int argc, char **argv) {
    Platform::tuneAllocator();   // as the application's main does
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QApplication::setQuitOnLastWindowClosed(false);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
