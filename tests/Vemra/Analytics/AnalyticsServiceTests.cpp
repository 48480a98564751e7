/*
 * Checks the analytics service's basic rules: the table of event wire names, the client ID kept in
 * the defaults, the default configuration, the credential check, and how opt-in decides what gets
 * buffered and whether the service counts as started. Each fixture test builds its service against
 * a throwaway defaults file and a shared virtual clock, and reads the log through a capture. Tests
 * write the opt-in flag straight into the defaults before calling track, so the order of setValue,
 * track, start and setEnabled decides what each count shows.
 */
#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"

#include "support/LogCapture.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Vemra::AnalyticsEventName;
using Vemra::AnalyticsService;

namespace {

class AnalyticsServiceBasics : public ::testing::Test {
protected:
    // Declared before defaults because members initialize in declaration order, and defaults needs
    // the folder's path.
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    // Shared with each service under test so the test can move its time.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    TestSupport::LogCapture logs;

    void TearDown() override {
        // Moving an hour ahead and draining fires whatever is still pending on the virtual clock
        // before the fixture's members go away.
        clock->advance(3600);
        Platform::VirtualClock::drainEvents();
    }
};

} // namespace

TEST(AnalyticsEventName, WireNamesAreValidAndDistinct) {
    QStringList names;
    for (auto name : Vemra::allAnalyticsEventNames) {
        EXPECT_TRUE(Analytics::AnalyticsEvent::isValidName(Vemra::wireName(name))) << Vemra::wireName(name).toStdString();
        names << Vemra::wireName(name);
    }
    // The count of entries in allAnalyticsEventNames; removeDuplicates returns how many it
    // dropped, so 0 means every wire name is distinct.
    EXPECT_EQ(names.size(), 15);
    EXPECT_EQ(names.removeDuplicates(), 0);
    EXPECT_EQ(Vemra::wireName(AnalyticsEventName::competitorScanCompleted), "competitor_scan_completed");
    EXPECT_EQ(Vemra::wireName(AnalyticsEventName::exportCSV), "export_csv");
}

TEST_F(AnalyticsServiceBasics, ClientIDIsMadeOnceAsAnUpperCaseUUID) {
    // Only upper-case hex digits in 8-4-4-4-12 groups match, so a lower-case UUID fails.
    const QRegularExpression uuid("^[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}$");
    const QString made = AnalyticsService::clientID(defaults);
    EXPECT_TRUE(uuid.match(made).hasMatch()) << made.toStdString();
    EXPECT_EQ(defaults.value(Vemra::AnalyticsSettingsKeys::clientID).toString(), made);
    // The second call returns the stored value instead of making a new one.
    EXPECT_EQ(AnalyticsService::clientID(defaults), made);

    // An empty stored ID counts as none, so a fresh UUID is made and stored.
    defaults.setValue(Vemra::AnalyticsSettingsKeys::clientID, "");
    const QString remade = AnalyticsService::clientID(defaults);
    EXPECT_TRUE(uuid.match(remade).hasMatch());
    EXPECT_NE(remade, made);
}

TEST_F(AnalyticsServiceBasics, DefaultConfigurationDescribesThisInstallation) {
    const auto configuration = AnalyticsService::defaultConfiguration(defaults);
    // The expected platform is fixed, so this test expects to run on Linux.
    EXPECT_EQ(configuration.platform, "linux");
    EXPECT_EQ(configuration.clientID, defaults.value(Vemra::AnalyticsSettingsKeys::clientID).toString());
    EXPECT_FALSE(configuration.useDebugEndpoint);
    // The test process sets no application version.
    EXPECT_EQ(configuration.appVersion, "0");
}

TEST_F(AnalyticsServiceBasics, WithoutUsableCredentialsTheServiceSaysSoOnce) {
    // No configuration, an empty ID and secret, and a secret of only whitespace: each leaves the
    // service unconfigured.
    const std::optional<Analytics::GA4Configuration> cases[] = {
        std::nullopt,
        Analytics::GA4Configuration{"", "", "ID", "1.0", "linux", false},
        Analytics::GA4Configuration{"G-ABCDEFGHIJ", " \t", "ID", "1.0", "linux", false},
    };
    for (const auto &configuration : cases) {
        // Cleared per case so the single-line expectation shows each construction logs exactly
        // once.
        logs.clear();
        AnalyticsService service(configuration, defaults, clock);
        EXPECT_FALSE(service.isConfigured());
        EXPECT_EQ(logs.texts("analytics"), QStringList{"No GA4 credentials, analytics stay off."});
        EXPECT_EQ(logs.lines("analytics")[0].level, QtInfoMsg);
    }
}

TEST_F(AnalyticsServiceBasics, StartingWithoutOptInBuffersNothing) {
    AnalyticsService service(std::nullopt, defaults, clock);
    service.start();
    service.track(AnalyticsEventName::tabSelected, {{"tab", "research"}});
    EXPECT_TRUE(service.didStart());
    // The termination observer is installed even though nothing was opted into.
    EXPECT_TRUE(service.hasTerminationObserver());
    EXPECT_EQ(service.bufferedCount(), 0);

    // A stored text is not a Boolean true.
    defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, "yes");
    service.track(AnalyticsEventName::tabSelected, {{"tab", "research"}});
    EXPECT_EQ(service.bufferedCount(), 0);
}

TEST_F(AnalyticsServiceBasics, DecliningRecordsTheAnswerAndDropsWhatWasBuffered) {
    AnalyticsService service(std::nullopt, defaults, clock);
    defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
    // With the flag true, track buffers even though start was never called.
    service.track(AnalyticsEventName::exportCSV, {{"scope", "all"}});
    EXPECT_EQ(service.bufferedCount(), 1);
    // Saying no stores both the answer and that the prompt was shown, empties the buffer and
    // clears didStart.
    service.setEnabled(false);
    EXPECT_EQ(defaults.storedBool(Vemra::AnalyticsSettingsKeys::promptShown), true);
    EXPECT_EQ(defaults.storedBool(Vemra::AnalyticsSettingsKeys::enabled), false);
    EXPECT_EQ(service.bufferedCount(), 0);
    EXPECT_FALSE(service.didStart());
}

TEST_F(AnalyticsServiceBasics, OptingInStartsAgainButStartIsOncePerLaunch) {
    AnalyticsService service(std::nullopt, defaults, clock);
    defaults.setValue(Vemra::AnalyticsSettingsKeys::enabled, true);
    service.start();
    service.start();
    // The second start is ignored, so only one event is buffered.
    EXPECT_EQ(service.bufferedCount(), 1);   // one "app_open"

    int changes = 0;
    // Connected after start, so only the signals from setEnabled are counted.
    QObject::connect(&service, &AnalyticsService::didStartChanged, [&] { ++changes; });
    service.setEnabled(true);
    EXPECT_TRUE(service.didStart());
    EXPECT_EQ(changes, 2);   // reset, then started again
    // Drained before counting, so whatever the restart queued on the event loop has run.
    Platform::VirtualClock::drainEvents();
    // The new session took the earlier "app_open"; a new one and the setting follow.
    EXPECT_EQ(service.bufferedCount(), 2);
}
