/*
 * Provides a real clock backed by Qt timers and a virtual clock for tests, whose time moves only
 * when advance is called. Both sleeps suspend on a Wakeup registered with the caller's token. The
 * virtual clock keeps sleepers ordered by deadline and start sequence. While advancing, it wakes
 * them one at a time and runs the event loop between wakeups, so woken coroutines can start new
 * sleeps before the next deadline is chosen.
 */
#include "Platform/Clock.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace Platform {

std::shared_ptr<Clock> Clock::system() {
    static auto clock = std::make_shared<SystemClock>();
    return clock;
}

namespace {
qint64 monotonicNs() {
    // The timer starts on the first call and is shared, so every reading comes from one monotonic
    // origin.
    static QElapsedTimer timer = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return timer.nsecsElapsed();
}
} // namespace

SystemClock::SystemClock() : m_startNs(monotonicNs()) {}

QDateTime SystemClock::now() const { return QDateTime::currentDateTimeUtc(); }

double SystemClock::uptime() const { return double(monotonicNs() - m_startNs) / 1e9; }

QCoro::Task<void> SystemClock::sleep(double seconds, CancellationToken token) {
    token.throwIfCancelled();
    // Zero, negative and NaN durations return at once without suspending.
    if (!(seconds > 0))
        co_return;
    auto wakeup = Wakeup::make();
    auto registration = wakeup->cancelWith(token);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, [wakeup] { wakeup->fire(); });
    // QTimer takes milliseconds as int; clamp very long sleeps (a day is plenty per step).
    const double ms = std::min(seconds * 1000.0, 2'000'000'000.0);
    timer.start(std::chrono::milliseconds(qint64(std::ceil(ms))));
    co_await *wakeup;
}

VirtualClock::VirtualClock(QDateTime start) : m_start(std::move(start)) {}

QDateTime VirtualClock::now() const {
    // The wall time is the start plus the virtual elapsed time plus any offset that setWallTime
    // added.
    return m_start.addMSecs(qint64(std::llround(m_elapsed * 1000.0)) + m_wallOffsetMs);
}

QCoro::Task<void> VirtualClock::sleep(double seconds, CancellationToken token) {
    // Every request is logged, including cancelled and zero-length ones.
    m_sleepLog.push_back(seconds);
    token.throwIfCancelled();
    if (!(seconds > 0))
        co_return;
    auto wakeup = Wakeup::make();
    auto registration = wakeup->cancelWith(token);
    // The sequence number breaks ties, so sleeps with equal deadlines wake in the order they
    // began.
    const auto key = std::make_pair(m_elapsed + seconds, m_sequence++);
    m_sleepers.emplace(key, wakeup);
    co_await *wakeup;
    m_sleepers.erase(key);   // no-op when woken by advance()
}

void VirtualClock::drainEvents() {
    // The fixed four rounds also deliver events that are posted while earlier ones are handled.
    for (int round = 0; round < 4; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    }
}

void VirtualClock::wakeDue(double until) {
    for (;;) {
        drainEvents();
        // Forget sleepers that were cancelled meanwhile.
        for (auto it = m_sleepers.begin(); it != m_sleepers.end();)
            it = it->second->hasFired() ? m_sleepers.erase(it) : std::next(it);
        // Stops at the first sleeper due after until; a sleeper whose deadline equals until is
        // still woken.
        if (m_sleepers.empty() || m_sleepers.begin()->first.first > until)
            break;
        auto first = m_sleepers.begin();
        // Time jumps to the sleeper's deadline before it wakes, so the code it resumes reads that
        // time, and time never moves backwards.
        m_elapsed = std::max(m_elapsed, first->first.first);
        auto wakeup = first->second;
        m_sleepers.erase(first);
        wakeup->fire();
    }
}

void VirtualClock::advance(double seconds) {
    // A negative step counts as zero.
    const double target = m_elapsed + std::max(0.0, seconds);
    wakeDue(target);
    // After the wakeups, time lands exactly on the target even when no sleeper had that deadline.
    m_elapsed = target;
    drainEvents();
}

bool VirtualClock::advanceToNextDeadline() {
    drainEvents();
    auto deadline = nextDeadline();
    if (!deadline)
        return false;
    advance(*deadline - m_elapsed);
    return true;
}

// Only the wall reading moves; the elapsed virtual time and the sleeper deadlines stay as they
// were.
void VirtualClock::setWallTime(const QDateTime &wall) { m_wallOffsetMs += now().msecsTo(wall); }

int VirtualClock::sleeperCount() const {
    int count = 0;
    for (const auto &entry : m_sleepers)
        count += entry.second->hasFired() ? 0 : 1;
    return count;
}

std::optional<double> VirtualClock::nextDeadline() const {
    // The map is ordered by deadline, so the first unfired entry is the earliest deadline.
    for (const auto &entry : m_sleepers)
        if (!entry.second->hasFired())
            return entry.first.first;
    return std::nullopt;
}

} // namespace Platform
