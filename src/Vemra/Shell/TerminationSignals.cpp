#include "Vemra/Shell/TerminationSignals.h"

#include <QLoggingCategory>
#include <QSocketNotifier>

#include <array>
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
// Set by the first signal and by noteQuitUnderWay().
volatile sig_atomic_t quitUnderWay = 0;

extern "C" void writeSignalNumber(int signal) {
    if (quitUnderWay) {
        // A quit was asked for already: this one ends the process. The signal
        // stays blocked until the handler returns, and then takes its default action.
        struct sigaction fallback {};
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        ::sigaction(signal, &fallback, nullptr);
        ::raise(signal);
        return;
    }
    quitUnderWay = 1;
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
    quitUnderWay = 0;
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
    quitUnderWay = 0;
}

void TerminationSignals::noteQuitUnderWay() { quitUnderWay = 1; }

void TerminationSignals::drain() {
    unsigned char numbers[16];
    for (;;) {
        const ssize_t count = ::read(pipeRead, numbers, sizeof numbers);
        if (count <= 0)
            break;
        for (ssize_t i = 0; i < count; ++i) {
            qCInfo(lifecycle).noquote() << QStringLiteral("Signal %1 received: quitting.").arg(int(numbers[i]));
            emit received(int(numbers[i]));
        }
    }
}

} // namespace Vemra
