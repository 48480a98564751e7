#pragma once
// The "--mcp" mode. Assistant applications speak MCP with a child process over
// its standard input and output; started with "--mcp", the executable becomes
// that child: it connects to the running application's assistant socket
// (launching the application in the background when nobody answers, and
// retrying every 0.25 s for up to 20 s), then copies bytes unchanged in both
// directions until the application closes the connection.
//
// The end of standard input only half-closes the socket: answers keep flowing
// to standard output until the application has written them all and closes.
//
// The entry point calls bridgeMain() before any QApplication, store or window
// exists; it reads "assistants.enabled" from the application's settings and
// needs no display.
#include "Platform/Clock.h"
#include "Platform/UserDefaults.h"

#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

namespace VemraMCP {

// Starts the application in the background; returns at once without waiting for it.
class AppLauncher {
public:
    virtual ~AppLauncher() = default;
    virtual void launchApp() = 0;
};

// Starts `program` as a detached process with the bridge-start mark in its
// environment and standard input, output and error on the null device (the
// assistant's pipes stay with the bridge).
class DetachedAppLauncher final : public AppLauncher {
public:
    explicit DetachedAppLauncher(QString program, QStringList arguments = {});
    void launchApp() override;

private:
    QString m_program;
    QStringList m_arguments;
};

namespace MCPBridge {

enum class Outcome {
    finished,        // a connection was made and the copying ended
    appUnreachable,  // no connection within the wait
};

// Environment variable set to "1" for an application the bridge launches.
inline constexpr const char *bridgeStartVariable = "VEMRA_BRIDGE_START";
// Whether this process was launched by the bridge; removes the mark from the
// environment so that processes started later do not inherit it.
bool takeBridgeStartMark();

inline constexpr double retryInterval = 0.25;
inline constexpr double defaultWait = 20;
inline constexpr qsizetype copyChunkBytes = 65536;

// <data home>/com.velquarisoft.Vemra/mcp.sock
QString socketPath();

// One attempt at once; when it fails, launches the application (once) and
// retries every retryInterval until `wait` seconds after the launch. A
// connected descriptor, or -1. A path too long for a socket address never
// connects (the application is still launched).
QCoro::Task<int> connect(QString socketPath, AppLauncher &launcher, double wait, Platform::Clock &clock);

// Copies `from` to `to` until `from` ends or fails, or a write fails.
void pump(int from, int to);

// Connects, then copies `input` to the socket on an extra thread (half-closing
// the socket when `input` ends) and the socket to `output` until the socket
// ends. `input` and `output` stay open; SIGPIPE is ignored from here on.
QCoro::Task<Outcome> run(QString socketPath, AppLauncher &launcher, double wait, int input, int output,
                         Platform::Clock &clock);

} // namespace MCPBridge

// The "--mcp" mode with its collaborators, for the entry point and for tests.
struct BridgeMode {
    bool accessEnabled = false;   // "assistants.enabled"
    QString socketPath;
    AppLauncher *launcher = nullptr;
    Platform::Clock *clock = nullptr;
    double wait = MCPBridge::defaultWait;
    int input = 0;
    int output = 1;
    int errorOutput = 2;
};

inline const QString bridgeAccessOffMessage =
    QStringLiteral("Assistant access is turned off. Open Vemra, go to Settings \u25B8 Assistants and turn it on.");
inline const QString bridgeUnreachableMessage =
    QStringLiteral("Vemra did not answer. Open Vemra and check Settings \u25B8 Assistants.");

// "assistants.enabled" as a Boolean; missing or not Boolean reads as false.
bool assistantAccessEnabled(const Platform::UserDefaults &defaults);
// Writes "Vemra: ", the message and a line feed (UTF-8) to `descriptor`.
void printBridgeError(const QString &message, int descriptor = 2);

// 1 with the access-off message when access is off (nothing else is touched);
// otherwise runs the bridge: 0 when it finished, 1 with the did-not-answer
// message when the application could not be reached.
QCoro::Task<int> runBridgeMode(BridgeMode mode);

// The process entry of the "--mcp" mode: the application's identity (settings
// names) must be set before. Builds a QCoreApplication (no display), reads the
// settings and runs the mode with the real clock and the detached launcher of
// this executable. Gives the exit status.
int bridgeMain(int &argc, char **argv);

} // namespace VemraMCP
