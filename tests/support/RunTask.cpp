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
    end.onDone = [&loop] { loop.quit(); };
    timer.start(std::max(0, ms));
    // Nothing runs between the check above and exec(), so the end cannot be missed.
    loop.exec();
    end.onDone = nullptr;
    QCoreApplication::sendPostedEvents();
}

void spinFor(int ms) {
    TaskEnd never;
    waitFor(never, ms);
}

bool spinUntil(const std::function<bool()> &holds, Platform::VirtualClock *clock, int realTimeoutMs) {
    QElapsedTimer timer;
    timer.start();
    while (!holds()) {
        if (timer.elapsed() >= realTimeoutMs)
            return holds();
        spinFor(5);
        if (clock && clock->sleeperCount() > 0)
            clock->advanceToNextDeadline();
    }
    return true;
}

} // namespace TestSupport
