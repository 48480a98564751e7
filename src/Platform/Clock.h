#pragma once
// Time as the application sees it: wall time, a continuous (monotonic) clock in
// seconds, and a cancellable sleep. Services take a Clock so that tests can run
// pacing, back-off, cache ages and daily scheduling on a VirtualClock, which
// only moves when the test advances it.
#include "Platform/Cancellation.h"
#include "Platform/Wakeup.h"

#include <QDateTime>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace Platform {

class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;    // wall time (UTC)
    virtual double uptime() const = 0;    // continuous clock, seconds since an arbitrary start
    // Suspends for `seconds` (nothing for zero or less); throws CancellationError
    // promptly when `token` is cancelled, also when it already is.
    virtual QCoro::Task<void> sleep(double seconds, CancellationToken token = {}) = 0;

    // The real clock of the process.
    static std::shared_ptr<Clock> system();
};

class SystemClock final : public Clock {
public:
    SystemClock();
    QDateTime now() const override;
    double uptime() const override;
    QCoro::Task<void> sleep(double seconds, CancellationToken token = {}) override;

private:
    qint64 m_startNs;
};

// Virtual time for tests. Sleepers wake in deadline order (FIFO among equal
// deadlines) as advance() passes their deadlines; each woken coroutine runs to
// its next suspension before the next one wakes, so chains of sleeps happen at
// the right virtual instants.
class VirtualClock final : public Clock {
public:
    explicit VirtualClock(QDateTime start = QDateTime(QDate(2026, 1, 5), QTime(9, 0), Qt::UTC));

    QDateTime now() const override;
    double uptime() const override { return m_elapsed; }
    QCoro::Task<void> sleep(double seconds, CancellationToken token = {}) override;

    // Moves time forward by `seconds`, waking every sleeper whose deadline passes.
    void advance(double seconds);
    // Moves time to the earliest sleeper's deadline and wakes it (and its equals).
    // Returns false when nobody sleeps.
    bool advanceToNextDeadline();
    // Moves the wall clock without touching the continuous clock or sleepers.
    void setWallTime(const QDateTime &wall);

    int sleeperCount() const;
    std::optional<double> nextDeadline() const;
    // Every duration passed to sleep(), in call order (for asserting back-offs).
    const std::vector<double> &sleepLog() const { return m_sleepLog; }
    void clearSleepLog() { m_sleepLog.clear(); }

    // Processes pending events until the loop has nothing posted left.
    static void drainEvents();

private:
    void wakeDue(double until);

    QDateTime m_start;
    double m_elapsed = 0;
    qint64 m_wallOffsetMs = 0;
    std::uint64_t m_sequence = 0;
    std::map<std::pair<double, std::uint64_t>, std::shared_ptr<Wakeup>> m_sleepers;
    std::vector<double> m_sleepLog;
};

} // namespace Platform
