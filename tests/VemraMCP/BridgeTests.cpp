/*
 * Tests the bridge mode that relays bytes between an assistant's standard input and output and the
 * application's Unix socket. BridgeTest runs runBridgeMode on a virtual clock with file or pipe
 * descriptors, a fake launcher and either a real MCPSocketServer or a RawServer thread. The bridge
 * tries the socket, launches the application once if nothing answers, retries until a deadline and
 * writes a fixed message to its error output when it gives up or access is off. The BridgeProcess
 * tests start the built executable in a private home with no display, and BridgeLauncher checks
 * how DetachedAppLauncher starts the program.
 */
#include "SocketClient.h"
#include "StubTools.h"
#include "VemraMCP/AssistantSettingsKeys.h"
#include "VemraMCP/MCPBridge.h"
#include "VemraMCP/MCPSocketServer.h"
#include "support/FakeDesktop.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSettings>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

using namespace VemraMCPTest;
using TestSupport::runVirtual;
using VemraMCP::BridgeMode;
using VemraMCP::MCPSocketServer;

namespace {

// Answers put keys in sorted order and end each message with a newline.
const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const QByteArray pingAnswer = R"({"id":1,"jsonrpc":"2.0","result":{}})";
const QByteArray accessOffText =
    "Vemra: Assistant access is turned off. Open Vemra, go to Settings \xE2\x96\xB8 Assistants and turn it on.\n";
const QByteArray unreachableText = "Vemra: Vemra did not answer. Open Vemra and check Settings \xE2\x96\xB8 Assistants.\n";

// Counts launches; onLaunch lets a test start the server at the moment the bridge launches the
// application.
class FakeLauncher : public VemraMCP::AppLauncher {
public:
    void launchApp() override {
        ++launches;
        if (onLaunch)
            onLaunch();
    }
    int launches = 0;
    std::function<void()> onLaunch;
};

// Reads until end of file or an error; on a non-blocking descriptor it also stops as soon as
// nothing more is buffered.
QByteArray readToEnd(int fd) {
    QByteArray all;
    char chunk[65536];
    ssize_t n;
    while ((n = ::read(fd, chunk, sizeof chunk)) > 0)
        all.append(chunk, n);
    return all;
}

// Both ends of a pipe, closed with the object.
struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        // If pipe2 fails, both ends stay -1.
        if (::pipe2(fds, O_CLOEXEC) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        closeRead();
        closeWrite();
    }
    // std::exchange leaves -1 behind, so the destructor does not close an end a test already
    // closed.
    void closeRead() { VemraMCP::UnixSocket::closeDescriptor(std::exchange(read, -1)); }
    void closeWrite() { VemraMCP::UnixSocket::closeDescriptor(std::exchange(write, -1)); }
    // Non-blocking, because the fixture's write end stays open: a blocking read would wait for a
    // writer that never closes.
    QByteArray drain() {
        ::fcntl(read, F_SETFL, O_NONBLOCK);
        return readToEnd(read);
    }
};

// A file to read the bridge's input from or write its output to.
struct FileDescriptor {
    QTemporaryFile file;
    int fd = -1;
    // The separate descriptor has its own offset starting at 0, so the bridge reads the content
    // from the start and writes output from the start.
    explicit FileDescriptor(const QByteArray &content = {}) {
        file.open();
        file.write(content);
        file.flush();
        fd = ::open(file.fileName().toUtf8().constData(), O_RDWR | O_CLOEXEC);
    }
    ~FileDescriptor() { ::close(fd); }
    // Reopens by name to see what the bridge wrote through the separate descriptor.
    QByteArray content() {
        QFile reader(file.fileName());
        reader.open(QIODevice::ReadOnly);
        return reader.readAll();
    }
};

// A plain blocking server on its own thread that runs one session with the first peer.
class RawServer {
public:
    // Binding and listening happen before the thread starts, so the bridge can connect at its
    // first try.
    RawServer(const QString &path, std::function<void(int)> session) {
        const auto address = VemraMCP::UnixSocket::address(path);
        m_listen = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ::bind(m_listen, reinterpret_cast<const sockaddr *>(&address->address), address->length);
        ::listen(m_listen, 1);
        m_thread = std::thread([this, session] {
            const int peer = ::accept(m_listen, nullptr, nullptr);
            if (peer >= 0) {
                session(peer);
                ::close(peer);
            }
        });
    }
    // Waits for the session thread to finish before closing the listening socket.
    ~RawServer() {
        m_thread.join();
        ::close(m_listen);
    }

private:
    int m_listen = -1;
    std::thread m_thread;
};

// Every byte value can occur, including newlines and NULs, so any change the relay made would
// show.
QByteArray randomBytes(qsizetype size) {
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

class BridgeTest : public ::testing::Test {
protected:
    // Access on, the fixture's fake launcher and virtual clock, and the given descriptors.
    BridgeMode modeWith(int input, int output, int errorOutput) {
        BridgeMode mode;
        mode.accessEnabled = true;
        mode.socketPath = path;
        mode.launcher = &launcher;
        mode.clock = &clock;
        mode.input = input;
        mode.output = output;
        mode.errorOutput = errorOutput;
        return mode;
    }
    // Runs the bridge to its end on the virtual clock and returns its exit code.
    int run(BridgeMode mode) { return runVirtual(clock, VemraMCP::runBridgeMode(std::move(mode)), 20000, 1); }

    TestSupport::LogCapture log;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mcp.sock"));
    Platform::VirtualClock clock;
    FakeLauncher launcher;
    Pipe errors;
};

} // namespace

TEST_F(BridgeTest, AccessOffPrintsTheMessageAndTouchesNothing) {
    MCPSocketServer server(path, stubServer());
    server.start();
    int connections = 0;
    QObject::connect(&server, &MCPSocketServer::connectionOpened, [&] { ++connections; });
    FileDescriptor input(ping + "\n"), output;
    BridgeMode mode = modeWith(input.fd, output.fd, errors.write);
    mode.accessEnabled = false;

    EXPECT_EQ(run(mode), 1);
    // A condition that never holds makes spinUntil wait out its whole limit.
    spinUntil([] { return false; }, 50);   // give a connection the chance to show up
    EXPECT_EQ(errors.drain(), accessOffText);
    EXPECT_EQ(output.content(), QByteArray());
    EXPECT_EQ(launcher.launches, 0);
    EXPECT_EQ(connections, 0);
    EXPECT_TRUE(clock.sleepLog().empty());
}

TEST_F(BridgeTest, NothingAnsweringEndsAfterTheWaitWithExactlyOneLaunch) {
    // A socket path too long for a Unix socket address must behave like one nobody listens on.
    const QString tooLong = dir.path() + u'/' + QString(120, u'x');
    for (const QString &socketPath : {path, tooLong}) {
        FakeLauncher fresh;
        Platform::VirtualClock time;
        FileDescriptor input, output;
        Pipe stderrPipe;
        BridgeMode mode = modeWith(input.fd, output.fd, stderrPipe.write);
        mode.socketPath = socketPath;
        mode.launcher = &fresh;
        mode.clock = &time;
        EXPECT_EQ(runVirtual(time, VemraMCP::runBridgeMode(mode), 20000, 1), 1);
        EXPECT_EQ(fresh.launches, 1);
        EXPECT_EQ(stderrPipe.drain(), unreachableText);
        EXPECT_EQ(output.content(), QByteArray());
        // Retries every 0.25 s until 20 s after the launch.
        EXPECT_EQ(time.sleepLog().size(), 80u);
        EXPECT_DOUBLE_EQ(time.uptime(), 20.0);
    }
}

TEST_F(BridgeTest, AServingApplicationIsReachedAtOnceWithoutLaunch) {
    MCPSocketServer server(path, stubServer());
    server.start();
    FileDescriptor input(ping + "\n"), output;
    EXPECT_EQ(run(modeWith(input.fd, output.fd, errors.write)), 0);
    EXPECT_EQ(launcher.launches, 0);
    EXPECT_TRUE(clock.sleepLog().empty());
    EXPECT_EQ(output.content(), pingAnswer + "\n");
    EXPECT_EQ(errors.drain(), QByteArray());
}

TEST_F(BridgeTest, ALaunchedApplicationIsReachedOnceItListens) {
    // Launching makes the application's socket accept: the next retry connects.
    MCPSocketServer server(path, stubServer(&clock));
    // The server only starts listening when launched, so the first try fails and the retry after
    // one 0.25 s sleep connects.
    launcher.onLaunch = [&] { server.start(); };
    // Input ends after a request that takes a while: its answer still comes back.
    FileDescriptor input(QByteArray(R"({"id":7,"method":"tools/call","params":{"name":"slow","arguments":{"seconds":2}}})") + "\n"),
        output;
    EXPECT_EQ(run(modeWith(input.fd, output.fd, errors.write)), 0);
    EXPECT_EQ(launcher.launches, 1);
    EXPECT_EQ(std::count(clock.sleepLog().begin(), clock.sleepLog().end(), 0.25), 1);   // one retry
    EXPECT_EQ(output.content(),
              QByteArray(R"({"id":7,"jsonrpc":"2.0","result":{"content":[{"text":"{\"name\":\"\"}","type":"text"}],"isError":false}})") + "\n");
}

// Both sizes are several times the 64 KiB read chunk, so the relay must loop in both directions.
TEST_F(BridgeTest, BytesPassThroughUnchangedInBothDirections) {
    const QByteArray toApplication = randomBytes(300 * 1024);
    const QByteArray toAssistant = randomBytes(200 * 1024);
    QByteArray received;
    {
        RawServer server(path, [&](int peer) {
            // The server only answers after end of file, so the bridge must half-close its side of
            // the socket when input ends rather than close it.
            received = readToEnd(peer);   // until the bridge half-closes
            VemraMCP::UnixSocket::writeAll(toAssistant, peer);
        });
        FileDescriptor input(toApplication), output;
        EXPECT_EQ(run(modeWith(input.fd, output.fd, errors.write)), 0);
        EXPECT_EQ(output.content(), toAssistant);
    }
    // Checked after the block so the RawServer destructor has joined the session thread that
    // filled received.
    EXPECT_EQ(received, toApplication);
}

TEST_F(BridgeTest, EndsWhenTheApplicationClosesAlthoughInputIsStillOpen) {
    Pipe input;
    ASSERT_TRUE(VemraMCP::UnixSocket::writeAll(ping + "\n", input.write));
    RawServer server(path, [](int peer) {
        char byte;
        while (::read(peer, &byte, 1) == 1 && byte != '\n') {
        }
        VemraMCP::UnixSocket::writeAll("answer\n", peer);   // then the application goes away
    });
    FileDescriptor output;
    EXPECT_EQ(run(modeWith(input.read, output.fd, errors.write)), 0);
    EXPECT_EQ(output.content(), QByteArray("answer\n"));
    // The input pipe stayed open on purpose; closing it now lets the bridge's input thread see end
    // of file.
    input.closeWrite();   // lets the bridge's input thread end
}

TEST_F(BridgeTest, EndsWhenTheAssistantStopsReadingItsOutput) {
    Pipe input, output;
    // With the read end closed, writing the answer to output fails with EPIPE.
    output.closeRead();
    RawServer server(path, [](int peer) {
        VemraMCP::UnixSocket::writeAll("answer\n", peer);
        readToEnd(peer);
    });
    // The bridge must end normally with 0 rather than be killed by SIGPIPE.
    EXPECT_EQ(run(modeWith(input.read, output.write, errors.write)), 0);   // no SIGPIPE
    input.closeWrite();
}

// --- The real executable ------------------------------------------------------

namespace {

// A private HOME for a child process, with no display of any kind.
struct ChildHome {
    // Every XDG folder points inside the temporary root, and the display variables are removed so
    // the child cannot open any display.
    QTemporaryDir root;
    QString configHome() const { return root.filePath(QStringLiteral("config")); }
    QString dataHome() const { return root.filePath(QStringLiteral("share")); }
    QString socketPath() const { return dataHome() + QStringLiteral("/com.velquarisoft.Vemra/mcp.sock"); }
    // The application's settings file (organisation "velquarisoft", application "Vemra").
    void setAccess(bool enabled) const {
        // Writes the settings file in INI format at the path the child reads its settings from.
        QSettings settings(configHome() + QStringLiteral("/velquarisoft/Vemra.conf"), QSettings::IniFormat);
        settings.setValue(VemraMCP::AssistantSettingsKeys::enabled, enabled);
    }
    QProcessEnvironment environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), root.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
        env.insert(QStringLiteral("XDG_CACHE_HOME"), root.filePath(QStringLiteral("cache")));
        env.insert(QStringLiteral("XDG_STATE_HOME"), root.filePath(QStringLiteral("state")));
        for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "APPIMAGE"})
            env.remove(QString::fromLatin1(name));
        return env;
    }
    QStringList files() const {
        QStringList list;
        // Lists every file and folder, hidden ones too, so a test can show the child created
        // nothing.
        QDirIterator it(root.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext())
            list << it.next();
        return list;
    }
};

} // namespace

// Both argument lists and both a missing and a stored-false setting must exit with 1 and the
// message; a missing setting thus counts as off.
TEST(BridgeProcess, AccessOffExitsWithTheMessageAndWritesNothing) {
    for (const QStringList &arguments : {QStringList{"--mcp"}, QStringList{"--verbose", "--mcp", "x"}}) {
        for (const bool storedFalse : {false, true}) {
            ChildHome home;
            if (storedFalse)
                home.setAccess(false);
            const QStringList before = home.files();
            QProcess vemra;
            vemra.setProcessEnvironment(home.environment());
            TestSupport::endsWithTheTest(vemra);
            vemra.start(QStringLiteral(VEMRA_EXECUTABLE), arguments);
            ASSERT_TRUE(vemra.waitForStarted(60000));
            ASSERT_TRUE(vemra.waitForFinished(60000));
            EXPECT_EQ(vemra.exitStatus(), QProcess::NormalExit);
            EXPECT_EQ(vemra.exitCode(), 1);
            EXPECT_EQ(vemra.readAllStandardError(), accessOffText);
            EXPECT_EQ(vemra.readAllStandardOutput(), QByteArray());
            EXPECT_EQ(home.files(), before);
        }
    }
}

// The shell pipes one request line into the real executable; its output must be exactly the stub
// server's answer.
TEST(BridgeProcess, APipedInitializeRequestIsAnswered) {
    TestSupport::LogCapture log;
    ChildHome home;
    home.setAccess(true);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(home.socketPath()).absolutePath()));
    MCPSocketServer server(home.socketPath(), stubServer());
    server.start();

    QProcessEnvironment env = home.environment();
    env.insert(QStringLiteral("VEMRA"), QStringLiteral(VEMRA_EXECUTABLE));
    env.insert(QStringLiteral("REQUEST"),
               QStringLiteral(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2025-03-26"}})"));
    QProcess shell;
    shell.setProcessEnvironment(env);
    TestSupport::endsWithTheTest(shell);
    // Passing the request and program through the environment avoids quoting the JSON inside the
    // shell script.
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral(R"(printf '%s\n' "$REQUEST" | "$VEMRA" --mcp)")});
    ASSERT_TRUE(shell.waitForStarted(60000));
    ASSERT_TRUE(spinUntil([&] { return shell.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(shell.exitCode(), 0) << shell.readAllStandardError().constData();
    EXPECT_EQ(shell.readAllStandardOutput(),
              QByteArray(R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
                         R"("instructions":"Use the tools.","protocolVersion":"2025-03-26",)"
                         R"("serverInfo":{"name":"vemra","title":"Vemra","version":"1.2"}}})") + "\n");
}

// The child reports the VEMRA_BRIDGE_START variable and where its standard input and output point;
// both must be /dev/null.
TEST(BridgeLauncher, StartsTheProgramDetachedWithTheMarkAndWithoutTheAssistantsPipes) {
    QTemporaryDir dir;
    const QString report = dir.filePath(QStringLiteral("report"));
    VemraMCP::DetachedAppLauncher launcher(
        QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"),
         QStringLiteral(R"sh(printf '%s %s %s' "$VEMRA_BRIDGE_START" "$(readlink /proc/$$/fd/0)" "$(readlink /proc/$$/fd/1)" > "$1.tmp" && mv "$1.tmp" "$1")sh"),
         QStringLiteral("sh"), report});
    // launchApp returns without waiting for the child, so the test polls for the report.
    launcher.launchApp();
    ASSERT_TRUE(spinUntil([&] { return QFileInfo::exists(report); }, 60000));
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), QByteArray("1 /dev/null /dev/null"));
}
