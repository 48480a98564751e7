/*
 * Waiting helpers for tests on the main thread: waitFor runs a nested QEventLoop that either the
 * task end's onDone or a single-shot precise timer quits, and spinFor and spinUntil build on it.
 * drainEvents waits no real time; it delivers events turn by turn until a turn delivers none.
 */
#include "support/RunTask.h"

#include <QTimer>

namespace TestSupport {

void waitFor(TaskEnd &end, int ms) {
    if (end.done)
        return;
    QEventLoop loop;
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, &QEventLoop::quit);
    // onDone refers to the local loop, so it must be cleared before returning, or a later finish()
    // would quit a destroyed loop.
    end.onDone = [&loop] { loop.quit(); };
    timer.start(std::max(0, ms));
    // Nothing runs between the check above and exec(), so the end cannot be missed.
    loop.exec();
    end.onDone = nullptr;
    QCoreApplication::sendPostedEvents();
}

void spinFor(int ms) {
    // This end never finishes, so the wait always lasts the full time.
    TaskEnd never;
    waitFor(never, ms);
}

namespace {

// Counts the events delivered to objects of the main thread while installed.
class EventCounter : public QObject {
public:
    int count = 0;

protected:
    bool eventFilter(QObject *, QEvent *) override {
        ++count;
        return false;
    }
};

} // namespace

void drainEvents(int maxTurns) {
    EventCounter counter;
    QCoreApplication::instance()->installEventFilter(&counter);
    for (int turn = 0; turn < maxTurns; ++turn) {
        counter.count = 0;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        // A turn that delivered no event means nothing is left posted.
        if (counter.count == 0)
            break;
    }
    QCoreApplication::instance()->removeEventFilter(&counter);
}

bool spinUntil(const std::function<bool()> &holds, Platform::VirtualClock *clock, int realTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        // On timeout the result is whatever holds() gives at that moment.
        if (timer.elapsed() >= realTimeoutMs)
            return holds();
        spinFor(5);
        // The clock jumps only after a quiet 5 ms spin, and only while something sleeps on it.
        if (clock && clock->sleeperCount() > 0)
            clock->advanceToNextDeadline();
    }
    return true;
}

} // namespace TestSupport
