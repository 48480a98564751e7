// Cold start of the application: from starting the process to the first paint
// of the window "main", and the resident memory at that moment, with a store of
// 1,000 keywords and a year of daily history (365,000 snapshots, result lists
// kept for the last 90 days as the application's pruning leaves them, and the
// rank events of the year), against an empty store for comparison.
//
// The executable is the one of this build (compiled with the automation
// channel, which reports the first paint and the memory). It runs on Xvfb when
// that is installed, else on Qt's offscreen platform. Each repetition is one
// launch (read the median; on a busy machine the wall time mostly measures the
// other load, so the process's own CPU time until the paint is reported too);
// the application is quit with "Quit Vemra" after its first paint (the action
// itself: with the empty store the first-run sheet is open, and Ctrl+Q sent to
// the main window then does not reach it).
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

#include "support/AutomationClient.h"
#include "support/FakeDesktop.h"

#include "SmokeRun.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QEventLoop>
#include <QProcess>
#include <QSettings>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTimer>
#include <benchmark/benchmark.h>

#include <ctime>
#include <map>

using namespace Vemra;

namespace {

const int keywordCount = BenchSupport::sized(1000, 10);
constexpr int idsPerList = 200;
constexpr int listDays = 90;

// The display of every launch; main() owns it, so it ends with the benchmark.
TestSupport::XvfbServer *display = nullptr;

// A port on 127.0.0.1 that nobody listens on (the App Store is never asked).
quint16 closedPort() {
    static const quint16 port = [] {
        QTcpServer probe;
        if (!probe.listen(QHostAddress::LocalHost, 0))
            qFatal("no free port on 127.0.0.1");
        return probe.serverPort();
    }();
    return port;
}

qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// A HOME with the application's store holding `days` days of history.
struct Home {
    QTemporaryDir dir;
    double storeMB = 0;
    QString dataHome() const { return dir.path() + "/.local/share"; }
    QString storePath() const { return dataHome() + "/com.velquarisoft.Vemra/Vemra.store"; }
};

Home &home(int days) {
    static std::map<int, std::unique_ptr<Home>> homes;
    auto &slot = homes[days];
    if (slot)
        return *slot;
    slot = std::make_unique<Home>();
    Home &h = *slot;
    QDir().mkpath(h.dataHome() + "/com.velquarisoft.Vemra");
    // No catch-up refresh at launch: the benchmark measures the start, not a run.
    QSettings settings(h.dir.path() + "/.config/velquarisoft/Vemra.conf", QSettings::IniFormat);
    settings.setValue(TrackingSettingsKeys::autoRefreshEnabled, false);
    settings.sync();

    StoreError error;
    auto container = ModelContainer::open(h.storePath(), &error);
    if (!container)
        qFatal("store: %s", qPrintable(error.message));
    ModelContext &context = container->mainContext();
    const QDateTime today = QDateTime::currentDateTimeUtc();
    const QDateTime firstDay = today.addDays(-days);
    TrackedApp app(1, "Bench", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, firstDay, "us");
    auto writer = context.writer();
    const auto insert = [&writer](auto &record) {
        if (!writer.insert(record))
            qFatal("insert failed: %s", qPrintable(writer.error().message));
    };
    insert(app);
    std::vector<PersistentID> keywords;
    for (int k = 0; k < keywordCount; ++k) {
        Keyword keyword(QStringLiteral("term %1").arg(k), k % 3 ? "us" : "de", firstDay, false);
        keyword.appID = app.persistentID;
        insert(keyword);
        keywords.push_back(keyword.persistentID);
    }
    QList<qint64> ids(idsPerList);
    for (int day = 0; day < days; ++day) {
        const QDateTime at = firstDay.addDays(day);
        const bool keepsList = day >= days - listDays;
        for (int k = 0; k < keywordCount; ++k) {
            for (int i = 0; i < idsPerList; ++i)
                ids[i] = 1'000'000'000LL + k * 1000 + (i + day) % 997;
            const std::optional<qint64> position =
                (k + day) % 7 ? std::optional<qint64>((k + day) % 200 + 1) : std::nullopt;
            RankSnapshot snapshot(at, position, 5000, keepsList ? packResultIDs(ids) : std::optional<QByteArray>());
            snapshot.keywordID = keywords[size_t(k)];
            insert(snapshot);
            if ((k + day) % 20 == 0) {
                RankEvent event(at, RankingEngine::RankEventKind::moved, position, (k + day) % 150 + 1, true);
                event.keywordID = keywords[size_t(k)];
                insert(event);
            }
        }
        if (!writer.save())
            qFatal("save failed: %s", qPrintable(writer.error().message));
    }
    container.reset();
    h.storeMB = double(QFileInfo(h.storePath()).size()) / 1e6;
    return h;
}

void BM_ColdStartToFirstPaint(benchmark::State &state) {
    Home &h = home(int(state.range(0)));
    const TestSupport::XvfbServer *x = display;

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", h.dir.path());
    env.insert("XDG_CONFIG_HOME", h.dir.path() + "/.config");
    env.insert("XDG_DATA_HOME", h.dataHome());
    env.insert("XDG_CACHE_HOME", h.dir.path() + "/.cache");
    env.insert("XDG_STATE_HOME", h.dir.path() + "/.local/state");
    const QString runtime = h.dir.path() + "/runtime";
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    env.insert("XDG_RUNTIME_DIR", runtime);
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + h.dir.path() + "/no-session-bus");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + h.dir.path() + "/no-system-bus");
    const QString nowhere = QStringLiteral("http://127.0.0.1:%1").arg(closedPort());
    env.insert("VEMRA_APPSTORE_SEARCH_URL", nowhere);
    env.insert("VEMRA_APPSTORE_LOOKUP_URL", nowhere);
    const QString socket = h.dir.path() + "/automation.sock";
    env.insert("VEMRA_AUTOMATION_SOCKET", socket);
    if (x && x->isRunning()) {
        env.insert("DISPLAY", x->display());
        env.insert("QT_QPA_PLATFORM", "xcb");
    } else {
        env.insert("QT_QPA_PLATFORM", "offscreen");
    }

    double rssMB = 0;
    double cpuMs = 0;
    for (auto _ : state) {
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        TestSupport::endsWithTheTest(app);
        const qint64 started = monotonicNs();
        app.start(QStringLiteral(VEMRA_APP_EXECUTABLE), {});
        TestSupport::AutomationClient ui;
        if (!app.waitForStarted(60'000) || !ui.connectTo(socket, 120'000)) {
            TestSupport::endProcess(app);
            state.SkipWithError("the application did not start");
            break;
        }
        const QJsonObject paint = ui.request({"first-paint"}, 120'000);
        if (!paint.value("ok").toBool()) {
            TestSupport::endProcess(app);
            state.SkipWithError("no first paint");
            break;
        }
        state.SetIterationTime(double(paint.value("monotonicNs").toString().toLongLong() - started) / 1e9);
        rssMB = paint.value("rssKiB").toDouble() / 1024.0;
        cpuMs = double(paint.value("cpuNs").toString().toLongLong()) / 1e6;
        ui.ok({"trigger", "action.quit"});
        QEventLoop loop;
        QObject::connect(&app, &QProcess::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(30'000, &loop, &QEventLoop::quit);
        if (app.state() != QProcess::NotRunning)
            loop.exec();
        TestSupport::endProcess(app);
    }
    state.counters["rss_MB"] = rssMB;
    state.counters["cpu_ms"] = cpuMs;   // the process's own CPU time until the first paint
    state.counters["store_MB"] = h.storeMB;
    state.counters["xvfb"] = x && x->isRunning() ? 1 : 0;
}
BENCHMARK(BM_ColdStartToFirstPaint)
    ->Arg(0)
    ->Arg(365)
    ->Iterations(1)
    ->Repetitions(BenchSupport::sized(9, 1))
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        TestSupport::XvfbServer x;   // one display for every launch, ended before the application object
        display = &x;
        benchmark::RunSpecifiedBenchmarks();
        display = nullptr;
    }
    benchmark::Shutdown();
    return 0;
}
