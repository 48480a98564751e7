// The General tab: fresh defaults, launch at login against the system's
// state, the events of every change, and the captions.
#include "Vemra/Views/Settings/GeneralSettings.h"
#include "Vemra/Views/Settings/GeneralSettingsView.h"
#include "Vemra/Views/Settings/SettingsForm.h"
#include "Vemra/Views/Settings/SettingsTexts.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"
#include "support/RunTask.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Vemra;
using Status = NotificationAuthorizationStatus;
using ViewTest::child;

namespace {

// What happened, in order: events ("settings_changed launch_at_login=false"),
// login-item changes ("login true") and permission requests ("permission").
using Journal = QStringList;

// Answers the permission status from its status field, which starts as notDetermined. A request
// adds "permission" to the shared journal and turns the status to authorized, so any caption read
// afterwards shows the authorized text.
class FakeCenter : public NotificationCenter {
public:
    // Holds the journal by reference. The fixture declares its journal before the center, so the
    // journal is built first.
    explicit FakeCenter(Journal &journal) : journal(journal) {}
    QCoro::Task<Status> authorizationStatus() override { co_return status; }
    QCoro::Task<bool> requestAuthorization() override {
        journal << "permission";
        status = Status::authorized;
        co_return true;
    }
    QCoro::Task<void> add(QString, QString, QString) override { co_return; }
    Status status = Status::notDetermined;
    Journal &journal;
};

// Each test gets an empty defaults file and one journal that the login item, the notification
// center and the event hook all write into. Two flags make up the system's login item: its state,
// and whether changing it fails.
class GeneralSettingsTest : public ViewTest::ViewFixture {
protected:
    void TearDown() override {
        clock->advance(3600);   // lets the analytics queue's timer run out
        Platform::VirtualClock::drainEvents();
        ViewFixture::TearDown();
    }
    // Every tracked event becomes one journal line: the wire name, then key=value pairs in the
    // parameters' own order.
    std::unique_ptr<GeneralSettings> makeSettings() {
        GeneralSettings::LoginItemAccess login{
            [this] { return loginEnabled; },
            [this](bool enabled) {
                journal << QStringLiteral("login %1").arg(enabled ? "true" : "false");
                // A failing change is still journaled as an attempt, but loginEnabled keeps its
                // old value and false is returned. The settings then have to report the state the
                // system really has.
                if (loginFails)
                    return false;
                loginEnabled = enabled;
                return true;
            },
            [this] { return loginEnabled ? QStringLiteral("Enabled") : QStringLiteral("Off"); }};
        // Because the settings share the fixture's defaults, tests can read what each setter
        // stored through defaults.storedBool.
        auto settings = std::make_unique<GeneralSettings>(&notifications, &analytics, defaults, login);
        settings->setTrackEvent([this](AnalyticsEventName name, const Analytics::AnalyticsParams &params) {
            QString line = wireName(name);
            for (auto it = params.cbegin(); it != params.cend(); ++it)
                line += QLatin1Char(' ') + it.key() + QLatin1Char('=') + it.value().encode().toVariant().toString();
            journal << line;
        });
        return settings;
    }

    // Declared before defaults, which takes a path inside it. A new temporary folder for each test
    // means nothing is stored at first.
    QTemporaryDir folder;
    Platform::UserDefaults defaults{folder.filePath("defaults.ini")};
    Journal journal;
    std::shared_ptr<FakeCenter> center = std::make_shared<FakeCenter>(journal);
    NotificationService notifications{center, defaults};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    // Runs on the virtual clock that TearDown advances. Tests check didStart after the statistics
    // switch is turned on.
    AnalyticsService analytics{std::nullopt, defaults, clock};
    // Read and changed only through the login functions built in makeSettings. It starts false, so
    // new settings show launch at login off.
    bool loginEnabled = false;
    bool loginFails = false;
};

} // namespace

// Authorized, provisional and ephemeral all get the same caption. Status(42) is outside the named
// values and gets the unknown caption, and the stored caption keeps the plural even for zero.
TEST(SettingsTexts, NotificationCaptionsByPermission) {
    const struct {
        Status status;
        const char *caption;
    } cases[] = {
        {Status::notDetermined, "Vemra asks for permission the first time you switch this on."},
        // "Denied" here: no notification service answered on the session bus.
        {Status::denied, "No notification service answered on this desktop, so Vemra cannot show alerts."},
        {Status::authorized, "Your desktop delivers alerts for ranking changes."},
        {Status::provisional, "Your desktop delivers alerts for ranking changes."},
        {Status::ephemeral, "Your desktop delivers alerts for ranking changes."},
        {Status(42), "Notification permission is unknown."},
    };
    for (const auto &c : cases)
        EXPECT_EQ(SettingsTexts::notificationCaption(c.status), c.caption);
    EXPECT_EQ(SettingsTexts::refreshCaption(),
              "Vemra checks once a day while it is running, and catches up after your computer wakes.");
    EXPECT_TRUE(SettingsTexts::statisticsCaption().endsWith("it is not tied to you or your computer."));
    EXPECT_EQ(SettingsTexts::storedCaption(0, 0), "0 apps and 0 keywords are stored on this computer.");
    EXPECT_EQ(SettingsTexts::storedCaption(2, 31), "2 apps and 31 keywords are stored on this computer.");
}

// Launch at login starts off because loginEnabled is still false when the settings are made. Only
// readSystemState picks up the later change.
TEST_F(GeneralSettingsTest, FreshDefaultsAndTheSystemsLoginItem) {
    auto settings = makeSettings();
    EXPECT_TRUE(settings->autoRefreshEnabled());
    EXPECT_TRUE(settings->notificationsEnabled());
    EXPECT_FALSE(settings->analyticsEnabled());
    EXPECT_FALSE(settings->launchAtLogin());

    // Already enabled in the system: the switch turns on, with no call and no event.
    loginEnabled = true;
    // readSystemState is a coroutine, and runTask runs it to the end before the checks.
    TestSupport::runTask(settings->readSystemState());
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_EQ(settings->loginItemStatusText(), "Enabled");
    // Picking up the system's state sends no event and makes no change to the login item.
    EXPECT_TRUE(journal.isEmpty());
    EXPECT_EQ(settings->notificationCaption(), "Vemra asks for permission the first time you switch this on.");
}

TEST_F(GeneralSettingsTest, AFailedLoginItemChangeTurnsTheSwitchBackAndReportsTheRealState) {
    auto settings = makeSettings();
    loginFails = true;
    settings->setLaunchAtLogin(true);
    EXPECT_FALSE(settings->launchAtLogin());
    // After a refused change the event carries the value the system kept, false, not the true that
    // was requested.
    EXPECT_EQ(journal, (Journal{"login true", "settings_changed setting=launch_at_login value=false"}));

    journal.clear();
    loginFails = false;
    settings->setLaunchAtLogin(true);
    EXPECT_TRUE(settings->launchAtLogin());
    EXPECT_EQ(journal, (Journal{"login true", "settings_changed setting=launch_at_login value=true"}));
    journal.clear();
    settings->setLaunchAtLogin(true);   // nothing to change
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(GeneralSettingsTest, EveryChangeIsStoredAndCounted) {
    auto settings = makeSettings();
    settings->setAutoRefreshEnabled(false);
    EXPECT_EQ(defaults.storedBool(TrackingSettingsKeys::autoRefreshEnabled), false);
    settings->setNotificationsEnabled(false);
    EXPECT_EQ(defaults.storedBool(TrackingSettingsKeys::notificationsEnabled), false);
    // Each setter writes its own key and sends one settings_changed event, named auto_refresh or
    // notifications, with the new value.
    EXPECT_EQ(journal, (Journal{"settings_changed setting=auto_refresh value=false",
                                "settings_changed setting=notifications value=false"}));

    // Switching notifications on: the event first, then the permission request; the caption follows.
    journal.clear();
    settings->setNotificationsEnabled(true);
    // Events are processed so the permission request, which the expected journal puts after the
    // event, has run before the checks.
    QCoreApplication::processEvents();
    EXPECT_EQ(journal, (Journal{"settings_changed setting=notifications value=true", "permission"}));
    // The center answered authorized, so the caption now reads as for granted permission.
    EXPECT_EQ(settings->notificationCaption(), "Your desktop delivers alerts for ranking changes.");

    // Statistics on: stored, analytics started, one event; off: stored, nothing sent.
    journal.clear();
    settings->setAnalyticsEnabled(true);
    EXPECT_EQ(defaults.storedBool(AnalyticsSettingsKeys::enabled), true);
    EXPECT_TRUE(analytics.didStart());
    EXPECT_EQ(journal, (Journal{"settings_changed setting=analytics value=true"}));
    journal.clear();
    settings->setAnalyticsEnabled(false);
    EXPECT_EQ(defaults.storedBool(AnalyticsSettingsKeys::enabled), false);
    EXPECT_TRUE(journal.isEmpty());
}

TEST_F(GeneralSettingsTest, TheTabShowsTheStateAndItsSwitchesChangeIt) {
    loginEnabled = true;
    // loginEnabled is set before the settings are made, and once events have run the view shows
    // the login item as on.
    GeneralSettingsView view(makeSettings());
    showWindow(view, {460, 640});
    QCoreApplication::processEvents();
    auto *login = child<SettingsToggle>(view, "general.launchAtLogin");
    EXPECT_TRUE(login->isChecked());
    EXPECT_EQ(child<TextLabel>(view, "general.loginStatus")->text(), "Enabled");
    EXPECT_TRUE(child<SettingsToggle>(view, "general.autoRefresh")->isChecked());
    EXPECT_TRUE(child<SettingsToggle>(view, "general.notifications")->isChecked());
    EXPECT_FALSE(child<SettingsToggle>(view, "general.analytics")->isChecked());
    EXPECT_TRUE(journal.isEmpty());

    loginFails = true;
    // The click asks to turn launch at login off. The system refuses, so the switch returns to
    // checked and the last event reports true.
    QTest::mouseClick(login, Qt::LeftButton);
    EXPECT_TRUE(login->isChecked());   // the system kept it on
    EXPECT_EQ(journal.last(), "settings_changed setting=launch_at_login value=true");

    auto *refresh = child<SettingsToggle>(view, "general.autoRefresh");
    refresh->setFocus(Qt::TabFocusReason);
    // Space on the focused toggle flips it just as a click does, and the new value reaches the
    // stored setting.
    QTest::keyClick(refresh, Qt::Key_Space);
    EXPECT_FALSE(refresh->isChecked());
    EXPECT_EQ(defaults.storedBool(TrackingSettingsKeys::autoRefreshEnabled), false);
    EXPECT_EQ(child<TextLabel>(view, "general.terms")->accessibleName(), "Terms of Service");
    EXPECT_TRUE(child<TextLabel>(view, "general.privacy")->text().contains("/privacy"));
}

// The tab as a new user first sees it: nothing stored, so the daily refresh and
// the alerts are on and the statistics off; the system has no login item and
// the desktop has not been asked for notifications yet.
TEST_F(GeneralSettingsTest, ThePictureShowsTheDefaults) {
    // The same default state is drawn in both the light and the dark scheme. The fixture's
    // teardown clears the scheme override afterwards.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        GeneralSettingsView shot(makeSettings());
        showWindow(shot, {460, 640});
        QCoreApplication::processEvents();
        EXPECT_FALSE(child<SettingsToggle>(shot, "general.launchAtLogin")->isChecked());
        EXPECT_TRUE(child<SettingsToggle>(shot, "general.autoRefresh")->isChecked());
        EXPECT_TRUE(child<SettingsToggle>(shot, "general.notifications")->isChecked());
        EXPECT_FALSE(child<SettingsToggle>(shot, "general.analytics")->isChecked());
        // saveScreenshot also fails the test if any text is cut or any widget falls outside the
        // 460x640 window.
        ViewTest::saveScreenshot(shot, QStringLiteral("settings-general-") +
                                           (scheme == ColorScheme::light ? "light" : "dark"));
    }
    EXPECT_TRUE(journal.isEmpty());   // showing the tab changes nothing
    // No value was written for the refresh switch, so it is on by default, not by a stored value.
    EXPECT_FALSE(defaults.storedBool(TrackingSettingsKeys::autoRefreshEnabled).has_value());
}
