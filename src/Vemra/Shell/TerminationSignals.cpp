#include "Vemra/Shell/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace Vemra {

namespace {

Q_LOGGING_CATEGORY(lifecycle, "com.velquarisoft.Vemra.lifecycle")

constexpr std::array<int, 3> handledSignals = {SIGTERM, SIGINT, SIGHUP};

// The pipe's ends; -1 while no instance is installed.
int pipeRead = -1;
volatile sig_atomic_t pipeWrite = -1;
std::array<struct sigaction, handledSignals.size()> previous {};
// Set by each signal's first arrival, by the handler. atomic_flag is always
// lock-free, so safe in a handler, also when two signals are handled at the
// same time on two threads.
std::array<std::atomic_flag, handledSignals.size()> arrived {};
// Main thread only: a quit was asked for, by the first signal or by the
// application itself (noteQuitUnderWay()).
bool quitUnderWay = false;

void forgetSignals() {
    for (std::atomic_flag &flag : arrived)
        flag.clear();
    quitUnderWay = false;
}

extern "C" void writeSignalNumber(int signal) {
    std::size_t index = 0;
    while (index < handledSignals.size() && handledSignals[index] != signal)
        ++index;
    if (index < handledSignals.size() && arrived[index].test_and_set()) {
        // The same signal again: it ends the process. The signal stays blocked
        // until the handler returns, and then takes its default action.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    const int savedErrno = errno;
    const unsigned char number = static_cast<unsigned char>(signal);
    const int fd = pipeWrite;
    if (fd >= 0)
        [[maybe_unused]] const ssize_t written = ::write(fd, &number, 1);
    errno = savedErrno;
}

} // namespace

TerminationSignals::TerminationSignals(QObject *parent) : QObject(parent) {
    if (pipeRead >= 0) {
        qCCritical(lifecycle).noquote() << QStringLiteral("Termination signals are already handled in this process.");
        return;
    }
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
        qCCritical(lifecycle).noquote()
            << QStringLiteral("Termination signals could not be handled: %1").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return;
    }
    pipeRead = fds[0];
    pipeWrite = fds[1];
    forgetSignals();
    m_notifier = new QSocketNotifier(pipeRead, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &TerminationSignals::drain);

    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        if (::sigaction(handledSignals[i], &action, &previous[i]) != 0)
            qCCritical(lifecycle).noquote() << QStringLiteral("The handler of signal %1 could not be installed: %2")
                                                   .arg(handledSignals[i])
                                                   .arg(QString::fromLocal8Bit(std::strerror(errno)));
    m_installed = true;
}

TerminationSignals::~TerminationSignals() {
    if (!m_installed)
        return;
    for (std::size_t i = 0; i < handledSignals.size(); ++i)
        ::sigaction(handledSignals[i], &previous[i], nullptr);
    delete m_notifier;
    const int fd = pipeWrite;
    pipeWrite = -1;
    ::close(fd);
    ::close(pipeRead);
    pipeRead = -1;
    forgetSignals();
}

void TerminationSignals::noteQuitUnderWay() { quitUnderWay = true; }

void TerminationSignals::drain() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(pipeRead, numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            const int signal = numbers[i];
            if (quitUnderWay) {
                qCInfo(lifecycle).noquote() << QStringLiteral("Signal %1 received: the quit under way goes on.").arg(signal);
                continue;
            }
            quitUnderWay = true;
            qCInfo(lifecycle).noquote() << QStringLiteral("Signal %1 received: quitting.").arg(signal);
            emit received(signal);
        }
    }
}

} // namespace Vemra
