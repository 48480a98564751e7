/*
 * Checks when TrackingScheduler asks its RefreshTarget for a full refresh, with fakes for the
 * runner, the daily background activity and the wake notifier. FakeRunner reports a chosen
 * lastRefreshAt and counts refreshes. FakeActivity captures the daily block and checks its timing.
 * FakeWake keeps the registered observer so tests can fire a wake. SchedulerFixture builds the
 * scheduler over these on a virtual clock and a temporary defaults file, and settle drains pending
 * events so the work finishes before the checks. The desktop wake notifier, the auto-refresh
 * setting and RepeatingTimerActivity are covered too.
 */
#include "Vemra/Tracking/TrackingScheduler.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Vemra;
using TestSupport::LogCapture;

namespace {

struct FakeRunner : RefreshTarget {
    std::optional<QDateTime> last;
    int refreshes = 0;
    std::optional<QDateTime> lastRefreshAt() const override { return last; }
    // Completes at once, so a refresh the scheduler starts has finished by the end of settle.
    QCoro::Task<void> refreshAllKeywords() override {
        ++refreshes;
        co_return;
    }
};

// Writes through pointers to the fixture's counter and block slot, so the fixture sees the
// registration and can run the block later.
struct FakeActivity : BackgroundActivity {
    int *scheduled;
    Block *block;
    FakeActivity(int *count, Block *slot) : scheduled(count), block(slot) {}
    QString identifier() const override { return QString::fromLatin1(TrackingScheduler::activityIdentifier); }
    // The scheduler is expected to ask for a daily run with three hours of tolerance.
    void schedule(double interval, double tolerance, Block b) override {
        EXPECT_EQ(interval, 86'400);
        EXPECT_EQ(tolerance, 10'800);
        ++*scheduled;
        *block = std::move(b);
    }
};

struct FakeWake : WakeNotifier {
    int registrations = 0;
    std::function<void()> observer;
    std::shared_ptr<void> addObserver(std::function<void()> onWake) override {
        ++registrations;
        observer = std::move(onWake);
        // A non-null token that owns nothing.
        return std::make_shared<int>(0);
    }
    // Calls the stored observer; before any registration the empty std::function would throw
    // bad_function_call.
    void wake() { observer(); }
};

struct SchedulerFixture : ::testing::Test {
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    FakeRunner runner;
    // scheduled, block and wake are declared before scheduler because members are built in order
    // and the scheduler's constructor is handed them.
    int scheduled = 0;
    BackgroundActivity::Block block;
    std::shared_ptr<FakeWake> wake = std::make_shared<FakeWake>();
    TrackingScheduler scheduler{runner, std::make_unique<FakeActivity>(&scheduled, &block), wake, clock, defaults};
    LogCapture log;

    void settle() { TestSupport::drainEvents(); }
    // Seconds become milliseconds, so fractional ages keep their precision.
    QDateTime secondsAgo(double s) const { return clock->now().addMSecs(qint64(-s * 1000)); }
};

} // namespace

// A second start neither schedules nor registers again. With lastRefreshAt unset, the launch check
// refreshes once.
TEST_F(SchedulerFixture, StartingTwiceRegistersOnceAndDecidesOnce) {
    scheduler.start();
    scheduler.start();
    settle();
    EXPECT_TRUE(scheduler.didStart());
    EXPECT_EQ(scheduled, 1);
    EXPECT_EQ(wake->registrations, 1);
    EXPECT_EQ(runner.refreshes, 1);   // never refreshed: launch catch-up
    EXPECT_EQ(log.texts("scheduler"), QStringList{"Catch-up run after launch."});
}

// A catch-up needs more than 72,000 s (20 h) since the last refresh: 72,000 is not due and 72,001
// is.
TEST_F(SchedulerFixture, CatchUpNeedsMoreThanTwentyHours) {
    struct Case {
        double age;
        bool due;
    };
    for (const Case c : {Case{72'000, false}, Case{72'001, true}, Case{3'600, false}}) {
        runner.refreshes = 0;
        log.clear();
        runner.last = secondsAgo(c.age);
        scheduler.catchUpIfNeeded("launch");
        settle();
        EXPECT_EQ(runner.refreshes, c.due ? 1 : 0) << c.age;
        EXPECT_EQ(log.count("scheduler"), c.due ? 1 : 0) << c.age;
    }
}

// A wake refreshes only when the last refresh is over 20 h old (19 h no, 21 h yes), and the log
// names the wake.
TEST_F(SchedulerFixture, WakeCatchesUpOnlyWhenStale) {
    runner.last = secondsAgo(3'600);
    scheduler.start();
    settle();
    EXPECT_EQ(runner.refreshes, 0);

    runner.last = secondsAgo(19 * 3'600);
    wake->wake();
    settle();
    EXPECT_EQ(runner.refreshes, 0);

    runner.last = secondsAgo(21 * 3'600);
    wake->wake();
    settle();
    EXPECT_EQ(runner.refreshes, 1);
    EXPECT_EQ(log.texts("scheduler"), QStringList{"Catch-up run after wake."});
}

// With auto refresh off, the activity and the wake observer are still registered. The launch check
// skips silently, while the daily block logs the skip and still calls its completion.
TEST_F(SchedulerFixture, AutomaticRefreshOffStillSchedulesButSkips) {
    defaults.setValue(TrackingSettingsKeys::autoRefreshEnabled, false);
    scheduler.start();
    settle();
    EXPECT_EQ(scheduled, 1);
    EXPECT_EQ(wake->registrations, 1);
    EXPECT_EQ(runner.refreshes, 0);
    EXPECT_EQ(log.count("scheduler"), 0);   // the launch decision logs nothing

    bool finished = false;
    block([&] { finished = true; });
    settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(runner.refreshes, 0);
    EXPECT_EQ(log.texts("scheduler"), QStringList{"Automatic refresh is off, skipping daily activity."});
}

// The daily block refreshes even 10 s after the last refresh, then calls its completion.
TEST_F(SchedulerFixture, DailyActivityRefreshesThenFinishes) {
    runner.last = secondsAgo(10);
    scheduler.start();
    bool finished = false;
    block([&] { finished = true; });
    settle();
    EXPECT_TRUE(finished);
    EXPECT_EQ(runner.refreshes, 1);
}

// With the preview variable set during start, nothing starts, even though the variable is removed
// before settling.
TEST_F(SchedulerFixture, PreviewHostNeverStarts) {
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    scheduler.start();
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    settle();
    EXPECT_FALSE(scheduler.didStart());
    EXPECT_EQ(scheduled, 0);
    EXPECT_EQ(runner.refreshes, 0);
}

// The desktop's wake notifier: its token reads as a registration while it is
// kept (so the scheduler registers once), and dropping it unregisters.
TEST(LogindWakeNotifier, TokenStandsForTheRegistration) {
    LogindWakeNotifier notifier;
    int calls = 0;
    auto token = notifier.addObserver([&] { ++calls; });
    EXPECT_TRUE(token);
    // prepareForSleep is invoked by name with false, the value logind sends on resume.
    QMetaObject::invokeMethod(&notifier, "prepareForSleep", Q_ARG(bool, false));
    EXPECT_EQ(calls, 1);
    // Dropping the token unregisters the observer, so the next resume calls nothing.
    token.reset();
    QMetaObject::invokeMethod(&notifier, "prepareForSleep", Q_ARG(bool, false));
    EXPECT_EQ(calls, 1);

    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    defaults.setValue(TrackingSettingsKeys::autoRefreshEnabled, false);
    FakeRunner runner;
    int scheduled = 0;
    BackgroundActivity::Block block;
    TrackingScheduler scheduler{runner, std::make_unique<FakeActivity>(&scheduled, &block),
                                std::make_shared<LogindWakeNotifier>(), std::make_shared<Platform::VirtualClock>(),
                                defaults};
    // Even with auto refresh off, start registers with the real notifier and holds its observer.
    scheduler.start();
    EXPECT_TRUE(scheduler.hasWakeObserver());
}

// Only a stored false, 0 or 0.0 turns auto refresh off; a missing key, other numbers and a string
// such as "yes" count as on.
TEST(AutoRefreshSetting, OnlyFalseOrZeroSwitchesOff) {
    QTemporaryDir dir;
    Platform::UserDefaults defaults(dir.filePath("d.ini"));
    EXPECT_TRUE(autoRefreshEnabledSetting(defaults));   // missing
    const std::vector<std::pair<QVariant, bool>> cases = {
        {true, true}, {false, false}, {0, false}, {1, true}, {2, true}, {QString("yes"), true}, {0.0, false}};
    for (const auto &[value, expected] : cases) {
        defaults.setValue(TrackingSettingsKeys::autoRefreshEnabled, value);
        defaults.sync();
        // Each value is also read back by a fresh object from the ini file, where it is stored as
        // text.
        Platform::UserDefaults reread(dir.filePath("d.ini"));   // as read back from the file
        EXPECT_EQ(autoRefreshEnabledSetting(reread), expected) << value.toString().toStdString();
        EXPECT_EQ(autoRefreshEnabledSetting(defaults), expected) << value.toString().toStdString();
    }
}

// The next run is timed from when the last run's completion is called, not from the first
// schedule.
TEST(RepeatingTimerActivity, RunsEveryIntervalAfterTheLastRunFinished) {
    auto clock = std::make_shared<Platform::VirtualClock>();
    int runs = 0;
    BackgroundActivity::Completion pending;
    {
        RepeatingTimerActivity activity("test", clock);
        activity.schedule(86'400, 10'800, [&](BackgroundActivity::Completion done) {
            ++runs;
            pending = std::move(done);
        });
        clock->advance(86'399);
        EXPECT_EQ(runs, 0);
        clock->advance(1);
        EXPECT_EQ(runs, 1);
        // Three days pass with the completion still pending, and no second run starts.
        clock->advance(3 * 86'400);   // the first run has not finished: no second one
        EXPECT_EQ(runs, 1);
        pending();
        clock->advance(86'400);
        EXPECT_EQ(runs, 2);
        pending();
    }
    // Destroying the activity removes its timer, leaving no sleeper on the clock.
    clock->advance(86'400);   // gone with its owner
    EXPECT_EQ(runs, 2);
    EXPECT_EQ(clock->sleeperCount(), 0);
}
