// The application object and its scenes, in the test process: which services
// exist, who holds whom, the launch task, the commands and reopening the
// window. The whole executable is driven in WholeApplicationTests.cpp.
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/HintCacheStore.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Shell/AppCommands.h"
#include "Vemra/Shell/MainWindow.h"
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Shell/MenuBarContentView.h"
#include "Vemra/Shell/Scenes.h"
#include "Vemra/Shell/SettingsWindow.h"
#include "Vemra/Shell/URLSession.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/DailyActivity.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Tracking/TrackingScheduler.h"

#include "Platform/AppPaths.h"

#include "ShellTestSupport.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include <QAction>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace Vemra;

namespace {


class NoWake : public WakeNotifier {
public:
    std::shared_ptr<void> addObserver(std::function<void()>) override { return std::make_shared<int>(0); }
};

class ScriptedBackend : public UpdateBackend {
public:
    bool canCheck = false;
    int starts = 0;
    int checks = 0;
    void start() override { ++starts; }
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void setCanCheck(bool value) {
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }
};

class Assembly : public ::testing::Test {
public:
    TestSupport::TempHome home;
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    ScriptedBackend *backend = nullptr;

    std::unique_ptr<VemraApp> assemble() {
        VemraApp::Surroundings surroundings;
        surroundings.defaults = &defaults;
        surroundings.clock = clock;
        surroundings.hosts = AppStoreClient::AppStoreHosts{QUrl("http://127.0.0.1:9"), QUrl("http://127.0.0.1:9")};
        surroundings.notificationCenter = std::make_shared<ShellTests::SilentNotificationCenter>();
        surroundings.wakeNotifier = std::make_shared<NoWake>();
        surroundings.updateBackend = [this](QNetworkAccessManager &) {
            auto made = std::make_unique<ScriptedBackend>();
            backend = made.get();
            return made;
        };
        return std::make_unique<VemraApp>(std::move(surroundings));
    }
    QString storePath() const { return home.applicationFolder() + "/Vemra.store"; }
};

TEST_F(Assembly, BuildsOneOfEachServiceAndHandsThemTheirSharedCollaborators) {
    auto app = assemble();
    EXPECT_FALSE(app->isStoreTemporary());
    EXPECT_TRUE(QFile::exists(storePath()));

    const auto &tracking = *app->trackingClient();
    EXPECT_EQ(std::tuple(tracking.minimumInterval(), tracking.maxRetries(), tracking.maxConcurrentRequests()),
              std::tuple(0.04, qint64(3), qint64(8)));
    const auto &interactive = *app->interactiveClient();
    EXPECT_EQ(std::tuple(interactive.minimumInterval(), interactive.maxRetries(), interactive.maxConcurrentRequests()),
              std::tuple(0.03, qint64(1), qint64(8)));
    EXPECT_EQ(app->session().transferTimeout(), URLSession::requestTimeoutMs);
    EXPECT_EQ(app->session().resourceTimeout(), URLSession::resourceTimeoutMs);

    EXPECT_EQ(app->runner().metrics(), &app->metrics());
    EXPECT_EQ(app->runner().analytics(), &app->analytics());
    EXPECT_EQ(app->runner().rankingCache(), &app->rankingCache());
    EXPECT_EQ(app->metrics().analytics(), &app->analytics());
    EXPECT_EQ(app->metrics().rankingCache(), &app->rankingCache());
    EXPECT_EQ(app->metrics().hintCache(), std::static_pointer_cast<KeywordMetrics::HintCache>(app->hintCache()));
    EXPECT_EQ(app->notifications().analytics(), &app->analytics());
    EXPECT_EQ(app->discovery().metrics(), &app->metrics());
    EXPECT_EQ(app->discovery().analytics(), &app->analytics());
    EXPECT_EQ(app->discovery().appRun().client(), app->trackingClient());
    EXPECT_EQ(app->discovery().interactiveRun().client(), app->interactiveClient());
    EXPECT_EQ(app->competitorScanner().analytics(), &app->analytics());
    EXPECT_EQ(app->competitorScanner().rankingCache(), &app->rankingCache());
    EXPECT_EQ(app->competitorScanner().appStore(), app->interactiveClient());

    // Views get the tracking client and the very same services.
    const VemraEnvironment environment = app->environment();
    EXPECT_EQ(environment.appStore, app->trackingClient());
    EXPECT_EQ(environment.runner, &app->runner());
    EXPECT_EQ(environment.metrics, &app->metrics());
    EXPECT_EQ(environment.discovery, &app->discovery());
    EXPECT_EQ(environment.competitorScanner, &app->competitorScanner());
    EXPECT_EQ(environment.container, &app->container());
    EXPECT_EQ(environment.storeState, &app->storeState());

    // Neither the daily refresh nor analytics start before a scene is shown; the update service waits for use.
    EXPECT_FALSE(app->scheduler().didStart());
    EXPECT_FALSE(app->analytics().didStart());
    EXPECT_FALSE(app->hasUpdater());
    UpdaterService &updater = app->updater();
    EXPECT_EQ(&app->updater(), &updater);
    EXPECT_EQ(backend->starts, 1);
}

TEST_F(Assembly, RegistersTheTwoDefaultsWithoutWritingThemAndKeepsStoredValues) {
    auto app = assemble();
    EXPECT_TRUE(defaults.boolValue("autoRefreshEnabled"));
    EXPECT_TRUE(defaults.boolValue("notificationsEnabled"));
    EXPECT_FALSE(defaults.contains("autoRefreshEnabled"));
    EXPECT_FALSE(defaults.contains("notificationsEnabled"));
    app.reset();

    defaults.setValue("autoRefreshEnabled", false);
    defaults.setValue("notificationsEnabled", false);
    app = assemble();
    EXPECT_FALSE(defaults.boolValue("autoRefreshEnabled"));
    EXPECT_FALSE(defaults.boolValue("notificationsEnabled"));
}

TEST_F(Assembly, PurgesAutocompleteAnswersOlderThanSevenDaysBeforeAnythingReadsThem) {
    const QDateTime now = clock->now();
    {
        ASSERT_TRUE(Platform::AppPaths::ensureApplicationFolder());
        StoreError error;
        auto store = ModelContainer::open(storePath(), &error);
        ASSERT_TRUE(store) << error.message.toStdString();
        auto writer = store->mainContext().writer();
        for (const auto &[prefix, age] : {std::pair{"expired", 604'801}, {"edge", 604'800}, {"fresh", 10}}) {
            HintCacheEntry entry(prefix, "us", {QString(prefix) + " app"}, now.addSecs(-age));
            ASSERT_TRUE(writer.insert(entry));
        }
        ASSERT_TRUE(writer.save());
    }
    auto app = assemble();
    const ModelContext &context = app->container().mainContext();
    EXPECT_FALSE(context.hintCacheEntry("expired", "us").value());
    EXPECT_TRUE(context.hintCacheEntry("edge", "us").value());
    EXPECT_TRUE(context.hintCacheEntry("fresh", "us").value());
}

TEST_F(Assembly, AnUnopenableStoreLeavesItsFileAloneAndRunsOnATemporaryStore) {
    ASSERT_TRUE(Platform::AppPaths::ensureApplicationFolder());
    const QByteArray notOurs = "this is not a database, and it must stay as it is\n";
    {
        QFile file(storePath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(notOurs);
    }
    auto app = assemble();
    EXPECT_TRUE(app->isStoreTemporary());
    EXPECT_TRUE(app->environment().storeState->isTemporary());
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notOurs);

    // Everything else works on the temporary store.
    Scenes scenes(*app);
    EXPECT_FALSE(scenes.panel().findChild<QWidget *>("trayPanel.warning")->isHidden());
    TestSupport::runVirtual(*clock, app->runner().refresh(app->runner().allKeywordIDs(), true));
    EXPECT_FALSE(app->runner().lastErrorMessage().has_value());
}

class ScenesTest : public Assembly {
public:
    std::unique_ptr<VemraApp> app = assemble();
    std::unique_ptr<Scenes> scenes = std::make_unique<Scenes>(*app);

    void TearDown() override {
        scenes.reset();
        app.reset();
    }
};

TEST_F(ScenesTest, TheFirstSceneShownStartsTheSchedulerAndAnalyticsOnce) {
    QSignalSpy schedulerStarts(&app->scheduler(), &TrackingScheduler::didStartChanged);
    QSignalSpy analyticsStarts(&app->analytics(), &AnalyticsService::didStartChanged);
    EXPECT_FALSE(app->didRunLaunchTask());

    // The panel before the window has ever been shown.
    scenes->showPanel(QRect(100, 100, 1, 1));
    EXPECT_TRUE(app->scheduler().didStart());
    EXPECT_TRUE(app->analytics().didStart());
    scenes->panel().hide();
    scenes->showPanel(QRect(100, 100, 1, 1));
    scenes->openMainWindow();
    scenes->openSettings();
    EXPECT_EQ(schedulerStarts.count(), 1);
    EXPECT_EQ(analyticsStarts.count(), 1);
}

TEST_F(ScenesTest, TheMainWindowFrameMenusAndShortcuts) {
    MainWindow *window = scenes->openMainWindow();
    EXPECT_EQ(window->objectName(), "main");
    EXPECT_EQ(window->windowTitle(), "Vemra");
    EXPECT_EQ(window->size(), QSize(1040, 680));

    const QList<QAction *> menus = window->menuBar()->actions();
    ASSERT_EQ(menus.size(), 1);
    QStringList items;
    for (QAction *action : menus.first()->menu()->actions())
        items << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(items, QStringList({"About Vemra", "Check for Updates…", "—", "Settings…", "Show Status Panel", "—",
                                  "Quit Vemra"}));
    EXPECT_EQ(scenes->commands().settings()->shortcut(), QKeySequence("Ctrl+,"));
    EXPECT_EQ(scenes->commands().quit()->shortcut(), QKeySequence("Ctrl+Q"));
    EXPECT_TRUE(scenes->commands().about()->shortcut().isEmpty());
    EXPECT_TRUE(scenes->commands().checkForUpdates()->shortcut().isEmpty());

    // Every scene reads the same services.
    EXPECT_EQ(window->environment().runner, &app->runner());
    EXPECT_EQ(scenes->openSettings()->objectName(), "settings");
    ShellTests::saveScreenshot(*window, "main-window-light");
}

TEST_F(ScenesTest, CheckForUpdatesIsGreyedOutUntilTheUpdaterCanCheck) {
    QAction *check = scenes->commands().checkForUpdates();
    EXPECT_FALSE(check->isEnabled());
    backend->setCanCheck(true);
    EXPECT_TRUE(check->isEnabled());
    check->trigger();
    EXPECT_EQ(backend->checks, 1);
    backend->setCanCheck(false);
    EXPECT_FALSE(check->isEnabled());
}

TEST_F(ScenesTest, OpenVemraReopensAClosedMainWindow) {
    QPointer<MainWindow> first = scenes->openMainWindow();
    ASSERT_TRUE(first->isVisible());
    first->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(scenes->mainWindow(), nullptr);

    scenes->showPanel(QRect(100, 100, 1, 1));
    QTest::mouseClick(scenes->panel().openButton(), Qt::LeftButton);
    MainWindow *reopened = scenes->mainWindow();
    ASSERT_NE(reopened, nullptr);
    EXPECT_TRUE(reopened->isVisible());
    EXPECT_FALSE(scenes->panel().isVisible());
    EXPECT_EQ(reopened->environment().runner, &app->runner());
}

TEST_F(ScenesTest, ShowStatusPanelOpensThePanelUnderTheWindowsMenu) {
    scenes->openMainWindow();
    scenes->commands().showPanel()->trigger();
    EXPECT_TRUE(scenes->panel().isVisible());
    EXPECT_EQ(scenes->panel().findChild<QLabel *>("trayPanel.status")->text(), "Never refreshed");
}

} // namespace
