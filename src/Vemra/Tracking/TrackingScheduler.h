#pragma once
// Keeps every keyword checked about once a day: a repeating 24-hour activity
// asks the tracking runner for a full refresh, and catch-up runs follow launch
// and every wake from sleep when the last full refresh is more than 20 hours
// old. The refresh itself belongs to the runner; this class only decides when
// to ask for one. "autoRefreshEnabled" switches the automatic runs off.
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"
#include "Vemra/Tracking/DailyActivity.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Vemra {

// What the scheduler asks of the tracking runner.
class RefreshTarget {
public:
    virtual ~RefreshTarget() = default;
    // End time of the last full refresh that had at least one good job.
    virtual std::optional<QDateTime> lastRefreshAt() const = 0;
    // Reads the ids of every keyword and refreshes them as a full run.
    virtual QCoro::Task<void> refreshAllKeywords() = 0;
};

// Automatic refresh is off only for a stored false or a stored number equal to 0.
bool autoRefreshEnabledSetting(const Platform::UserDefaults &defaults);

class TrackingScheduler : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool didStart READ didStart NOTIFY didStartChanged)
    Q_PROPERTY(bool hasWakeObserver READ hasWakeObserver NOTIFY wakeObserverChanged)
public:
    static constexpr double dailyInterval = 86'400;
    static constexpr double dailyTolerance = 10'800;
    static constexpr double catchUpAge = 72'000;
    static constexpr const char *activityIdentifier = "com.velquarisoft.Vemra.dailyRefresh";

    // The application passes a RepeatingTimerActivity on the system clock and a
    // LogindWakeNotifier; tests pass their own.
    TrackingScheduler(RefreshTarget &runner, std::unique_ptr<BackgroundActivity> activity,
                      std::shared_ptr<WakeNotifier> wake, std::shared_ptr<Platform::Clock> clock,
                      Platform::UserDefaults &defaults, QObject *parent = nullptr);
    ~TrackingScheduler() override;

    // Registers the daily activity and the wake observer and makes the launch
    // catch-up decision; later calls do nothing.
    void start();
    // Starts a full refresh in a task of its own when one is due.
    void catchUpIfNeeded(const QString &reason);
    // Runs a full refresh of every keyword, unless automatic refresh is off.
    QCoro::Task<void> run(QString reason);

    bool didStart() const { return m_didStart; }
    bool hasWakeObserver() const { return bool(m_wakeObserver); }
    const BackgroundActivity &activity() const { return *m_activity; }

signals:
    void didStartChanged();
    void wakeObserverChanged();

private:
    bool autoRefreshEnabled() const;

    RefreshTarget &m_runner;
    std::unique_ptr<BackgroundActivity> m_activity;
    std::shared_ptr<WakeNotifier> m_wake;
    std::shared_ptr<Platform::Clock> m_clock;
    Platform::UserDefaults &m_defaults;
    std::shared_ptr<void> m_wakeObserver;
    bool m_didStart = false;
};

} // namespace Vemra
