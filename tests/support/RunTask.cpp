#include "support/RunTask.h"

namespace TestSupport {

void spinFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 2);
    QCoreApplication::sendPostedEvents();
}

} // namespace TestSupport
