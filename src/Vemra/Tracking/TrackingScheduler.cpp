/*
 * Decides when to ask the runner for a full refresh. The daily activity and wake notifications
 * each post work onto the application's event loop, and catch-up checks compare the runner's last
 * refresh time with the clock. Every path ends in run(), which reads the automatic-refresh setting
 * again when it actually runs, so turning the setting off also skips a task that was already
 * posted. The posted tasks hold the scheduler through a QPointer, so a task that outlives the
 * scheduler does nothing except call the activity's completion.
 */
#include "Vemra/Tracking/TrackingScheduler.h"

#include "Platform/Log.h"
#include "Vemra/Tracking/PreviewHost.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>

namespace Vemra {

namespace {

// Started in a task of its own; the scheduler may be gone by the time it runs.
QCoro::Task<void> runIfAlive(QPointer<TrackingScheduler> scheduler, QString reason,
                             BackgroundActivity::Completion completion = {}) {
    // A destroyed scheduler skips the refresh, but the completion below is still called, so the
    // activity hears back either way.
    if (scheduler)
        co_await scheduler->run(reason);
    if (completion)
        completion();
}

} // namespace

bool autoRefreshEnabledSetting(const Platform::UserDefaults &defaults) {
    const QVariant value = defaults.value(TrackingSettingsKeys::autoRefreshEnabled);
    // Nothing stored counts as on, the same as the registered default.
    if (!value.isValid())
        return true;
    // A value that reads as a Boolean decides at once; otherwise numbers count as off only when
    // zero, e.g. 0.0 is off and 2 is on.
    if (auto flag = Platform::asBoolean(value))
        return *flag;
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble() != 0;
    case QMetaType::QString: {
        // Settings files give numbers back as text, so a stored 0 reads as "0".
        bool isNumber = false;
        const double number = value.toString().toDouble(&isNumber);
        // "0" or "0.0" turns it off; text that is not a number, such as "abc", leaves it on.
        return !(isNumber && number == 0);
    }
    default:
        // Any other stored type leaves automatic refresh on.
        return true;
    }
}

TrackingScheduler::TrackingScheduler(RefreshTarget &runner, std::unique_ptr<BackgroundActivity> activity,
                                     std::shared_ptr<WakeNotifier> wake, std::shared_ptr<Platform::Clock> clock,
                                     Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_runner(runner), m_activity(std::move(activity)), m_wake(std::move(wake)),
      m_clock(std::move(clock)), m_defaults(defaults) {}

TrackingScheduler::~TrackingScheduler() = default;

bool TrackingScheduler::autoRefreshEnabled() const { return autoRefreshEnabledSetting(m_defaults); }

void TrackingScheduler::start() {
    // A repeated call returns here, so the activity and the observer are registered once. Previews
    // register neither.
    if (m_didStart || isRunningForPreviews())
        return;
    m_didStart = true;
    emit didStartChanged();

    QPointer<TrackingScheduler> weak(this);
    // The callback posts the run to the application object with a queued connection, so the runner
    // is only driven from the event loop. The completion travels with the run and is called after
    // the run.
    m_activity->schedule(dailyInterval, dailyTolerance, [weak](BackgroundActivity::Completion completion) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [weak, completion] { runIfAlive(weak, QStringLiteral("daily activity"), completion); },
            Qt::QueuedConnection);
    });

    // The wake observer is added only when a notifier was passed. The handle it returns is kept in
    // m_wakeObserver, which also backs hasWakeObserver.
    if (!m_wakeObserver && m_wake) {
        m_wakeObserver = m_wake->addObserver([weak] {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [weak] {
                    if (weak)
                        weak->catchUpIfNeeded(QStringLiteral("wake"));
                },
                Qt::QueuedConnection);
        });
        emit wakeObserverChanged();
    }

    // The launch decision is made now, but any refresh it starts waits for a later turn of the
    // event loop.
    catchUpIfNeeded(QStringLiteral("launch"));
}

void TrackingScheduler::catchUpIfNeeded(const QString &reason) {
    if (!autoRefreshEnabled())
        return;
    const auto last = m_runner.lastRefreshAt();
    // A refresh is due when none is known or the last one is more than catchUpAge seconds old.
    // With 72000, a refresh 71999 s ago skips and one 72001 s ago runs. A last time in the future
    // gives a negative age and skips.
    if (last && double(last->msecsTo(m_clock->now())) / 1000.0 <= catchUpAge)
        return;
    qCInfo(Platform::Log::scheduler()).noquote() << QStringLiteral("Catch-up run after %1.").arg(reason);
    QPointer<TrackingScheduler> weak(this);
    // The task is posted and not awaited, so the caller returns before any refresh starts.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [weak, reason] { runIfAlive(weak, reason); }, Qt::QueuedConnection);
}

QCoro::Task<void> TrackingScheduler::run(QString reason) {
    if (!autoRefreshEnabled()) {
        qCInfo(Platform::Log::scheduler()).noquote()
            << QStringLiteral("Automatic refresh is off, skipping %1.").arg(reason);
        co_return;
    }
    // The activity's completion in runIfAlive is called only once this await returns.
    co_await m_runner.refreshAllKeywords();
}

} // namespace Vemra
