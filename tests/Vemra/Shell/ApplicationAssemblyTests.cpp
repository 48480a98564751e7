// The application object and its scenes, in the test process: which services
// exist, who holds whom, the launch task, the commands and reopening the
// window. The whole executable is driven in WholeApplicationTests.cpp.
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Assistant/AssistantServer.h"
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
#include "Vemra/Shell/SystemTray.h"
#include "Vemra/Shell/TerminationSignals.h"
#include "Vemra/Shell/TrayAvailability.h"
#include "Vemra/Shell/URLSession.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Shell/WindowFrame.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/DailyActivity.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/RankingCache.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Tracking/TrackingScheduler.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Insights/InsightsTabModel.h"
#include "Vemra/Views/Settings/SettingsView.h"
#include "VemraMCP/AssistantSettingsKeys.h"

#include "Platform/AppPaths.h"

#include "../Views/ViewTestSupport.h"
#include "ShellTestSupport.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"
#include "support/TempHome.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QDialog>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontInfo>
#include <QPointer>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>
#include <QResource>
#include <QScreen>
#include <QSignalSpy>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>

using namespace Vemra;

// Takes the look's compiled-in resources (palette, fonts, icons) out of the
// process. Qt's resource macros only work outside any namespace.
static void removeLookResources() { Q_CLEANUP_RESOURCE(vemra_look); }

namespace {

// Registers, under ":/vemra", a copy of the look's resources without the
// files of one font name; false (with the reason in `error`) when that fails.
bool registerLookResourcesWithout(const QString &fontName, const QString &folder, QString &error) {
    const QString source = QStringLiteral(VEMRA_LOOK_RESOURCE_DIR);
    QString qrc = "<RCC><qresource prefix=\"/vemra\">";
    QDirIterator files(source, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString relative = QDir(source).relativeFilePath(files.next());
        if (!relative.startsWith("Fonts/" + fontName + "/") && relative != "Fonts/" + fontName + ".ttf")
            qrc += "<file alias=\"" + relative + "\">" + files.filePath() + "</file>";
    }
    qrc += "</qresource></RCC>";
    QFile qrcFile(folder + "/look.qrc");
    if (!qrcFile.open(QIODevice::WriteOnly) || qrcFile.write(qrc.toUtf8()) < 0) {
        error = qrcFile.errorString();
        return false;
    }
    qrcFile.close();
    QProcess rcc;
    rcc.start(QStringLiteral(VEMRA_RCC), {"--binary", "-o", folder + "/look.rcc", qrcFile.fileName()});
    if (!rcc.waitForFinished(60'000) || rcc.exitCode() != 0) {
        error = "rcc: " + rcc.readAllStandardError();
        return false;
    }
    return QResource::registerResource(folder + "/look.rcc");
}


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

// Terms tracked through discovery and the competitor scan get their first
// check from the application's runner, as those of every other road do (a
// check of no keyword: a run of the runner that asks the App Store nothing).
TEST_F(Assembly, TermsTrackedByDiscoveryAndTheCompetitorScanAreCheckedByTheRunner) {
    auto app = assemble();
    const KeywordTracker::FirstCheck checks[] = {app->discovery().firstCheck(),
                                                 app->competitorScanner().firstCheck()};
    for (const KeywordTracker::FirstCheck &check : checks) {
        ASSERT_TRUE(check);
        QSignalSpy runs(&app->runner(), &TrackingRunner::isRefreshingChanged);
        TestSupport::runVirtual(*clock, check({}));
        EXPECT_EQ(runs.count(), 2);   // started and ended
    }
}

TEST_F(Assembly, TheApplicationsFontsAndPaletteAreInEffectAfterTheAssembly) {
    auto app = assemble();
    // Fraunces is no font of the machine: only the registration brings it.
    EXPECT_TRUE(QFontDatabase::families().contains("Fraunces"));
    EXPECT_EQ(QApplication::font().family(), "Inter");
    EXPECT_EQ(QApplication::font().pixelSize(), 13);
    EXPECT_EQ(QFontInfo(QApplication::font()).family(), "Inter");

    // The widget palette is the colour palette of the scheme in force, and follows it.
    Appearance &appearance = Appearance::shared();
    for (const ColorScheme scheme : {ColorScheme::dark, ColorScheme::light}) {
        appearance.setSchemeOverride(scheme);
        const QPalette palette = QApplication::palette();
        EXPECT_EQ(palette.color(QPalette::Window), Palette::color(PaletteRole::Base, scheme));
        EXPECT_EQ(palette.color(QPalette::WindowText), Palette::color(PaletteRole::Ink, scheme));
        EXPECT_EQ(palette.color(QPalette::Base), Palette::color(PaletteRole::Surface, scheme));
        EXPECT_EQ(palette.color(QPalette::Highlight), Palette::color(PaletteRole::ButtonPrimaryFill, scheme));
    }
    appearance.setSchemeOverride(std::nullopt);
}

// A font name whose files are missing logs its one line at launch; the other
// fonts are registered and the application is assembled all the same. Run in
// a fresh process, since fonts are registered once per process.
TEST_F(Assembly, AMissingFontFileLogsItsOneLineAndTheLaunchGoesOn) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto launchWithoutOneFont = [this] {
        // The child process ends with exit(), which skips destructors: it clears its folders itself.
        const QString processHome = qEnvironmentVariable("HOME");
        const auto finish = [&](int status) {
            for (const QString &path : {home.path(), dir.path(), processHome})
                QDir(path).removeRecursively();
            std::exit(status);
        };
        QString error;
        removeLookResources();
        if (!registerLookResourcesWithout("Fraunces-Italic-Variable", dir.path(), error)) {
            std::fprintf(stderr, "resources: %s\n", qPrintable(error));
            finish(2);
        }
        TestSupport::LogCapture log;
        auto app = assemble();
        for (const QString &line : log.texts("fonts"))
            std::fprintf(stderr, "fonts: %s\n", qPrintable(line));
        const bool othersRegistered = QFontDatabase::families().contains("Fraunces");
        const bool assembled = !app->isStoreTemporary() && app->environment().runner;
        std::fprintf(stderr, "others registered: %d, assembled: %d\n", othersRegistered, assembled);
        app.reset();
        finish(log.count("fonts") == 1 && othersRegistered && assembled ? 0 : 1);
    };
    EXPECT_EXIT(launchWithoutOneFont(), ::testing::ExitedWithCode(0),
                "fonts: Font file missing in bundle: Fraunces-Italic-Variable.ttf\n"
                "others registered: 1, assembled: 1");
}

TEST_F(Assembly, StartsAssistantAccessWhenTheUserSwitchedItOn) {
    const QString socket = home.applicationFolder() + "/mcp.sock";
    auto app = assemble();
    EXPECT_EQ(app->environment().assistants, &app->assistants());
    EXPECT_EQ(app->assistants().status(), AssistantServer::Status::off);
    EXPECT_FALSE(QFile::exists(socket));
    app.reset();

    defaults.setValue(VemraMCP::AssistantSettingsKeys::enabled, true);
    app = assemble();
    EXPECT_EQ(app->assistants().status(), AssistantServer::Status::running);
    EXPECT_TRUE(QFile::exists(socket));
    app->assistants().stop();
}

TEST_F(Assembly, RegistersTheTwoDefaultsWithoutWritingThemAndKeepsStoredValues) {
    auto app = assemble();
    EXPECT_TRUE(defaults.boolValue(TrackingSettingsKeys::autoRefreshEnabled));
    EXPECT_TRUE(defaults.boolValue(TrackingSettingsKeys::notificationsEnabled));
    EXPECT_FALSE(defaults.contains(TrackingSettingsKeys::autoRefreshEnabled));
    EXPECT_FALSE(defaults.contains(TrackingSettingsKeys::notificationsEnabled));
    app.reset();

    defaults.setValue(TrackingSettingsKeys::autoRefreshEnabled, false);
    defaults.setValue(TrackingSettingsKeys::notificationsEnabled, false);
    app = assemble();
    EXPECT_FALSE(defaults.boolValue(TrackingSettingsKeys::autoRefreshEnabled));
    EXPECT_FALSE(defaults.boolValue(TrackingSettingsKeys::notificationsEnabled));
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
    defaults.setValue(VemraMCP::AssistantSettingsKeys::enabled, true);
    auto app = assemble();
    EXPECT_TRUE(app->isStoreTemporary());
    EXPECT_TRUE(app->environment().storeState->isTemporary());
    // No assistant access on a store that forgets everything, even when it is switched on.
    EXPECT_EQ(app->assistants().status(), AssistantServer::Status::unavailable);
    EXPECT_FALSE(QFile::exists(home.applicationFolder() + "/mcp.sock"));
    QFile file(storePath());
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), notOurs);

    // Everything else works on the temporary store.
    Scenes scenes(*app);
    EXPECT_FALSE(scenes.panel().findChild<QWidget *>("trayPanel.warning")->isHidden());
    TestSupport::runVirtual(*clock, app->runner().refresh(app->runner().allKeywordIDs(), true));
    EXPECT_FALSE(app->runner().lastErrorMessage().has_value());
}

// What other local accounts may do with a file: its group and other bits.
QFile::Permissions othersAccess(const QString &path) {
    return QFileInfo(path).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup | QFile::ReadOther |
                                            QFile::WriteOther | QFile::ExeOther);
}

TEST_F(Assembly, TheApplicationFolderAndTheStoreAreTheUsersAlone) {
    {
        auto app = assemble();
        EXPECT_EQ(othersAccess(home.applicationFolder()), QFile::Permissions());
        for (const char *suffix : {"", "-wal", "-shm"}) {
            ASSERT_TRUE(QFile::exists(storePath() + suffix)) << suffix;
            EXPECT_EQ(QFileInfo(storePath() + suffix).permissions(),
                      QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser)
                << suffix;
        }
    }
    // A folder an earlier version left open is closed at launch, and that is
    // logged; the folder above it stays as it is.
    const auto open = QFile::Permissions(0x7755);
    ASSERT_TRUE(QFile::setPermissions(home.applicationFolder(), open));
    ASSERT_TRUE(QFile::setPermissions(home.dataHome(), open));
    TestSupport::LogCapture log;
    auto app = assemble();
    EXPECT_EQ(othersAccess(home.applicationFolder()), QFile::Permissions());
    EXPECT_EQ(QFileInfo(home.dataHome()).permissions(), open);
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("The folder %1 was open to other accounts; it is private now.")
                                            .arg(home.applicationFolder())))
        << log.texts("persistence").join("\n").toStdString();
}

class ScenesTest : public Assembly {
public:
    bool trayShown = true;   // whether the desktop shows tray icons, as the scenes ask it
    std::unique_ptr<VemraApp> app = assemble();
    std::unique_ptr<Scenes> scenes =
        std::make_unique<Scenes>(*app, std::make_unique<TrayAvailability>([this] { return trayShown; }));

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
    // The default size of a first window, as far as the screen allows.
    EXPECT_EQ(window->size(), QSize(1040, 680).boundedTo(QGuiApplication::primaryScreen()->availableGeometry().size()));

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

    // The empty frame, its menu bar included, is drawn on Base in either scheme.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QCoreApplication::processEvents();   // the palette reaches the widgets in posted events
        const QString name = scheme == ColorScheme::light ? "light" : "dark";
        ViewTest::saveScreenshot(*window, "shell-main-window-empty-" + name);
        const QImage image = ViewTest::grabImage(*window);
        for (const QPoint point : {window->rect().center(), QPoint(window->width() - 8, 6)})
            EXPECT_TRUE(ViewTest::colorNear(image.pixelColor(point), Palette::color(PaletteRole::Base, scheme)))
                << name.toStdString();

        // The application's and the tray's icons, at the sizes a desktop asks for, on Base.
        QWidget icons;
        icons.resize(16 + 22 + 32 + 64 + 6 * 8, 64 * 2 + 3 * 8);
        icons.setAutoFillBackground(true);
        icons.setPalette(QApplication::palette());
        int x = 8;
        for (const int side : {16, 22, 32, 64}) {
            auto *appIcon = new QLabel(&icons);
            appIcon->setPixmap(QApplication::windowIcon().pixmap(side, side));
            appIcon->setGeometry(x, 8, side, side);
            auto *trayIcon = new QLabel(&icons);
            trayIcon->setPixmap(scenes->tray().icon()->icon().pixmap(side, side));
            trayIcon->setGeometry(x, 64 + 16, side, side);
            x += side + 8;
        }
        ViewTest::saveScreenshot(icons, "shell-icons-" + name);
    }
    Appearance::shared().setSchemeOverride(std::nullopt);
}

TEST_F(ScenesTest, PicturesOfTheSettingsWindowWithItsOwnPages) {
    // The window as the application opens it: its frame, its tab bar and the real pages,
    // on a fresh installation's settings.
    scenes->setSettingsTabFactory(&SettingsView::makeTab);
    SettingsWindow *settings = scenes->openSettings();
    const struct {
        int index;
        SettingsTab tab;
        const char *name;
    } pages[] = {{0, SettingsTab::general, "general"}, {1, SettingsTab::data, "data"},
                 {2, SettingsTab::assistants, "assistants"}};
    for (const auto &page : pages) {
        QTest::mouseClick(settings->tabBar(), Qt::LeftButton, {}, settings->tabBar()->tabRect(page.index).center());
        ASSERT_EQ(settings->currentTab(), page.tab);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setSchemeOverride(scheme);
            QCoreApplication::processEvents();
            ViewTest::saveScreenshot(*settings, QString("shell-settings-window-%1-%2")
                                                    .arg(page.name, scheme == ColorScheme::light ? "light" : "dark"));
        }
    }
    Appearance::shared().setSchemeOverride(std::nullopt);
}

// About and the outcome of an update check tell the user something in the
// application's own box: a title, a sentence and "OK" (or the download page
// and "Later"), the texts plain, no stock message box.
TEST_F(ScenesTest, AboutAndUpdateResultsAreTheApplicationsOwnBoxes) {
    MainWindow *window = scenes->openMainWindow();
    UpdateCheckResult available;
    available.outcome = UpdateCheckResult::Outcome::updateAvailable;
    available.currentVersion = QStringLiteral("1.0");
    available.latestVersion = QStringLiteral("1.1");
    available.downloadPage = QUrl(QStringLiteral("https://example.invalid/download"));
    UpdateCheckResult upToDate;
    upToDate.outcome = UpdateCheckResult::Outcome::upToDate;
    upToDate.currentVersion = QStringLiteral("1.0");
    UpdateCheckResult failed;
    const struct {
        const char *name;
        std::function<void()> show;
        const char *objectName;
        QString title;
        QString action;
        QString cancel;   // empty: "OK" alone
        bool icon;
    } boxes[] = {
        {"about", [&] { scenes->showAbout(); }, "about",
         QStringLiteral("Vemra %1").arg(QCoreApplication::applicationVersion()), "OK", {}, true},
        {"update-available", [&] { scenes->presentUpdateResult(available); }, "updateResult",
         "Vemra 1.1 is available.", "Open Download Page", "Later", false},
        {"update-up-to-date", [&] { scenes->presentUpdateResult(upToDate); }, "updateResult", "You're up to date.",
         "OK", {}, false},
        {"update-failed", [&] { scenes->presentUpdateResult(failed); }, "updateResult",
         "Vemra could not check for updates.", "OK", {}, false},
    };
    for (const auto &expected : boxes) {
        SCOPED_TRACE(expected.name);
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setSchemeOverride(scheme);
            expected.show();
            QPointer<ConfirmationBox> box = window->findChild<ConfirmationBox *>(expected.objectName);
            ASSERT_TRUE(box);
            EXPECT_TRUE(window->findChildren<QMessageBox *>().isEmpty());
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->windowModality(), Qt::WindowModal);
            EXPECT_EQ(box->title(), expected.title);
            EXPECT_EQ(box->actionButton()->text(), expected.action);
            EXPECT_EQ(box->cancelButton()->isVisible(), !expected.cancel.isEmpty());
            if (!expected.cancel.isEmpty())
                EXPECT_EQ(box->cancelButton()->text(), expected.cancel);
            EXPECT_EQ(box->findChild<QLabel *>("confirmation.icon") != nullptr, expected.icon);
            ViewTest::saveScreenshot(*box, QStringLiteral("shell-%1-%2").arg(expected.name,
                                                                             scheme == ColorScheme::light ? "light" : "dark"));
            // Escape closes it and does nothing else (no browser opens).
            QTest::keyClick(box.data(), Qt::Key_Escape);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            EXPECT_FALSE(box);
        }
    }
    Appearance::shared().setSchemeOverride(std::nullopt);
}

TEST_F(ScenesTest, TheSettingsFrameHostsTheThreeTabsOfTheSettingsViews) {
    QList<SettingsTab> asked;
    scenes->setSettingsTabFactory([&](SettingsTab tab, const VemraEnvironment &environment) -> QWidget * {
        asked << tab;
        EXPECT_EQ(environment.runner, &app->runner());
        if (tab == SettingsTab::assistants)
            return nullptr;   // not there yet: the page stays empty
        auto *content = new QLabel(SettingsWindow::title(tab) + " settings");
        content->setObjectName("content");
        return content;
    });
    SettingsWindow *settings = scenes->openSettings();
    EXPECT_EQ(asked, QList<SettingsTab>({SettingsTab::general, SettingsTab::data, SettingsTab::assistants}));
    EXPECT_EQ(settings->size(), QSize(460, 640));
    EXPECT_EQ(settings->windowTitle(), "Vemra Settings");
    QStringList tabs;
    for (int i = 0; i < settings->tabBar()->count(); ++i)
        tabs << settings->tabBar()->tabText(i) + " " + settings->tabBar()->tabData(i).toString();
    EXPECT_EQ(tabs, QStringList({"General gearshape", "Data tray.full", "Assistants sparkles"}));
    EXPECT_EQ(settings->currentTab(), SettingsTab::general);
    EXPECT_EQ(settings->page(SettingsTab::data)->findChild<QLabel *>("content")->text(), "Data settings");
    EXPECT_EQ(settings->page(SettingsTab::assistants)->findChild<QLabel *>("content"), nullptr);
    EXPECT_EQ(settings->page(SettingsTab::data)->objectName(), "settings.data");

    QTest::mouseClick(settings->tabBar(), Qt::LeftButton, {}, settings->tabBar()->tabRect(1).center());
    EXPECT_EQ(settings->currentTab(), SettingsTab::data);
    EXPECT_TRUE(settings->page(SettingsTab::data)->isVisible());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*settings, QString("shell-settings-frame-") +
                                                (scheme == ColorScheme::light ? "light" : "dark"));
    }
    Appearance::shared().setSchemeOverride(std::nullopt);

    // Escape closes the window; the next opening starts at the first tab again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(settings));
    QTest::keyClick(settings, Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(scenes->settingsWindow(), nullptr);
    EXPECT_EQ(scenes->openSettings()->currentTab(), SettingsTab::general);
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

namespace {

TEST_F(ScenesTest, WithoutATrayClosingTheMainWindowQuitsAndATrayThatGoesBringsTheWindowBack) {
    QSignalSpy quits(scenes->commands().quit(), &QAction::triggered);

    // With a tray, the closed window leaves Vemra running in it.
    scenes->openMainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(scenes->mainWindow(), nullptr);
    EXPECT_EQ(quits.count(), 0);

    // The tray goes away while the window is closed: the window comes back.
    trayShown = false;
    scenes->trayAvailability().recheck();
    ASSERT_NE(scenes->mainWindow(), nullptr);
    EXPECT_TRUE(scenes->mainWindow()->isVisible());
    EXPECT_EQ(quits.count(), 0);

    // Without a tray, closing the window is quitting, through "Quit Vemra".
    scenes->mainWindow()->close();
    EXPECT_EQ(quits.count(), 1);

    // A tray that went without a word is noticed when the window closes.
    trayShown = true;
    scenes->trayAvailability().recheck();
    EXPECT_TRUE(scenes->tray().icon()->isVisible());
    auto again = std::make_unique<Scenes>(*app, std::make_unique<TrayAvailability>([this] { return trayShown; }));
    QSignalSpy quitsAgain(again->commands().quit(), &QAction::triggered);
    again->openMainWindow();
    trayShown = false;
    again->mainWindow()->close();
    EXPECT_EQ(quitsAgain.count(), 1);

    // The first-run sheet mentions the tray only where there is one.
    EXPECT_FALSE(again->environment().hasSystemTray());
    trayShown = true;
    again->trayAvailability().recheck();
    EXPECT_TRUE(again->environment().hasSystemTray());
}

TEST_F(ScenesTest, TerminationSignalsQuitLikeQuitVemraAndAPendingListingEditIsSaved) {
    const TrackedApp tracked = ShellTests::Seed{app->container().mainContext()}.app(100, "Tally", clock->now());
    scenes->openMainWindow();

    for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(signal);
        // One quit per process: each round is a process's first signal.
        TerminationSignals termination;
        ASSERT_TRUE(termination.isInstalled());
        scenes->quitOnTerminationSignals(termination);
        // An edit inside the listing's save delay: only the orderly quit writes it.
        InsightsTabModel insights(app->container().mainContext(), &app->runner(), nullptr, tracked.persistentID,
                                  std::nullopt, defaults, clock);
        insights.shown();
        const QString name = QStringLiteral("Tally %1").arg(signal);
        insights.editListing(InsightsTabModel::Field::name, name);
        ASSERT_TRUE(insights.hasUnsavedEdits());

        // Whatever earlier code left queued is delivered outside the loop below.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        QSignalSpy quits(scenes->commands().quit(), &QAction::triggered);
        QSignalSpy ending(QCoreApplication::instance(), &QCoreApplication::aboutToQuit);
        QTimer::singleShot(0, [signal] { ::raise(signal); });
        // Only a safety net for a test that would otherwise hang.
        QTimer guard;
        guard.setSingleShot(true);
        QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
        guard.start(120'000);
        EXPECT_EQ(QApplication::exec(), 0);
        EXPECT_EQ(quits.count(), 1);
        EXPECT_EQ(ending.count(), 1);
        EXPECT_FALSE(insights.hasUnsavedEdits());
        const auto stored = app->container().mainContext().listings(tracked.persistentID);
        ASSERT_TRUE(stored.ok());
        ASSERT_EQ(stored->size(), 1u);
        EXPECT_EQ(stored->front().name, name);
    }
}

// Only a signal that came before ends the process at once, by that signal,
// whatever the main thread is doing (here the event loop never runs again):
// Ctrl+C twice, or SIGTERM twice. A different signal, and a first signal after
// "Quit Vemra", join the quit under way: the session's SIGTERM and SIGHUP at
// logout are one quit, which ends the loop once.
TEST_F(ScenesTest, OnlyTheSameSignalTwiceEndsTheProcessAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto quitThenSignals = [this](bool byQuitVemra, std::initializer_list<int> sent) {
        TerminationSignals termination;
        scenes->quitOnTerminationSignals(termination);
        QSignalSpy quits(scenes->commands().quit(), &QAction::triggered);
        if (byQuitVemra)
            scenes->commands().quit()->trigger();
        for (const int signal : sent)
            ::raise(signal);
        // Still here: every signal joined the one quit.
        const int status = QApplication::exec();
        std::_Exit(status == 0 && quits.count() == 1 ? 0 : 3);
    };
    EXPECT_EXIT(quitThenSignals(false, {SIGTERM, SIGTERM}), ::testing::KilledBySignal(SIGTERM), "");
    EXPECT_EXIT(quitThenSignals(false, {SIGINT, SIGINT}), ::testing::KilledBySignal(SIGINT), "");
    EXPECT_EXIT(quitThenSignals(false, {SIGTERM, SIGHUP, SIGINT, SIGHUP}), ::testing::KilledBySignal(SIGHUP), "");
    EXPECT_EXIT(quitThenSignals(false, {SIGTERM, SIGHUP}), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(quitThenSignals(false, {SIGHUP, SIGINT, SIGTERM}), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(quitThenSignals(true, {SIGTERM}), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(quitThenSignals(true, {SIGHUP, SIGINT}), ::testing::ExitedWithCode(0), "");
    EXPECT_EXIT(quitThenSignals(true, {SIGINT, SIGINT}), ::testing::KilledBySignal(SIGINT), "");
}

// "Quit Vemra" is the application's: Ctrl+Q works in whichever window is in
// front, a sheet or an alert that blocks the main window, a confirmation that
// blocks the settings window included. Menus keep their own items.
TEST_F(ScenesTest, CtrlQIsQuitVemraInWhicheverWindowIsInFront) {
    QAction *quit = scenes->commands().quit();
    // Only the key is the point here: the quit itself is not run.
    QObject::disconnect(quit, &QAction::triggered, scenes.get(), nullptr);
    QSignalSpy quits(quit, &QAction::triggered);
    const auto ctrlQ = [&](QWidget *front) {
        front->activateWindow();
        if (!QTest::qWaitForWindowActive(front))
            return false;
        const qsizetype before = quits.count();
        QTest::keyClick(front, Qt::Key_Q, Qt::ControlModifier);
        return quits.count() == before + 1;
    };
    MainWindow *window = scenes->openMainWindow();
    EXPECT_TRUE(ctrlQ(window));

    {
        QDialog sheet(window);
        sheet.setWindowModality(Qt::WindowModal);
        auto *field = new QLineEdit(&sheet);   // the keyboard is in a field of the sheet
        sheet.show();
        field->setFocus();
        EXPECT_TRUE(ctrlQ(&sheet)) << "a sheet";
    }

    scenes->showAbout();
    auto *about = window->findChild<ConfirmationBox *>("about");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(ctrlQ(about)) << "the About alert";
    delete about;

    SettingsWindow *settings = scenes->openSettings();
    EXPECT_TRUE(ctrlQ(settings)) << "the settings window";
    {
        QMessageBox confirmation(QMessageBox::Warning, "Delete", "Delete?", QMessageBox::Cancel, settings);
        confirmation.setWindowModality(Qt::WindowModal);
        confirmation.show();
        EXPECT_TRUE(ctrlQ(&confirmation)) << "a confirmation on the settings window";
    }

    QMenu menu;
    menu.addAction(QStringLiteral("Item"));
    menu.popup(window->geometry().center());
    EXPECT_EQ(menu.actions().size(), 1);
}

TEST_F(ScenesTest, TheMainWindowReopensWithItsFrameFittedToTheScreensThereAreNow) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // A frame the window's content allows, with room around it on the screen.
    const QSize size = scenes->openMainWindow()
                           ->minimumSizeHint()
                           .expandedTo(screen.size() / 2)
                           .boundedTo(screen.size() - QSize(40, 40));
    scenes->mainWindow()->setGeometry(QRect(screen.topLeft() + QPoint(20, 20), size));
    const QRect frame = scenes->mainWindow()->geometry();
    scenes->mainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(defaults.contains(Scenes::frameKey));
    EXPECT_EQ(scenes->openMainWindow()->geometry(), frame);

    // Remembered at quit too, and by the next run.
    scenes->mainWindow()->setGeometry(frame.translated(10, 12));   // still on the screen
    const QRect moved = scenes->mainWindow()->geometry();
    QMetaObject::invokeMethod(QCoreApplication::instance(), "aboutToQuit", Qt::DirectConnection);
    scenes.reset();
    scenes = std::make_unique<Scenes>(*app, std::make_unique<TrayAvailability>([] { return true; }));
    EXPECT_EQ(scenes->openMainWindow()->geometry(), moved);

    // A frame left on a screen that is gone comes back onto this one, whole.
    scenes->mainWindow()->setGeometry(QRect(screen.right() + 2000, screen.top() + 40, screen.width() + 300, 300));
    scenes->mainWindow()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const QRect back = scenes->openMainWindow()->geometry();
    EXPECT_TRUE(screen.contains(back)) << back.x() << "," << back.y() << " " << back.width() << "x" << back.height();
}

TEST_F(ScenesTest, AWindowItsContentWidensPastTheScreensEdgeMovesBackOntoTheScreen) {
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    MainWindow *window = scenes->openMainWindow();
    QCoreApplication::processEvents();
    const int narrow = window->minimumWidth();
    ASSERT_LT(narrow + 20, screen.width());
    window->setGeometry(QRect(screen.left() + 20, screen.top() + 10, narrow, 400));
    QCoreApplication::processEvents();
    // The content needs more room (the detail column opening): the window grows
    // past the right edge and moves left just as far as needed.
    const int wide = screen.width() - 5;
    window->centralWidget()->setMinimumWidth(wide);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->width(), wide);
    EXPECT_TRUE(screen.contains(window->frameGeometry()));
    EXPECT_EQ(window->frameGeometry().right(), screen.right());
}

TEST(WindowFrame, FitsAFrameOntoTheScreenItOverlapsMostOrTheNearest) {
    const QList<QRect> screens = {QRect(0, 0, 1280, 800), QRect(1280, 0, 1024, 768)};
    struct Case { QRect frame; QRect fitted; };
    const Case cases[] = {
        {QRect(100, 100, 1040, 680), QRect(100, 100, 1040, 680)},      // already on a screen
        {QRect(1400, 50, 600, 400), QRect(1400, 50, 600, 400)},        // on the second
        {QRect(1000, 100, 500, 300), QRect(780, 100, 500, 300)},       // mostly on the first
        {QRect(1200, 100, 600, 300), QRect(1280, 100, 600, 300)},      // mostly on the second
        {QRect(5000, 3000, 800, 600), QRect(1504, 168, 800, 600)},     // nowhere: the nearest
        {QRect(-50, -30, 2000, 1000), QRect(0, 0, 1280, 800)},         // too large: shrunk
    };
    for (const Case &c : cases)
        EXPECT_EQ(WindowFrame::fitted(c.frame, screens), c.fitted) << c.frame.x() << "," << c.frame.y();
    EXPECT_EQ(WindowFrame::fitted(QRect(5, 5, 10, 10), {}), QRect(5, 5, 10, 10));
    EXPECT_EQ(WindowFrame::fittedSize(QSize(1040, 680), QRect(0, 0, 1024, 600)), QSize(1024, 600));
    EXPECT_EQ(WindowFrame::fittedSize(QSize(1040, 680), QRect(0, 0, 1920, 1080)), QSize(1040, 680));
}

} // namespace
