// The real MCP client against the running application: the official TypeScript
// SDK (node/app-client.mjs) starts `vemra --mcp`, whose bridge reaches the real
// executable running on Xvfb with a fresh HOME, assistant access on, a seeded
// store on disk and the fake App Store. This file prepares all of that, runs
// the client and reads its verdict; the calls and their checks are in the script.
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "VemraMCP/AssistantSettingsKeys.h"
#include "VemraMCP/UnixSocket.h"

#include "support/FakeAppStore.h"
#include "support/FakeDesktop.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <iostream>

using namespace Vemra;
using TestSupport::FakeAppStore;

namespace {

// Ids of the two seeded apps. The fake search page below places photoLab at a chosen position
// through resultList, so Photo Lab's rank for each term comes from that handler.
constexpr qint64 photoLab = 1001;
constexpr qint64 nightSky = 2002;

// Runs the event loop until `done` holds or `timeoutMs` passed.
template <class Done>
bool waitUntil(Done done, int timeoutMs) {
    // Each pass runs a fresh event loop for at most 25 ms, so objects living in this process, such
    // as the fake App Store servers, keep answering while the test waits.
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(25, &loop, &QEventLoop::quit);
        loop.exec();
    }
    // `done` is checked once more after the loop, so a condition that turns true during the last
    // pass still counts as met.
    return done();
}

// 200 result ids with `appID` at `position`.
QList<qint64> resultList(qint64 appID, qint64 position) {
    // Example: resultList(1001, 9) gives 9000001 to 9000008, then 1001, then 9000010 to 9000200.
    // The filler ids start above nine million, so they never equal either seeded app id.
    QList<qint64> ids;
    for (qint64 i = 1; i <= 200; ++i)
        ids << (i == position ? appID : 9'000'000 + i);
    return ids;
}

// SetUp creates x, bus and notifications in that order, because the notification service registers
// on the private bus's connection. `home` holds every folder that environment() hands to the
// application.
class RunningAppClient : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::unique_ptr<TestSupport::XvfbServer> x;
    std::unique_ptr<TestSupport::PrivateSessionBus> bus;
    std::unique_ptr<TestSupport::FakeNotificationService> notifications;
    FakeAppStore appStore;
    QProcess app;

    QString dataHome() const { return home.path() + "/.local/share"; }
    QString applicationFolder() const { return dataHome() + "/com.velquarisoft.Vemra"; }
    // The socket lies in the application folder under XDG_DATA_HOME, so the test only finds it
    // when the application runs with environment().
    QString socketPath() const { return applicationFolder() + "/mcp.sock"; }
    QString runtimeFolder() const { return home.path() + "/runtime"; }

    void SetUp() override {
        x = std::make_unique<TestSupport::XvfbServer>();
        ASSERT_TRUE(x->isRunning()) << x->error().toStdString();
        bus = std::make_unique<TestSupport::PrivateSessionBus>();
        ASSERT_TRUE(bus->isRunning()) << bus->error().toStdString();
        notifications = std::make_unique<TestSupport::FakeNotificationService>(bus->connection());
        ASSERT_TRUE(notifications->isRegistered());
        QDir().mkpath(applicationFolder());
        QDir().mkpath(runtimeFolder());
        // The XDG base directory rules expect the runtime folder to be usable by its owner only,
        // which these permissions give.
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }

    void TearDown() override { TestSupport::endProcess(app); }

    // Starts from this process's environment and removes variables that would carry the host's
    // locale, desktop, theme, AppImage or another automation socket into the run. It then points
    // every XDG folder into the temporary home, the display at Xvfb and the session bus at the
    // private bus. The system bus points at a path in the home that nothing here creates. Both App
    // Store hosts point at the fake servers.
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LANGUAGE", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "SESSION_MANAGER",
                                 "WAYLAND_DISPLAY", "QT_STYLE_OVERRIDE", "APPIMAGE", "VEMRA_AUTOMATION_SOCKET"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", dataHome());
        env.insert("XDG_CACHE_HOME", home.path() + "/.cache");
        env.insert("XDG_STATE_HOME", home.path() + "/.local/state");
        env.insert("XDG_RUNTIME_DIR", runtimeFolder());
        env.insert("LANG", "en_US.UTF-8");
        env.insert("DISPLAY", x->display());
        env.insert("QT_QPA_PLATFORM", "xcb");
        env.insert("DBUS_SESSION_BUS_ADDRESS", bus->address());
        env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home.path() + "/no-system-bus");
        env.insert("VEMRA_APPSTORE_SEARCH_URL", appStore.searchHost().toString());
        env.insert("VEMRA_APPSTORE_LOOKUP_URL", appStore.lookupHost().toString());
        return env;
    }

    // Two apps; Photo Lab has three keywords with a history, events and suggestions.
    // Times are relative to now, so the script's one- and seven-day changes hold.
    void seedStore() {
        StoreError error;
        // Opens Vemra.store in the application folder; on failure `error` carries the message
        // shown by the assertion.
        auto store = ModelContainer::open(applicationFolder() + "/Vemra.store", &error);
        ASSERT_TRUE(store) << error.message.toStdString();
        ModelContext &context = store->mainContext();
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Example: ago(2) is now minus 7200 seconds, and ago(30 * 24) is thirty days back.
        const auto ago = [&](qint64 hours) { return now.addSecs(-hours * 3600); };
        auto writer = context.writer();

        TrackedApp lab(photoLab, "Photo Lab", "Lab Dev", std::nullopt, std::nullopt, std::nullopt, {}, ago(30 * 24), "us");
        lab.setMarkets({"us", "de"});
        TrackedApp sky(nightSky, "Night Sky", "Sky Dev", std::nullopt, std::nullopt, "Stars at night", {}, ago(10 * 24),
                       "us");
        // The apps go in first; the keywords and suggestions below take their appID from lab.
        ASSERT_TRUE(writer.insert(lab) && writer.insert(sky));
        // The helper uses EXPECT rather than ASSERT, since gtest's ASSERT macros only work in
        // functions returning void and this lambda returns the keyword.
        const auto keyword = [&](const QString &term, const QString &code, qint64 createdHoursAgo, bool paused) {
            Keyword made(term, code, ago(createdHoursAgo), paused);
            made.appID = lab.persistentID;
            EXPECT_TRUE(writer.insert(made));
            return made;
        };
        const Keyword editor = keyword("photo editor", "us", 20 * 24, false);
        const Keyword filters = keyword("filters", "de", 19 * 24, false);
        // Three keywords on Photo Lab: photo editor (us, 20 days old), filters (de, 19 days) and
        // collage (us, 18 days, paused).
        keyword("collage", "us", 18 * 24, true);
        const auto check = [&](const Keyword &of, qint64 hoursAgo, std::optional<qint64> position) {
            RankSnapshot snapshot(ago(hoursAgo), position, 500, std::nullopt);
            snapshot.keywordID = of.persistentID;
            EXPECT_TRUE(writer.insert(snapshot));
        };
        // Trace for photo editor: rank 20 ten days ago, 15 three days ago, 12 two hours ago.
        // Filters has a single rank of 4 from an hour ago.
        check(editor, 10 * 24, 20);
        check(editor, 3 * 24, 15);
        check(editor, 2, 12);
        check(filters, 1, 4);
        const auto event = [&](const Keyword &of, qint64 hoursAgo, RankingEngine::RankEventKind kind,
                               std::optional<qint64> from, std::optional<qint64> to) {
            RankEvent made(ago(hoursAgo), kind, from, to, true);
            made.keywordID = of.persistentID;
            EXPECT_TRUE(writer.insert(made));
        };
        // The events match the snapshots: a move from 20 to 15 three days ago, filters entering
        // the top 10 at 4 an hour ago, and a first rank of 30 twenty days ago. They are inserted
        // out of time order.
        event(editor, 3 * 24, RankingEngine::RankEventKind::moved, 20, 15);
        event(filters, 1, RankingEngine::RankEventKind::enteredTop10, std::nullopt, 4);
        event(editor, 20 * 24, RankingEngine::RankEventKind::firstRanked, std::nullopt, 30);
        // Every suggestion belongs to Photo Lab and is dated a day ago; the stale flag is set
        // after construction.
        const auto suggestion = [&](const QString &term, const QString &code, double score, bool stale) {
            KeywordSuggestion made(term, code, {"autocomplete"}, 2, score, ago(24), false, false);
            made.appID = lab.persistentID;
            made.isStale = stale;
            EXPECT_TRUE(writer.insert(made));
        };
        suggestion("photo collage", "us", 42.125, false);
        suggestion("bildbearbeitung", "de", 30, false);
        // The stale suggestion has the highest score of the three, 90 against 42.125 and 30.
        suggestion("old idea", "us", 90, true);
        // A failed save stops the test with the writer's message before the application starts.
        ASSERT_TRUE(writer.save()) << writer.error().message.toStdString();
    }

    void settings() {
        // The path matches the XDG_CONFIG_HOME that environment() gives the application. QSettings
        // writes its changes when `file` is destroyed at the end of this method.
        QSettings file(home.path() + "/.config/velquarisoft/Vemra.conf", QSettings::IniFormat);
        file.setValue(VemraMCP::AssistantSettingsKeys::enabled, true);
        file.setValue(TrackingSettingsKeys::autoRefreshEnabled, false);   // no catch-up run: the tools start every check
    }

    // The fake App Store: Photo Lab at a fixed place per term.
    void answers() {
        appStore.setHandler(FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &request) {
            const QString term = request.queryValue("term");
            // Example: "photo editor" puts Photo Lab ninth in a 200-entry page. Any term not
            // listed here puts it at 150.
            const qint64 position = term == "photo editor"    ? 9
                                    : term == "night camera"  ? 2
                                    : term == "filters"       ? 5
                                    : term == "photo filters" ? 7
                                                              : 150;
            return TestSupport::HttpResponse::ok(FakeAppStore::searchPage(resultList(photoLab, position)));
        });
        // Autocomplete around the discovery seed; every other prefix gets the standing fixture.
        appStore.setHandler(FakeAppStore::Endpoint::hints, [](const TestSupport::RecordedRequest &request) {
            const QString term = request.queryValue("term");
            if (term == "film camera")
                return TestSupport::HttpResponse::ok(
                    FakeAppStore::hintsAnswer({"film camera app", "film camera effects"}), "text/xml");
            return TestSupport::HttpResponse::ok(FakeAppStore::fixture("fake/hints.plist"), "text/xml");
        });
    }

    bool socketAnswers() {
        // Connects once and closes straight away; a negative descriptor means nothing listens on
        // the socket yet.
        const int descriptor = VemraMCP::UnixSocket::connect(socketPath());
        VemraMCP::UnixSocket::closeDescriptor(descriptor);
        return descriptor >= 0;
    }
};

TEST_F(RunningAppClient, TheOfficialSdkUsesEveryToolOfTheRunningApplication) {
    // The store, the settings and the fake answers are all in place before the application starts.
    seedStore();
    settings();
    answers();

    app.setProcessEnvironment(environment());
    app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The application's error output goes to the test log, and its standard output is discarded.
    app.setStandardOutputFile(QProcess::nullDevice());
    TestSupport::endsWithTheTest(app);
    app.start(QStringLiteral(VEMRA_EXECUTABLE), {});
    ASSERT_TRUE(app.waitForStarted(60'000)) << app.errorString().toStdString();
    // Waits up to 120 s for the socket to answer or the application to exit. The state check after
    // the wait tells the two apart, so a crashed application fails here at once.
    ASSERT_TRUE(waitUntil([&] { return socketAnswers() || app.state() == QProcess::NotRunning; }, 120'000) &&
                app.state() == QProcess::Running)
        << "the application never served the assistant socket";

    QProcess client;
    QProcessEnvironment env = environment();
    // The client gets the same environment as the application, plus the executable path and the
    // expected version.
    env.insert("VEMRA_EXECUTABLE", QStringLiteral(VEMRA_EXECUTABLE));
    env.insert("VEMRA_EXPECTED_VERSION", QStringLiteral(VEMRA_VERSION));
    client.setProcessEnvironment(env);
    client.setWorkingDirectory(QStringLiteral(VEMRA_NODE_CLIENT_DIR));
    // Merged channels let readAll return both output streams, so the printed log and the verdict
    // see everything the script wrote.
    client.setProcessChannelMode(QProcess::MergedChannels);
    TestSupport::endsWithTheTest(client);
    client.start(QStringLiteral(VEMRA_NODE), {QStringLiteral(VEMRA_NODE_CLIENT_DIR "/app-client.mjs")});
    ASSERT_TRUE(client.waitForStarted(60'000)) << client.errorString().toStdString();
    // The client gets up to 200 s. A client still running is ended before its output is read, so
    // whatever it printed still reaches the log.
    const bool ended = waitUntil([&] { return client.state() == QProcess::NotRunning; }, 200'000);
    if (!ended)
        TestSupport::endProcess(client);
    const QString output = QString::fromUtf8(client.readAll());
    std::cout << output.toStdString();
    ASSERT_TRUE(ended) << "the client did not finish";
    EXPECT_EQ(client.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(client.exitCode(), 0) << output.toStdString();
    // The script's summary line must report zero failures. " passed, 0 failed" does not match a
    // count such as 10 failed.
    EXPECT_TRUE(output.contains(" passed, 0 failed")) << output.toStdString();

    // Every check the tools started asked the fake App Store.
    QStringList asked;
    // Gathers the term of every search-page request the fake store recorded during the run.
    for (const auto &request : appStore.requests(FakeAppStore::Endpoint::searchPage))
        asked.append(request.queryValue("term"));
    EXPECT_TRUE(asked.contains("night camera")) << asked.join(", ").toStdString();
    EXPECT_TRUE(asked.contains("photo editor")) << asked.join(", ").toStdString();
    EXPECT_TRUE(asked.contains("photo filters")) << asked.join(", ").toStdString();
    QStringList hinted;
    for (const auto &request : appStore.requests(FakeAppStore::Endpoint::hints))
        hinted.append(request.queryValue("term"));
    EXPECT_TRUE(hinted.contains("film camera")) << hinted.join(", ").toStdString();
    // The application must still be running after the client ended.
    EXPECT_EQ(app.state(), QProcess::Running);
}

} // namespace
