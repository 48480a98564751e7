// The real executable on a real X server (Xvfb) with a fresh HOME, the fake App
// Store, and a private session bus holding a fake notification service (and,
// where a test wants a system tray, a fake StatusNotifierWatcher). The test
// drives the application through its automation channel, as a user would:
// menus, the tray, the panel's buttons.
//
// Without a window manager, popups and the keyboard focus are not steady: a
// focus change closes every popup. So panels, menus and sheets open through
// their actions, a test whose point is a menu clicks it once it is open and
// tries the whole open-and-click again, and shortcuts wait for an active
// window. Every step waits for a state (with generous limits), and a failed
// step ends the test, whose application ends with it.
#include "Vemra/Shell/SingleInstance.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"

#include "ShellTestSupport.h"
#include "support/AutomationClient.h"
#include "support/FakeAppStore.h"
#include "support/FakeAppStoreSearching.h"
#include "support/FakeDesktop.h"
#include "support/RunTask.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QRect>
#include <QSettings>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <csignal>
#include <iostream>

using namespace Vemra;
using TestSupport::FakeAppStore;

namespace {

constexpr qint64 photoLab = 1'001;

// Runs the event loop until `done` holds or `timeoutMs` passed.
template <class Done>
bool waitUntil(Done done, int timeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < timeoutMs) {
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return done();
}

bool waitForExit(QProcess &process, int timeoutMs) {
    return waitUntil([&] { return process.state() == QProcess::NotRunning; }, timeoutMs);
}

// Limits of the waits below: generous, since a busy machine with two cores runs
// the sanitised application slowly. A wait ends as soon as its state holds.
constexpr int startLimitMs = 120'000;
constexpr int stepLimitMs = 60'000;

class WholeApplication : public ::testing::Test {
protected:
    QTemporaryDir home;
    std::unique_ptr<TestSupport::XvfbServer> x;
    std::unique_ptr<TestSupport::PrivateSessionBus> bus;
    std::unique_ptr<TestSupport::FakeNotificationService> notifications;
    std::unique_ptr<TestSupport::FakeStatusNotifierWatcher> tray;
    FakeAppStore appStore;
    QProcess app;
    TestSupport::AutomationClient ui;
    // The X server's screen.
    QSize screenSize{1280, 800};

    void SetUp() override {
#ifndef VEMRA_AUTOMATION
        GTEST_SKIP() << "built without the automation channel (configure with -DVEMRA_AUTOMATION=ON)";
#endif
        x = std::make_unique<TestSupport::XvfbServer>(screenSize);
        ASSERT_TRUE(x->isRunning()) << x->error().toStdString();
        bus = std::make_unique<TestSupport::PrivateSessionBus>();
        ASSERT_TRUE(bus->isRunning()) << bus->error().toStdString();
        notifications = std::make_unique<TestSupport::FakeNotificationService>(bus->connection());
        ASSERT_TRUE(notifications->isRegistered());
        QDir().mkpath(applicationFolder());
        QDir().mkpath(runtimeFolder());
        QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The first-run sheet is window-modal; tests that meet it say so.
        setting(ViewSettingsKeys::onboardingCompleted, true);
    }

    void TearDown() override {
        // The application ends with its test, whatever happened: a test that
        // stopped half-way leaves no instance for the next launch to meet.
        if (app.state() == QProcess::NotRunning)
            return;
        if (!HasFailure())
            ADD_FAILURE() << "the application was still running when the test ended";
        TestSupport::endProcess(app);
    }

    QString applicationFolder() const { return home.path() + "/.local/share/com.velquarisoft.Vemra"; }
    QString storePath() const { return applicationFolder() + "/Vemra.store"; }
    QString runtimeFolder() const { return home.path() + "/runtime"; }
    QString automationSocket() const { return home.path() + "/automation.sock"; }
    std::string errorOutput() { return app.readAllStandardError().toStdString(); }

    QString settingsPath() const { return home.path() + "/.config/velquarisoft/Vemra.conf"; }
    void setting(const QString &key, const QVariant &value) {
        QSettings settings(settingsPath(), QSettings::IniFormat);
        settings.setValue(key, value);
    }

    // Full refreshes made before the launch, as a running application makes
    // them, on its store and settings: one at each time given, the App Store
    // answering each (term, market) search with 200 apps, Photo Lab at the
    // given position. They leave the checks, their rank events and the time
    // of the last refresh.
    struct Check {
        QString term, code;
        qint64 position;
    };
    void refreshedBefore(const std::vector<std::pair<QDateTime, std::vector<Check>>> &runs) {
        auto store = openStore();
        ASSERT_TRUE(store);
        Platform::UserDefaults defaults(settingsPath());
        auto clock = std::make_shared<Platform::VirtualClock>(runs.front().first);
        TestSupport::FakeAppStoreSearching searches(clock);
        NotificationService alerts(std::make_shared<ShellTests::SilentNotificationCenter>(), defaults);
        TrackingRunner runner(store->mainContext(), searches, alerts, defaults, clock);
        for (const auto &[at, checks] : runs) {
            clock->advance(double(clock->now().msecsTo(at)) / 1000.0);
            for (const Check &check : checks)
                searches.setRanking(check.term, check.code, ShellTests::resultList(photoLab, check.position));
            TestSupport::runVirtual(*clock, runner.refreshAllKeywords());
            ASSERT_FALSE(runner.lastErrorMessage()) << runner.lastErrorMessage()->toStdString();
        }
        defaults.sync();
    }

    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        for (const char *name : {"LC_ALL", "LANGUAGE", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "SESSION_MANAGER",
                                 "WAYLAND_DISPLAY", "QT_STYLE_OVERRIDE"})
            env.remove(name);
        env.insert("HOME", home.path());
        env.insert("XDG_CONFIG_HOME", home.path() + "/.config");
        env.insert("XDG_DATA_HOME", home.path() + "/.local/share");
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
        env.insert("VEMRA_AUTOMATION_SOCKET", automationSocket());
        return env;
    }

    // Starts the application and waits for its window. Call it in
    // ASSERT_NO_FATAL_FAILURE, as every step below: a failed step ends the test.
    void launch() {
        ASSERT_EQ(app.state(), QProcess::NotRunning) << "an earlier instance is still running";
        app.setProcessEnvironment(environment());
        app.setProgram(QStringLiteral(VEMRA_APP_EXECUTABLE));
        TestSupport::endsWithTheTest(app);
        app.start();
        ASSERT_TRUE(app.waitForStarted(startLimitMs)) << app.errorString().toStdString();
        QElapsedTimer starting;
        starting.start();
        while (!ui.connectTo(automationSocket(), 1000)) {
            ASSERT_EQ(app.state(), QProcess::Running) << "the application ended at start: " << errorOutput();
            ASSERT_LT(starting.elapsed(), startLimitMs) << ui.lastError().toStdString();
        }
        ASSERT_TRUE(ui.waitFor("main", "visible", startLimitMs)) << ui.lastError().toStdString();
    }

    // A second start of the executable in the same session; its exit code.
    int startAgain(bool byBridge) {
        QProcess second;
        QProcessEnvironment env = environment();
        env.remove("VEMRA_AUTOMATION_SOCKET");
        if (byBridge)
            env.insert(QString::fromLatin1(SingleInstance::bridgeStartVariable), "1");
        second.setProcessEnvironment(env);
        TestSupport::endsWithTheTest(second);
        second.start(QStringLiteral(VEMRA_APP_EXECUTABLE), {});
        const bool ended = second.waitForStarted(startLimitMs) && waitForExit(second, startLimitMs);
        TestSupport::endProcess(second);
        EXPECT_TRUE(ended) << "the second start did not end";
        return ended && second.exitStatus() == QProcess::NormalExit ? second.exitCode() : -1;
    }

    // The status panel, opened through its action (as the window menu, the
    // tray menu and the tray icon do), ready for a click.
    void openPanel() {
        ASSERT_TRUE(ui.trigger("action.showPanel")) << ui.lastError().toStdString();
        ASSERT_TRUE(ui.waitFor("trayPanel", "open", stepLimitMs)) << ui.lastError().toStdString();
    }

    // Clicks `button` on the status panel and waits for `done`. The panel is a
    // popup, which a focus change closes (no window manager keeps the focus
    // steady): should it close before the click took, it is opened again and
    // the click repeated, up to three times.
    template <class Done>
    bool clickOnPanel(const QString &button, Done done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                std::cerr << "The panel closed before the click on " << button.toStdString() << " took; again.\n";
            if (!ui.holds("trayPanel", "open") &&
                !(ui.trigger("action.showPanel") && ui.waitFor("trayPanel", "open", stepLimitMs)))
                continue;
            if (ui.click(button) && done())
                return true;
        }
        return false;
    }

    // Where the menu itself is the point: `open` makes the menu's opener
    // reachable, a click on `opener` opens the menu, and once `item` is shown
    // in the open menu (shown, painted, the open popup) it is clicked; then
    // `done` is waited for. The whole of it runs again should the popup close
    // before the click took, up to three times.
    template <class Open, class Done>
    bool chooseFromMenu(Open open, const QString &opener, const QString &item, Done done) {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (attempt > 0)
                std::cerr << "The menu closed before the click on " << item.toStdString() << " took; again.\n";
            if (!ui.holds(item, "open") && !(open() && ui.click(opener) && ui.waitFor(item, "open", stepLimitMs)))
                continue;
            if (ui.click(item) && done())
                return true;
        }
        return false;
    }

    bool exited() { return waitForExit(app, stepLimitMs); }

    void expectCleanExit() {
        EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(app.exitCode(), 0) << errorOutput();
    }

    // Quits with the panel's Quit (opened through its action).
    void quitFromThePanel() {
        ASSERT_TRUE(ui.trigger("trayPanel.quit")) << ui.lastError().toStdString();
        ASSERT_TRUE(exited()) << "the application did not quit";
        expectCleanExit();
    }

    // Taken once every motion has ended, so no picture is caught mid-slide or mid-fade.
    void screenshot(const QString &name, const QString &widget = "trayPanel") {
        EXPECT_TRUE(ui.waitFor(widget, "settled")) << ui.lastError().toStdString();
        EXPECT_TRUE(ui.grab(widget, ShellTests::screenshotPath(name))) << ui.lastError().toStdString();
    }

    std::unique_ptr<ModelContainer> openStore() {
        StoreError error;
        auto store = ModelContainer::open(storePath(), &error);
        EXPECT_TRUE(store) << error.message.toStdString();
        return store;
    }
};

TEST_F(WholeApplication, LaunchCreatesTheStoreAndQuitLeavesItIntact) {
    ASSERT_FALSE(QFile::exists(storePath()));
    // A desktop with a tray: the closed window leaves Vemra running there.
    tray = std::make_unique<TestSupport::FakeStatusNotifierWatcher>(bus->connection());
    ASSERT_NO_FATAL_FAILURE(launch());
    EXPECT_TRUE(QFile::exists(storePath()));
    EXPECT_EQ(ui.text("main"), "Vemra");

    // The window menu's "Show Status Panel" opens the panel.
    ASSERT_TRUE(chooseFromMenu([] { return true; }, "menu.application.title", "action.showPanel",
                               [&] { return ui.waitFor("trayPanel", "open", stepLimitMs); }))
        << ui.lastError().toStdString();
    EXPECT_EQ(ui.text("trayPanel.status"), "Never refreshed");
    EXPECT_EQ(ui.text("trayPanel.empty"), "No moves in the last 24 hours.");
    EXPECT_FALSE(ui.isVisible("trayPanel.warning"));
    screenshot("app-tray-panel-fresh");

    // The window closes, the application stays.
    ASSERT_TRUE(ui.ok({"close", "main"}));
    ASSERT_TRUE(ui.waitFor("main", "gone"));
    EXPECT_EQ(app.state(), QProcess::Running);

    // Quit from the panel's "…" menu.
    const auto panelOpen = [&] {
        return ui.holds("trayPanel", "open") ||
               (ui.trigger("action.showPanel") && ui.waitFor("trayPanel", "open", stepLimitMs));
    };
    ASSERT_TRUE(chooseFromMenu(panelOpen, "trayPanel.more", "trayPanel.quit", [&] { return exited(); }))
        << "the application did not quit: " << ui.lastError().toStdString();
    expectCleanExit();
    EXPECT_FALSE(QFile::exists(storePath() + "-wal"));   // closed cleanly
    auto store = openStore();
    ASSERT_TRUE(store);
    EXPECT_EQ(store->mainContext().count<TrackedApp>().value(), 0);
}

TEST_F(WholeApplication, RefreshFromThePanelTracksPostsAlertsAndKeepsTheHistory) {
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        ShellTests::Seed seed{store->mainContext()};
        const TrackedApp app = seed.app(photoLab, "Photo Lab", now.addDays(-20));
        seed.keyword(app, "photo editor", "us", now.addDays(-20));
        seed.keyword(app, "photo filters", "de", now.addDays(-20));
        seed.freshSuggestion(app, "photo lab", now);
        // Autocomplete answers: one past its seven days, one not.
        auto writer = store->mainContext().writer();
        for (const auto &[prefix, age] : {std::pair{"expired", 8 * 86'400}, {"kept", 86'400}}) {
            HintCacheEntry entry(prefix, "us", {QString(prefix) + " app"}, now.addSecs(-age));
            ASSERT_TRUE(writer.insert(entry));
        }
        ASSERT_TRUE(writer.save());
    }
    // Yesterday's refresh: the first checks, no moves.
    ASSERT_NO_FATAL_FAILURE(refreshedBefore({{now.addDays(-1), {{"photo editor", "us", 14}, {"photo filters", "de", 60}}}}));
    setting(TrackingSettingsKeys::autoRefreshEnabled, false);   // no catch-up run at launch: the panel's Refresh does it
    appStore.setHandler(FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &request) {
        const qint64 position = request.queryValue("term") == "photo editor" ? 8 : 45;
        return TestSupport::HttpResponse::ok(FakeAppStore::searchPage(ShellTests::resultList(photoLab, position)));
    });

    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(openPanel());
    EXPECT_EQ(ui.text("trayPanel.status"), "Updated yesterday");
    EXPECT_EQ(ui.text("trayPanel.empty"), "No moves in the last 24 hours.");
    screenshot("app-tray-panel-refreshed-yesterday");

    // The click took once the fake App Store is asked.
    ASSERT_TRUE(clickOnPanel("trayPanel.refresh", [&] {
        return waitUntil([&] { return !appStore.requests(FakeAppStore::Endpoint::searchPage).isEmpty(); }, stepLimitMs);
    }));
    ASSERT_TRUE(ui.waitFor("trayPanel.status", "text^=Updated")) << ui.text("trayPanel.status").toStdString();
    EXPECT_TRUE(ui.waitFor("trayPanel.refresh", "enabled"));
    EXPECT_EQ(appStore.requests(FakeAppStore::Endpoint::searchPage).size(), 2);

    // The movers: both moves of the one app, the more important first, no app name above them.
    ASSERT_NO_FATAL_FAILURE(openPanel());
    EXPECT_TRUE(ui.waitFor("trayPanel.row[1]", "visible"));
    EXPECT_EQ(ui.request({"find", "trayPanel.group"}).value("found").toBool(), false);
    EXPECT_EQ(ui.text("trayPanel.row[0]/term"), "photo editor");
    EXPECT_EQ(ui.text("trayPanel.row[0]/flag"), "🇺🇸");
    EXPECT_EQ(ui.text("trayPanel.row[0]/positions"), "#14 → #8");
    EXPECT_EQ(ui.text("trayPanel.row[0]/delta"), "Up 6 places");
    EXPECT_EQ(ui.text("trayPanel.row[1]/term"), "photo filters");
    EXPECT_EQ(ui.text("trayPanel.row[1]/flag"), "🇩🇪");
    EXPECT_EQ(ui.text("trayPanel.row[1]/positions"), "#60 → #45");
    EXPECT_EQ(ui.text("trayPanel.row[1]/delta"), "Up 15 places");
    screenshot("app-tray-panel-after-refresh");

    // The rank alerts reached the desktop's notification service over D-Bus.
    ASSERT_TRUE(waitUntil([&] { return notifications->received().size() >= 2; }, stepLimitMs));
    ASSERT_EQ(notifications->received().size(), 2);
    EXPECT_EQ(notifications->received()[0].applicationName, "Vemra");
    EXPECT_EQ(notifications->received()[0].summary, "Photo Lab entered the top 10");
    EXPECT_EQ(notifications->received()[0].body, "‘photo editor’ (US): #14 → #8");
    EXPECT_EQ(notifications->received()[1].summary, "Photo Lab entered the top 50");
    EXPECT_EQ(notifications->received()[1].body, "‘photo filters’ (DE): #60 → #45");

    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());
    EXPECT_FALSE(QFile::exists(storePath() + "-wal"));   // closed cleanly
    auto store = openStore();
    ASSERT_TRUE(store);
    const ModelContext &context = store->mainContext();
    EXPECT_EQ(context.count<RankSnapshot>().value(), 4);
    EXPECT_EQ(context.count<RankEvent>().value(), 2);
    for (const RankEvent &event : context.fetchAll<RankEvent>().value())
        EXPECT_TRUE(event.notified);
    EXPECT_FALSE(context.hintCacheEntry("expired", "us").value());
    EXPECT_TRUE(context.hintCacheEntry("kept", "us").value());
}

TEST_F(WholeApplication, TheTrayIconOpensThePanelAndOpenVemraBringsBackTheWindow) {
    // Two refreshes, three and two hours ago: the later one saw the app leave the top 10.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        ShellTests::Seed seed{store->mainContext()};
        const TrackedApp app = seed.app(photoLab, "Photo Lab", now.addDays(-20));
        seed.keyword(app, "photo editor", "us", now.addDays(-20));
        seed.freshSuggestion(app, "photo lab", now);
    }
    ASSERT_NO_FATAL_FAILURE(refreshedBefore({{now.addSecs(-3 * 3'600), {{"photo editor", "us", 9}}},
                                             {now.addSecs(-2 * 3'600), {{"photo editor", "us", 30}}}}));
    tray = std::make_unique<TestSupport::FakeStatusNotifierWatcher>(bus->connection());
    ASSERT_TRUE(tray->isRegistered());
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(waitUntil([&] { return !tray->items().isEmpty(); }, stepLimitMs)) << "the tray icon never registered";

    ASSERT_TRUE(ui.ok({"close", "main"}));
    ASSERT_TRUE(ui.waitFor("main", "gone"));
    ASSERT_TRUE(tray->activateItem(640, 10, stepLimitMs));
    ASSERT_TRUE(ui.waitFor("trayPanel", "open"));
    EXPECT_EQ(ui.text("trayPanel.status"), "Updated 2 hours ago");
    EXPECT_TRUE(ui.waitFor("trayPanel.row[0]", "visible"));
    EXPECT_EQ(ui.text("trayPanel.row[0]/positions"), "#9 → #30");
    EXPECT_EQ(ui.text("trayPanel.row[0]/delta"), "Down 21 places");
    screenshot("app-tray-panel-from-tray-with-a-move");

    ASSERT_TRUE(clickOnPanel("trayPanel.open", [&] { return ui.waitFor("main", "visible"); }));
    EXPECT_TRUE(ui.waitFor("trayPanel", "hidden"));
    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());
}

TEST_F(WholeApplication, ASecondStartShowsTheRunningWindowAndABridgeStartRaisesNothing) {
    tray = std::make_unique<TestSupport::FakeStatusNotifierWatcher>(bus->connection());
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(ui.ok({"close", "main"}));
    ASSERT_TRUE(ui.waitFor("main", "gone"));

    EXPECT_EQ(startAgain(true), 0);
    // The running instance answered the bridge's start before it ended; nothing came up.
    EXPECT_FALSE(ui.request({"find", "main"}).value("found").toBool());

    EXPECT_EQ(startAgain(false), 0);
    EXPECT_TRUE(ui.waitFor("main", "visible"));
    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());
}

TEST_F(WholeApplication, AnUnopenableStoreRunsOnATemporaryStoreAndStaysUntouched) {
    const QByteArray notOurs("SQLite format 3 — or so it says; it is not a database of ours\n");
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(notOurs);
    }
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_NO_FATAL_FAILURE(openPanel());
    EXPECT_TRUE(ui.isVisible("trayPanel.warning"));
    EXPECT_EQ(ui.text("trayPanel.warning.text"),
              "Vemra could not open its database. Nothing you change now will be saved. Quit and relaunch; if it "
              "persists, export your data from Settings and contact support.");
    screenshot("app-tray-panel-temporary-store");
    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());

    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notOurs);
}

TEST_F(WholeApplication, ANewUserAddsAnAppTracksKeywordsAndSeesTheirRanks) {
    setting(TrackingSettingsKeys::autoRefreshEnabled, false);
    appStore.setBody(FakeAppStore::Endpoint::appSearch, FakeAppStore::resultsAnswer({{photoLab, "Photo Lab"}}));
    appStore.setBody(FakeAppStore::Endpoint::lookup, FakeAppStore::resultsAnswer({{photoLab, "Photo Lab"}}));
    qint64 editorPosition = 8;
    appStore.setHandler(FakeAppStore::Endpoint::searchPage, [&](const TestSupport::RecordedRequest &request) {
        const QString term = request.queryValue("term");
        const qint64 position = term == "photo editor" ? editorPosition : term == "photo filters" ? 45 : 0;
        // Not found: the app's id stands nowhere in the list.
        return TestSupport::HttpResponse::ok(
            FakeAppStore::searchPage(ShellTests::resultList(position ? photoLab : 1, position ? position : 1)));
    });

    // First launch: the first-run sheet, which this user skips; no app yet.
    setting(ViewSettingsKeys::onboardingCompleted, false);
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(ui.waitFor("onboardingView", "visible"));
    ASSERT_TRUE(ui.click("onboarding.skip"));
    ASSERT_TRUE(ui.waitFor("main.emptyState.addApp", "visible"));
    screenshot("app-main-window-first-launch", "main");
    ASSERT_TRUE(ui.click("main.emptyState.addApp"));
    ASSERT_TRUE(ui.waitFor("addAppSheet", "visible"));
    ASSERT_TRUE(ui.ok({"set-text", "addApp.query", "Photo Lab"}));
    ASSERT_TRUE(ui.waitFor("appResultRow.action", "visible")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.click("appResultRow.action"));
    ASSERT_TRUE(ui.waitFor("addAppSheet", "hidden"));
    ASSERT_TRUE(ui.waitFor("keywordColumn", "visible"));
    EXPECT_EQ(ui.text("keywordColumn/appName"), "Photo Lab");
    // A new app opens the suggested-keywords sheet; this user adds by hand.
    ASSERT_TRUE(ui.waitFor("keywordDiscovery.notNow", "visible"));
    screenshot("app-main-window-discovery-sheet", "keywordDiscovery");
    screenshot("app-main-window-behind-discovery-sheet", "main");
    ASSERT_TRUE(ui.click("keywordDiscovery.notNow"));
    ASSERT_TRUE(ui.waitFor("keywordDiscovery.notNow", "hidden"));

    // Keywords in bulk: the toolbar's "More" menu holds the action.
    ASSERT_TRUE(ui.waitFor("mainToolbar.bulkAdd", "enabled"));
    ASSERT_TRUE(ui.trigger("mainToolbar.bulkAdd")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.waitFor("addKeywordSheet", "visible"));
    ASSERT_TRUE(ui.ok({"set-text", "keywordList", "photo editor, photo filters, collage maker"}));
    ASSERT_TRUE(ui.waitFor("addKeywordSheet/add", "enabled"));
    ASSERT_TRUE(ui.click("addKeywordSheet/add"));
    ASSERT_TRUE(ui.waitFor("addKeywordSheet", "hidden"));

    // Their first check ran at once; the tracking tab shows them.
    ASSERT_TRUE(ui.click("tabPicker/segment.0"));
    ASSERT_TRUE(ui.waitFor("keywordTable", "visible"));
    ASSERT_TRUE(ui.waitFor("mainToolbar.refresh", "text=Refresh"));
    ASSERT_TRUE(ui.click("keywordTable"));
    ASSERT_TRUE(ui.ok({"key", "keywordTable", "Home"}));
    ASSERT_TRUE(ui.waitFor("keywordDetail", "visible"));
    EXPECT_EQ(ui.text("detailTerm"), "photo editor");
    ASSERT_TRUE(ui.waitFor("detailPosition", "text=#8")) << ui.text("detailPosition").toStdString();
    screenshot("app-main-window-detail", "main");

    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        EXPECT_EQ(store->mainContext().count<TrackedApp>().value(), 1);
        EXPECT_EQ(store->mainContext().count<Keyword>().value(), 3);
    }

    // A relaunch keeps everything (the recent result lists live in memory only);
    // the App Store moved the keyword, and Ctrl+R checks every keyword again.
    editorPosition = 3;
    ASSERT_NO_FATAL_FAILURE(launch());
    ASSERT_TRUE(ui.waitFor("keywordTable", "visible"));
    EXPECT_EQ(ui.text("keywordColumn/appName"), "Photo Lab");
    ASSERT_TRUE(ui.click("keywordTable"));
    ASSERT_TRUE(ui.ok({"key", "keywordTable", "Home"}));
    ASSERT_TRUE(ui.waitFor("detailPosition", "text=#8")) << ui.text("detailPosition").toStdString();
    // A shortcut reaches the active window only: the window takes the focus
    // first, as a click on it would under a window manager.
    ASSERT_TRUE(ui.ok({"activate", "main"}));
    ASSERT_TRUE(ui.waitFor("main", "active")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.ok({"key", "main", "Ctrl+R"}));
    ASSERT_TRUE(ui.waitFor("detailPosition", "text=#3")) << ui.text("detailPosition").toStdString();
    ASSERT_TRUE(ui.waitFor("mainToolbar.refresh", "text=Refresh"));
    screenshot("app-main-window-after-refresh", "main");
    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());
}

// The detail column on the small screens of old laptops and projectors, with
// long unbroken texts in every field the details show (the terms, the top
// apps' names and developers, the competitors' names and listing texts): the
// window lies on its screen, every control of the keyword detail and of the
// suggestion detail lies inside the detail column and the window, and the
// close button closes the column.
class TheDetailOnASmallScreen : public WholeApplication, public ::testing::WithParamInterface<QSize> {
protected:
    TheDetailOnASmallScreen() { screenSize = GetParam(); }

    // 80 characters without a blank.
    static QString unbroken(const QString &stem) { return stem.repeated(80 / stem.size() + 1).left(80); }

    static QRect rectangle(const QJsonValue &value) {
        const QJsonObject rect = value.toObject();
        return {rect.value("x").toInt(), rect.value("y").toInt(), rect.value("width").toInt(),
                rect.value("height").toInt()};
    }

    static std::string describe(const QJsonObject &widget) {
        const QRect place = rectangle(widget);
        return QStringLiteral("%1 (%2, \"%3\") at x %4–%5")
            .arg(widget.value("name").toString(), widget.value("class").toString(),
                 widget.value("text").toString().left(24), QString::number(place.left()),
                 QString::number(place.right() + 1))
            .toStdString();
    }

    // The detail column `column` lies inside the window, the window on its
    // screen, and every visible widget of the column across its width; the
    // close button `close` lies wholly inside the window.
    void expectInside(const QString &column, const QString &close) {
        const QJsonObject answer = ui.request({"geometry", column});
        ASSERT_TRUE(answer.value("ok").toBool()) << answer.value("error").toString().toStdString();
        const QRect window = rectangle(answer.value("window"));
        const QRect screen = rectangle(answer.value("screen"));
        const auto text = [](const QRect &rect) {
            return QStringLiteral("%1 × %2 at %3, %4")
                .arg(QString::number(rect.width()), QString::number(rect.height()), QString::number(rect.x()),
                     QString::number(rect.y()))
                .toStdString();
        };
        EXPECT_TRUE(screen.contains(window)) << "a window " << text(window) << " on a screen " << text(screen);
        const QJsonArray widgets = answer.value("widgets").toArray();
        ASSERT_FALSE(widgets.isEmpty());
        const QRect detail = rectangle(widgets.first());
        EXPECT_GE(detail.width(), 360);
        EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(detail))
            << describe(widgets.first().toObject()) << " in a window " << window.width() << " wide";
        bool sawClose = false;
        for (const QJsonValue &value : widgets) {
            const QJsonObject widget = value.toObject();
            const QRect place = rectangle(widget);
            if (place.isEmpty())
                continue;
            EXPECT_TRUE(place.left() >= detail.left() && place.right() <= detail.right())
                << describe(widget) << " in a column at x " << detail.left() << "–" << detail.right() + 1;
            if (widget.value("name").toString() == close) {
                sawClose = true;
                EXPECT_TRUE(QRect(QPoint(0, 0), window.size()).contains(place)) << describe(widget);
            }
        }
        EXPECT_TRUE(sawClose) << close.toStdString() << " is not shown";
    }
};

TEST_P(TheDetailOnASmallScreen, KeepsEveryControlOfTheDetailInsideTheWindowWithLongUnbrokenTexts) {
    const QSize size = GetParam();
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString term = unbroken("photoeditorcollage");
    const QString suggested = unbroken("collagemakerframes");
    {
        auto store = openStore();
        ASSERT_TRUE(store);
        ModelContext &context = store->mainContext();
        ShellTests::Seed seed{context};
        TrackedApp app = seed.app(photoLab, "Photo Lab", now.addDays(-20));
        // Three keywords: the tracking tab comes first.
        Keyword keyword = seed.keyword(app, term, "us", now.addDays(-20));
        seed.keyword(app, unbroken("picturefilters"), "us", now.addDays(-20));
        seed.keyword(app, unbroken("retouchstudio"), "us", now.addDays(-20));
        for (int day = 12; day >= 0; day -= 2)
            seed.snapshot(keyword, now.addDays(-day).addSecs(-3600), 20 - day, photoLab);
        // The longest texts a rank event has.
        seed.event(keyword, now.addDays(-20), RankingEngine::RankEventKind::firstRanked, std::nullopt, 180);
        seed.event(keyword, now.addDays(-16), RankingEngine::RankEventKind::droppedOut, 180, std::nullopt);
        seed.event(keyword, now.addDays(-14), RankingEngine::RankEventKind::enteredTop50, std::nullopt, 48);
        seed.event(keyword, now.addDays(-4), RankingEngine::RankEventKind::enteredTop10, 14, 9);

        // Competitors with long names and listing texts, among the top apps of both terms.
        const QList<qint64> competitorIDs{501, 502};
        app.competitorIDs = competitorIDs;
        auto writer = context.writer();
        ASSERT_TRUE(writer.update(app));
        for (const qint64 id : competitorIDs) {
            CompetitorApp competitor(id, unbroken(QStringLiteral("competitor%1name").arg(id)),
                                     unbroken(QStringLiteral("maker%1studio").arg(id)),
                                     unbroken(QStringLiteral("subtitle%1text").arg(id)), std::nullopt, now);
            competitor.appID = app.persistentID;
            ASSERT_TRUE(writer.insert(competitor));
        }
        std::vector<TopAppEntry> entries;
        for (const qint64 id : {qint64(501), qint64(7), photoLab, qint64(502), qint64(8), qint64(9), qint64(10)})
            entries.push_back({id, unbroken(QStringLiteral("topapp%1name").arg(id)),
                               unbroken(QStringLiteral("developer%1inc").arg(id)), std::nullopt, 1'234'567});
        for (const QString &listed : {term, suggested}) {
            TermTopApps list(listed, "us", now.addSecs(-3600), entries, std::nullopt);
            ASSERT_TRUE(writer.insert(list));
        }
        // A fresh, measured suggestion: no discovery runs for the app.
        KeywordSuggestion suggestion(suggested, "us", {"autocomplete", "competitorTitle", "title"}, 2, 50, now, false, false);
        suggestion.appID = app.persistentID;
        suggestion.popularity = 60;
        suggestion.difficulty = 40;
        suggestion.difficultyParts = {50, 40, 30, 20};
        suggestion.metricsUpdatedAt = now;
        suggestion.position = 12;
        suggestion.positionCheckedAt = now;
        ASSERT_TRUE(writer.insert(suggestion));
        ASSERT_TRUE(writer.save());
    }
    setting(TrackingSettingsKeys::autoRefreshEnabled, false);
    ASSERT_NO_FATAL_FAILURE(launch());
    const QString screen = QStringLiteral("%1x%2").arg(QString::number(size.width()), QString::number(size.height()));

    // The first keyword's detail.
    ASSERT_TRUE(ui.waitFor("keywordTable", "visible")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.click("keywordTable"));
    ASSERT_TRUE(ui.ok({"key", "keywordTable", "Home"}));
    ASSERT_TRUE(ui.waitFor("keywordDetail", "visible")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.waitFor("topAppsCard.row", "visible")) << ui.lastError().toStdString();
    EXPECT_EQ(ui.text("detailTerm"), term);
    EXPECT_TRUE(ui.waitFor("main", "settled"));
    EXPECT_FALSE(ui.isVisible("appSidebar"));   // the sidebar gave way
    {
        SCOPED_TRACE("the keyword detail");
        expectInside("mainDetail", "closeDetail");
    }
    screenshot("app-main-window-long-texts-keyword-detail-" + screen, "main");
    ASSERT_TRUE(ui.click("closeDetail"));
    ASSERT_TRUE(ui.waitFor("keywordDetail", "hidden")) << "the close button did not close the detail";

    // The suggestion's detail, on the research tab.
    ASSERT_TRUE(ui.waitFor("tabPicker/segment.1", "visible"));
    ASSERT_TRUE(ui.click("tabPicker/segment.1"));
    ASSERT_TRUE(ui.waitFor("suggestionTable", "visible")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.click("suggestionTable"));
    ASSERT_TRUE(ui.ok({"key", "suggestionTable", "Home"}));
    ASSERT_TRUE(ui.waitFor("suggestionDetail", "visible")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.waitFor("suggestionDetail.competitorsCaption", "text*=#1")) << ui.lastError().toStdString();
    EXPECT_EQ(ui.text("suggestionDetail.term"), suggested);
    EXPECT_TRUE(ui.waitFor("main", "settled"));
    {
        SCOPED_TRACE("the suggestion detail");
        expectInside("mainDetail", "suggestionDetail.close");
    }
    screenshot("app-main-window-long-texts-suggestion-detail-" + screen, "main");
    ASSERT_TRUE(ui.click("suggestionDetail.close"));
    ASSERT_TRUE(ui.waitFor("suggestionDetail", "hidden")) << "the close button did not close the detail";
    ASSERT_NO_FATAL_FAILURE(quitFromThePanel());
}

INSTANTIATE_TEST_SUITE_P(, TheDetailOnASmallScreen, ::testing::Values(QSize(800, 600), QSize(1024, 768)),
                         [](const ::testing::TestParamInfo<QSize> &info) {
                             return "Screen" + std::to_string(info.param.width()) + "x" +
                                    std::to_string(info.param.height());
                         });

// Quitting, whatever is open. The first-run sheet refuses to close until its
// flow ends, a confirmation waits for its answer, the save panel runs an event
// loop of its own: a quit (a termination signal, the session's SIGTERM and
// SIGHUP back to back, "Quit Vemra" as the tray menu gives it, or Ctrl+Q in the
// window in front) ends the process all the same, a listing edit still inside
// its save delay is stored, and nothing open counts as answered (the
// interrupted first-run sheet comes again at the next launch). Only the same
// signal twice (Ctrl+C twice) ends the process at once.
enum class Open { nothing, onboarding, settings, deleteConfirmation, savePanel, alert };
enum class QuitBy { sigterm, sigint, sighup, sigtermTwice, sigtermThenSighup, sigintTwice, quitVemra, ctrlQ };

struct QuitCase {
    Open open;
    QuitBy by;
};

std::string caseName(const ::testing::TestParamInfo<QuitCase> &info) {
    static const char *const opens[] = {"Nothing", "OnboardingSheet", "Settings", "DeleteConfirmation", "SavePanel",
                                        "Alert"};
    static const char *const ways[] = {"SIGTERM",           "SIGINT",      "SIGHUP",    "SIGTERMTwice",
                                       "SIGTERMThenSIGHUP", "SIGINTTwice", "QuitVemra", "CtrlQ"};
    return std::string(opens[int(info.param.open)]) + "_" + ways[int(info.param.by)];
}

class QuitWhateverIsOpen : public WholeApplication, public ::testing::WithParamInterface<QuitCase> {
protected:
    // A few seconds for the sanitised application on a busy machine; without
    // the quit it runs on for good.
    static constexpr int quitLimitMs = 15'000;
    static inline const QString editedName = QStringLiteral("Photo Lab: Collage & Filters");

    // The Insights tab's name field, typed into: saved a second later, or at quit.
    void editTheListing() {
        ASSERT_TRUE(ui.ok({"set-text", "auditCard.name", editedName})) << ui.lastError().toStdString();
    }

    void open(Open what) {
        switch (what) {
        case Open::nothing:
        case Open::onboarding: return;
        case Open::alert:
            ASSERT_TRUE(ui.trigger("action.about")) << ui.lastError().toStdString();
            ASSERT_TRUE(ui.waitFor("about", "open")) << ui.lastError().toStdString();
            return;
        case Open::settings:
        case Open::deleteConfirmation:
        case Open::savePanel: break;
        }
        ASSERT_TRUE(ui.trigger("action.settings")) << ui.lastError().toStdString();
        ASSERT_TRUE(ui.waitFor("settings", "open")) << ui.lastError().toStdString();
        if (what == Open::settings)
            return;
        ASSERT_TRUE(ui.click("settings.tabs"));   // the middle of its three tabs: Data
        ASSERT_TRUE(ui.waitFor("data.export", "visible")) << ui.lastError().toStdString();
        if (what == Open::deleteConfirmation) {
            ASSERT_TRUE(ui.click("data.delete"));
            ASSERT_TRUE(ui.waitFor("data.confirmation", "open")) << ui.lastError().toStdString();
        } else {
            ASSERT_TRUE(ui.click("data.export"));
            ASSERT_TRUE(ui.waitFor("savePanel", "open")) << ui.lastError().toStdString();
        }
    }

    // The window in front of everything `what` opened, which has the keyboard.
    static QString frontWindow(Open what) {
        switch (what) {
        case Open::nothing: return "main";
        case Open::onboarding: return "onboardingView";
        case Open::settings: return "settings";
        case Open::deleteConfirmation: return "data.confirmation";
        case Open::savePanel: return "savePanel";
        case Open::alert: return "about";
        }
        return {};
    }

    // Whether `signal` was sent to the application and no thread of it has taken it yet.
    bool signalWaiting(int signal) {
        QFile status(QStringLiteral("/proc/%1/status").arg(app.processId()));
        if (!status.open(QIODevice::ReadOnly))
            return false;
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("ShdPnd:"))
                return (line.mid(7).trimmed().toULongLong(nullptr, 16) >> (signal - 1)) & 1;
        return false;
    }

    void quit(QuitBy by, Open open) {
        const auto send = [this](int signal) { ASSERT_EQ(::kill(pid_t(app.processId()), signal), 0); };
        switch (by) {
        case QuitBy::sigterm: return send(SIGTERM);
        case QuitBy::sigint: return send(SIGINT);
        case QuitBy::sighup: return send(SIGHUP);
        case QuitBy::sigtermTwice:
            send(SIGTERM);
            return send(SIGTERM);
        case QuitBy::sigtermThenSighup:
            // As a session scope that stops sends them: both before the application has read either.
            send(SIGTERM);
            return send(SIGHUP);
        case QuitBy::sigintTwice:
            // The second once the first was taken: Ctrl+C pressed twice, not one signal sent twice.
            send(SIGINT);
            ASSERT_TRUE(waitUntil([&] { return !signalWaiting(SIGINT); }, stepLimitMs));
            return send(SIGINT);
        case QuitBy::quitVemra: ASSERT_TRUE(ui.trigger("action.quit")) << ui.lastError().toStdString(); return;
        case QuitBy::ctrlQ: {
            // A key pressed in the window in front, which the user was working in.
            const QString front = frontWindow(open);
            ASSERT_TRUE(ui.ok({"activate", front})) << ui.lastError().toStdString();
            ASSERT_TRUE(ui.waitFor(front, "active")) << ui.lastError().toStdString();
            ASSERT_TRUE(ui.ok({"key", front, "Ctrl+Q"})) << ui.lastError().toStdString();
            return;
        }
        }
    }

    bool endsSoon() { return waitForExit(app, quitLimitMs); }
};

TEST_P(QuitWhateverIsOpen, EndsTheProcessAndLosesNoEdit) {
    const QuitCase given = GetParam();
    const bool firstRun = given.open == Open::onboarding;
    setting(TrackingSettingsKeys::autoRefreshEnabled, false);
    PersistentID appID = 0;
    if (firstRun) {
        setting(ViewSettingsKeys::onboardingCompleted, false);
    } else {
        const QDateTime now = QDateTime::currentDateTimeUtc();
        auto store = openStore();
        ASSERT_TRUE(store);
        ShellTests::Seed seed{store->mainContext()};
        const TrackedApp tracked = seed.app(photoLab, "Photo Lab", now);
        appID = tracked.persistentID;
        seed.keyword(tracked, "photo editor", "us", now);
        // Fresh suggestions: no discovery runs (and moves the column to its results) while the test types.
        KeywordSuggestion suggestion("photo lab", "us", {"title"}, std::nullopt, 50, now, false, false);
        suggestion.appID = appID;
        auto writer = store->mainContext().writer();
        ASSERT_TRUE(writer.insert(suggestion));
        ASSERT_TRUE(writer.save());
    }

    ASSERT_NO_FATAL_FAILURE(launch());
    if (firstRun) {
        ASSERT_TRUE(ui.waitFor("onboardingView", "open")) << ui.lastError().toStdString();
    } else {
        ASSERT_TRUE(ui.waitFor("tabPicker/segment.3", "visible")) << ui.lastError().toStdString();
        ASSERT_TRUE(ui.click("tabPicker/segment.3")) << ui.lastError().toStdString();   // Insights
        ASSERT_TRUE(ui.waitFor("auditCard.name", "visible")) << ui.lastError().toStdString();
    }
    // The alert holds the main window; everything else leaves it to the user.
    if (given.open == Open::alert) {
        ASSERT_NO_FATAL_FAILURE(editTheListing());
    }
    ASSERT_NO_FATAL_FAILURE(open(given.open));
    if (!firstRun && given.open != Open::alert) {
        ASSERT_NO_FATAL_FAILURE(editTheListing());
    }

    ASSERT_NO_FATAL_FAILURE(quit(given.by, given.open));
    ASSERT_TRUE(endsSoon()) << "still running " << quitLimitMs / 1000 << " s after the quit";
    if (given.by == QuitBy::sigintTwice) {
        // Ended at once, by the repeated signal, whatever the quit had saved by then.
        EXPECT_EQ(app.exitStatus(), QProcess::CrashExit);
        EXPECT_EQ(app.exitCode(), SIGINT) << errorOutput();
        return;
    }
    // A second SIGTERM sent at once may be one with the first, or end the
    // process by itself before the first quit has.
    if (given.by != QuitBy::sigtermTwice)
        expectCleanExit();

    if (firstRun) {
        ASSERT_NO_FATAL_FAILURE(launch());
        EXPECT_TRUE(ui.waitFor("onboardingView", "open")) << "the interrupted first-run sheet did not come again";
        ASSERT_TRUE(ui.trigger("action.quit"));
        ASSERT_TRUE(endsSoon());
        return;
    }
    auto store = openStore();
    ASSERT_TRUE(store);
    const auto listings = store->mainContext().listings(appID);
    ASSERT_TRUE(listings.ok());
    ASSERT_EQ(listings->size(), 1u);
    EXPECT_EQ(listings->front().name, editedName);
    EXPECT_EQ(store->mainContext().count<TrackedApp>().value(), 1);   // the confirmation was not taken for a yes
}

INSTANTIATE_TEST_SUITE_P(
    , QuitWhateverIsOpen,
    ::testing::Values(QuitCase{Open::nothing, QuitBy::sigterm}, QuitCase{Open::nothing, QuitBy::quitVemra},
                      QuitCase{Open::onboarding, QuitBy::sigterm}, QuitCase{Open::onboarding, QuitBy::quitVemra},
                      QuitCase{Open::onboarding, QuitBy::sigint}, QuitCase{Open::onboarding, QuitBy::sighup},
                      QuitCase{Open::onboarding, QuitBy::sigtermTwice},
                      QuitCase{Open::settings, QuitBy::sigterm}, QuitCase{Open::settings, QuitBy::quitVemra},
                      QuitCase{Open::deleteConfirmation, QuitBy::sigterm},
                      QuitCase{Open::deleteConfirmation, QuitBy::quitVemra},
                      QuitCase{Open::savePanel, QuitBy::sigterm}, QuitCase{Open::savePanel, QuitBy::quitVemra},
                      QuitCase{Open::alert, QuitBy::sigterm}, QuitCase{Open::alert, QuitBy::quitVemra},
                      QuitCase{Open::nothing, QuitBy::sigtermThenSighup}, QuitCase{Open::nothing, QuitBy::sigintTwice},
                      QuitCase{Open::nothing, QuitBy::ctrlQ}, QuitCase{Open::onboarding, QuitBy::ctrlQ},
                      QuitCase{Open::settings, QuitBy::ctrlQ}, QuitCase{Open::deleteConfirmation, QuitBy::ctrlQ},
                      QuitCase{Open::savePanel, QuitBy::ctrlQ}, QuitCase{Open::alert, QuitBy::ctrlQ}),
    caseName);

} // namespace
