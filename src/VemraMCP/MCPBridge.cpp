/*
 * Runs this executable as a relay between its standard input and output and the application's Unix
 * socket. `connect` tries the socket once, then launches the application through an `AppLauncher`
 * and polls on a `Platform::Clock` until the deadline. `run` copies input to the socket on a
 * detached thread that uses duplicated descriptors, and copies the socket to output on a joined
 * worker thread, resuming through the event loop. `runBridgeMode` checks the setting and maps the
 * outcome to an exit status, and `bridgeMain` builds the real collaborators.
 */
#include "VemraMCP/MCPBridge.h"

#include "Platform/AppPaths.h"
#include "Platform/Wakeup.h"
#include "VemraMCP/AssistantSettingsKeys.h"
#include "VemraMCP/AssistantSetup.h"
#include "VemraMCP/UnixSocket.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <functional>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace VemraMCP {

DetachedAppLauncher::DetachedAppLauncher(QString program, QStringList arguments)
    : m_program(std::move(program)), m_arguments(std::move(arguments)) {}

void DetachedAppLauncher::launchApp() {
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(m_arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The launched application reads this mark back through `takeBridgeStartMark`.
    environment.insert(QString::fromLatin1(MCPBridge::bridgeStartVariable), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    // The assistant reads the bridge's output until it ends: the application must
    // not hold on to those pipes.
    process.setStandardInputFile(QProcess::nullDevice());
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    process.startDetached();   // a failed launch shows as nobody answering
}

namespace MCPBridge {

bool takeBridgeStartMark() {
    // Only the exact text "1" counts. The variable is removed either way, so a second call returns
    // false.
    const bool marked = qgetenv(bridgeStartVariable) == "1";
    qunsetenv(bridgeStartVariable);
    return marked;
}

QString socketPath() { return QDir(Platform::AppPaths::applicationFolder()).filePath(QStringLiteral("mcp.sock")); }

QCoro::Task<int> connect(QString socketPath, AppLauncher &launcher, double wait, Platform::Clock &clock) {
    // Computed once: when the path does not fit, the loop below still sleeps until the deadline
    // and then yields -1.
    const bool fits = UnixSocket::address(socketPath).has_value();
    if (fits) {
        if (const int descriptor = UnixSocket::connect(socketPath); descriptor >= 0)
            co_return descriptor;
    }
    launcher.launchApp();
    // The deadline counts from the launch, not the first attempt. The check comes before the
    // sleep, so with wait 20 and interval 0.25 the last attempt can land up to 0.25 s past the
    // deadline.
    const double deadline = clock.uptime() + wait;
    while (clock.uptime() < deadline) {
        co_await clock.sleep(retryInterval);
        if (!fits)
            continue;
        if (const int descriptor = UnixSocket::connect(socketPath); descriptor >= 0)
            co_return descriptor;
    }
    co_return -1;
}

void pump(int from, int to) {
    std::vector<char> buffer(static_cast<size_t>(copyChunkBytes));
    for (;;) {
        // An interrupted read is retried; any other error ends the copy as end of input does.
        const ssize_t count = ::read(from, buffer.data(), buffer.size());
        if (count == 0)
            return;
        if (count < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        // With SIGPIPE ignored, a closed peer makes this write fail instead of killing the
        // process, and the copy stops.
        if (!UnixSocket::writeAll(QByteArrayView(buffer.data(), count), to))
            return;
    }
}

namespace {

// Runs `work` on a thread of its own and resumes the caller through the event
// loop when it has ended, so the loop keeps serving meanwhile.
QCoro::Task<void> runOnThread(std::function<void()> work) {
    // Without an application instance there is no loop to resume through, so the work runs inline
    // and blocks the caller.
    QObject *context = QCoreApplication::instance();
    if (!context) {
        work();
        co_return;
    }
    auto done = Platform::Wakeup::make();
    std::thread worker([work = std::move(work), done, context] {
        work();
        // Queued to the application object, so `done` fires on the loop's thread rather than the
        // worker's.
        QMetaObject::invokeMethod(context, [done] { done->fire(); }, Qt::QueuedConnection);
    });
    co_await *done;
    // The worker has already posted its last step, so joining here waits only for the thread to
    // return.
    worker.join();
}

} // namespace

QCoro::Task<Outcome> run(QString socketPath, AppLauncher &launcher, double wait, int input, int output,
                         Platform::Clock &clock) {
    std::signal(SIGPIPE, SIG_IGN);
    const int socket = co_await connect(std::move(socketPath), launcher, wait, clock);
    if (socket < 0)
        co_return Outcome::appUnreachable;

    // The input direction is never joined (it may wait on input for ever), so it
    // works on descriptors of its own and closes them itself.
    const int inputCopy = ::fcntl(input, F_DUPFD_CLOEXEC, 0);
    // Duplicates let the detached thread close its descriptors without closing `socket`, which the
    // output direction still uses.
    const int socketCopy = ::fcntl(socket, F_DUPFD_CLOEXEC, 0);
    std::thread([inputCopy, socketCopy] {
        // If either duplicate failed, nothing is copied, but a valid socket copy is still
        // half-closed.
        if (inputCopy >= 0 && socketCopy >= 0)
            pump(inputCopy, socketCopy);
        if (socketCopy >= 0)
            ::shutdown(socketCopy, SHUT_WR);   // the application sees the end of the assistant's input
        UnixSocket::closeDescriptor(inputCopy);
        UnixSocket::closeDescriptor(socketCopy);
    }).detach();

    co_await runOnThread([socket, output] { pump(socket, output); });
    // Closed only after the application ended its output; the input thread's own copy stays valid.
    UnixSocket::closeDescriptor(socket);
    co_return Outcome::finished;
}

} // namespace MCPBridge

bool assistantAccessEnabled(const Platform::UserDefaults &defaults) {
    return defaults.storedBool(AssistantSettingsKeys::enabled).value_or(false);
}

void printBridgeError(const QString &message, int descriptor) {
    UnixSocket::writeAll((QStringLiteral("Vemra: ") + message + u'\n').toUtf8(), descriptor);
}

QCoro::Task<int> runBridgeMode(BridgeMode mode) {
    if (!mode.accessEnabled) {
        printBridgeError(bridgeAccessOffMessage, mode.errorOutput);
        co_return 1;
    }
    const MCPBridge::Outcome outcome =
        co_await MCPBridge::run(mode.socketPath, *mode.launcher, mode.wait, mode.input, mode.output, *mode.clock);
    if (outcome == MCPBridge::Outcome::appUnreachable) {
        printBridgeError(bridgeUnreachableMessage, mode.errorOutput);
        co_return 1;
    }
    co_return 0;
}

int bridgeMain(int &argc, char **argv) {
    QCoreApplication application(argc, argv);
    Platform::UserDefaults defaults;
    // The launcher starts this same executable with no arguments.
    DetachedAppLauncher launcher(AssistantSetup::currentExecutablePath());
    BridgeMode mode;
    mode.accessEnabled = assistantAccessEnabled(defaults);
    mode.socketPath = MCPBridge::socketPath();
    mode.launcher = &launcher;
    mode.clock = Platform::Clock::system().get();
    // `waitFor` turns the event loop until the mode finishes and returns its status, 0 or 1.
    return QCoro::waitFor(runBridgeMode(std::move(mode)));
}

} // namespace VemraMCP
