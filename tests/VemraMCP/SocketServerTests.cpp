#include "SocketClient.h"
#include "StubTools.h"
#include "VemraMCP/MCPSocketServer.h"
#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <gtest/gtest.h>

#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/un.h>

using namespace VemraMCPTest;
using VemraMCP::MCPSocketServer;
using StartError = VemraMCP::MCPSocketServer::StartError;

namespace {

const QByteArray ping = R"({"jsonrpc":"2.0","id":1,"method":"ping"})";
const QByteArray pingAnswer = R"({"id":1,"jsonrpc":"2.0","result":{}})";

QByteArray request(int id, const QByteArray &tool, const QByteArray &arguments = "{}") {
    return QByteArray(R"({"jsonrpc":"2.0","id":)") + QByteArray::number(id) + R"(,"method":"tools/call","params":{"name":")"
         + tool + R"(","arguments":)" + arguments + "}}";
}

std::optional<StartError> startError(MCPSocketServer &server) {
    try {
        server.start();
    } catch (const StartError &error) {
        return error;
    }
    return std::nullopt;
}

// A socket file that nobody serves any more: bound, then closed without removing it.
void leaveStaleSocket(const QString &path) {
    const auto address = VemraMCP::UnixSocket::address(path);
    ASSERT_TRUE(address);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr *>(&address->address), address->length), 0);
    ::close(fd);
}

// Bytes a client has sent that the server has not read yet.
int unreadBytes(const SocketClient &client) {
    int bytes = -1;
    ::ioctl(client.descriptor(), SIOCOUTQ, &bytes);
    return bytes;
}

class SocketServerTest : public ::testing::Test {
protected:
    TestSupport::LogCapture log;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("mcp.sock"));
    Platform::VirtualClock clock;
};

} // namespace

TEST_F(SocketServerTest, ServesAnswerLinesOnAFileOfMode0600) {
    MCPSocketServer server(path, stubServer());
    server.start();
    EXPECT_TRUE(server.isRunning());
    server.start();   // already listening: nothing happens
    struct stat info {};
    ASSERT_EQ(::lstat(path.toUtf8().constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0600u);

    SocketClient client(path);
    ASSERT_TRUE(client.isConnected());
    ASSERT_TRUE(client.send(ping + "\n"));
    EXPECT_EQ(client.readLine(), pingAnswer);
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Assistant socket listening")));
    EXPECT_TRUE(log.contains(QtInfoMsg, QStringLiteral("Assistant connected")));
}

TEST_F(SocketServerTest, ASecondServerFindsTheFirstServingAndLeavesItWorking) {
    MCPSocketServer first(path, stubServer());
    first.start();
    MCPSocketServer second(path, stubServer());
    EXPECT_EQ(startError(second), StartError::alreadyServing());
    EXPECT_FALSE(second.isRunning());
    second.stop();   // not listening: must not remove the first one's file
    EXPECT_TRUE(QFileInfo::exists(path));

    SocketClient client(path);
    ASSERT_TRUE(client.send(ping + "\n"));
    EXPECT_EQ(client.readLine(), pingAnswer);

    // Once the first is gone the second can take over.
    first.stop();
    EXPECT_EQ(startError(second), std::nullopt);
}

TEST_F(SocketServerTest, AStaleSocketFileIsReplacedButNoOtherFile) {
    leaveStaleSocket(path);
    MCPSocketServer server(path, stubServer());
    EXPECT_EQ(startError(server), std::nullopt);
    SocketClient client(path);
    ASSERT_TRUE(client.send(ping + "\n"));
    EXPECT_EQ(client.readLine(), pingAnswer);
    server.stop();

    // A file that is not a socket is never deleted to make room.
    QFile other(path);
    ASSERT_TRUE(other.open(QIODevice::WriteOnly));
    other.write("keep me");
    other.close();
    EXPECT_EQ(startError(server), StartError::system(QStringLiteral("bind"), EADDRINUSE));
    ASSERT_TRUE(other.open(QIODevice::ReadOnly));
    EXPECT_EQ(other.readAll(), "keep me");
}

TEST_F(SocketServerTest, PathsOver103BytesAreRefusedWithoutTouchingAnything) {
    // Make a folder whose socket path is exactly 103 and 104 bytes long.
    const QString base = dir.path() + u'/';
    for (const qsizetype length : {qsizetype(103), qsizetype(104)}) {
        const QString folder = base + QString(length - base.size() - QStringLiteral("/mcp.sock").size(), u'd');
        const QString longPath = folder + QStringLiteral("/mcp.sock");
        ASSERT_EQ(longPath.toUtf8().size(), length);
        ASSERT_TRUE(QDir().mkpath(folder));
        MCPSocketServer server(longPath, stubServer());
        if (length == 103) {
            EXPECT_EQ(startError(server), std::nullopt);
            EXPECT_TRUE(QFileInfo::exists(longPath));
            server.stop();
        } else {
            EXPECT_EQ(startError(server), StartError::pathTooLong());
            EXPECT_TRUE(QDir(folder).isEmpty());
        }
    }
}

TEST_F(SocketServerTest, StopClosesConnectionsAndRemovesTheFile) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient client(path);
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == 1; }));
    server.stop();
    EXPECT_FALSE(server.isRunning());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(client.readToEnd(), QByteArray());
    EXPECT_EQ(server.connectionCount(), 0);
    server.start();   // a stopped server can start again
    EXPECT_TRUE(server.isRunning());
}

TEST_F(SocketServerTest, CutsInputIntoLinesWhateverTheWritesLookLike) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient client(path);

    // Two requests in one write, then one split over three writes.
    ASSERT_TRUE(client.send(request(1, "act") + "\n" + request(2, "act") + "\n" + QByteArray(R"({"id":3,"me)")));
    EXPECT_EQ(client.readLine()->left(8), R"({"id":1,)");
    EXPECT_EQ(client.readLine()->left(8), R"({"id":2,)");
    ASSERT_TRUE(client.send(R"(thod":"pi)"));
    ASSERT_TRUE(client.send("ng\"}\n"));
    EXPECT_EQ(client.readLine(), QByteArray(R"({"id":3,"jsonrpc":"2.0","result":{}})"));

    // Blank lines and notifications give nothing; a carriage return before the line feed is fine.
    ASSERT_TRUE(client.send(" \t\r\n\n" + QByteArray(R"({"method":"notifications/initialized"})") + "\n"
                            + QByteArray(R"({"id":4,"method":"ping"})") + "\r\n"));
    EXPECT_EQ(client.readLine(), QByteArray(R"({"id":4,"jsonrpc":"2.0","result":{}})"));
    ASSERT_TRUE(client.send("{oops\n"));
    EXPECT_EQ(client.readLine(), QByteArray(R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"));
    EXPECT_EQ(client.pending(), QByteArray());
}

TEST_F(SocketServerTest, PipelinedRequestsAreAnsweredAsEachFinishes) {
    MCPSocketServer server(path, stubServer(&clock));
    server.start();
    SocketClient client(path);
    ASSERT_TRUE(client.send(request(1, "slow", R"({"name":"long","seconds":10})") + "\n"
                            + request(2, "slow", R"({"name":"short","seconds":1})") + "\n" + ping + "\n"));
    EXPECT_EQ(client.readLine(), pingAnswer);   // not held up by the slow ones
    clock.advance(1);
    EXPECT_EQ(client.readLine()->left(8), R"({"id":2,)");
    clock.advance(9);
    EXPECT_EQ(client.readLine()->left(8), R"({"id":1,)");
}

TEST_F(SocketServerTest, UnterminatedInputOver16MiBClosesTheConnectionWithoutAnswer) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient flood(path);
    SocketClient other(path);
    // A complete line first: it is answered; then the cap counts only the unterminated rest.
    ASSERT_TRUE(flood.send(ping + "\n" + QByteArray(MCPSocketServer::maxUnterminatedBytes + 1, ' ')));
    EXPECT_EQ(flood.readToEnd(), pingAnswer + "\n");
    ASSERT_TRUE(other.send(ping + "\n"));
    EXPECT_EQ(other.readLine(), pingAnswer);
}

TEST_F(SocketServerTest, APeerThatHalfClosesStillGetsEveryAnswer) {
    MCPSocketServer server(path, stubServer(&clock));
    server.start();
    SocketClient client(path);
    ASSERT_TRUE(client.send(request(1, "slow", R"({"seconds":3})") + "\n" + ping + "\n" + "{\"id\":9,\"method\":\"pi"));
    client.shutdownWrite();
    EXPECT_EQ(client.readLine(), pingAnswer);
    EXPECT_FALSE(client.closedByServer());   // still waiting for the slow answer
    clock.advance(3);
    const auto rest = client.readToEnd();
    ASSERT_TRUE(rest);
    EXPECT_TRUE(rest->startsWith(R"({"id":1,)")) << rest->constData();
    EXPECT_EQ(rest->count('\n'), 1);   // the unterminated last line got no answer
    EXPECT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
}

TEST_F(SocketServerTest, APeerThatNeverReadsDelaysNobodyAndIsClosedPast16MiB) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient stuck(path);
    SocketClient other(path);
    int closed = 0;
    QObject::connect(&server, &MCPSocketServer::connectionClosed, [&] { ++closed; });

    // Answers of 1 MiB each that the peer never reads.
    const QByteArray big = request(5, "big", R"({"bytes":1048576})") + "\n";
    for (int i = 0; i < 8; ++i)
        ASSERT_TRUE(stuck.send(big));
    ASSERT_TRUE(other.send(ping + "\n"));
    EXPECT_EQ(other.readLine(), pingAnswer);
    EXPECT_EQ(closed, 0);

    for (int i = 0; i < 24; ++i)
        ASSERT_TRUE(stuck.send(big));
    EXPECT_TRUE(spinUntil([&] { return closed == 1; }));
    ASSERT_TRUE(other.send(ping + "\n"));
    EXPECT_EQ(other.readLine(), pingAnswer);
}

TEST_F(SocketServerTest, LinesAreReadAndAnswersEncodedInThePoolAndOnlyTheToolsRunHere) {
    // A pool whose one thread is busy: nothing read can be answered until it is free.
    QThreadPool pool;
    pool.setMaxThreadCount(1);
    QSemaphore started, release;
    pool.start([&] {
        started.release();
        release.acquire();
    });
    started.acquire();

    const QThread *handlerThread = nullptr;
    std::vector<VemraMCP::MCPTool> tools = stubTools();
    tools.push_back({"where", "Where", "Notes its thread.", JSONValue::object({{"type", "object"}}), true,
                     [&handlerThread](JSONValue) -> QCoro::Task<JSONValue> {
                         handlerThread = QThread::currentThread();
                         co_return JSONValue::object({});
                     }});
    MCPSocketServer server(path, MCPServer("vemra", "1", "", std::move(tools)));
    server.setPool(&pool);
    server.start();
    SocketClient client(path);
    ASSERT_TRUE(client.send(request(1, "where") + "\n"));
    // The line is read off the socket, and the serving thread goes on (it accepts
    // another connection) while the line waits for the pool.
    ASSERT_TRUE(spinUntil([&] { return unreadBytes(client) == 0; }));
    SocketClient other(path);
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == 2; }));
    client.poll();
    EXPECT_EQ(client.pending(), QByteArray());
    EXPECT_EQ(handlerThread, nullptr);

    release.release();
    const auto answer = client.readLine();
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->startsWith(R"({"id":1,"jsonrpc":"2.0","result":{"content":)")) << answer->constData();
    EXPECT_EQ(handlerThread, QThread::currentThread());
}

TEST_F(SocketServerTest, ALineOf16MiBIsAnsweredWhileOthersAreServed) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient large(path);
    SocketClient other(path);
    // An echo of a text that fills the line up to 16 MiB: its answer is larger still.
    const QByteArray head = R"({"jsonrpc":"2.0","id":7,"method":"tools/call","params":{"name":"echo","arguments":{"t":")";
    const QByteArray tail = R"("}}})";
    const QByteArray text(MCPSocketServer::maxUnterminatedBytes - head.size() - tail.size(), 'x');
    ASSERT_TRUE(large.send(head + text + tail + "\n"));
    ASSERT_TRUE(other.send(ping + "\n"));
    EXPECT_EQ(other.readLine(), pingAnswer);
    const auto answer = large.readLine(60000);
    ASSERT_TRUE(answer);
    EXPECT_GT(answer->size(), MCPSocketServer::maxUnsentBytes);
    EXPECT_TRUE(answer->startsWith(R"({"id":7,)"));
    EXPECT_TRUE(answer->contains(text));
    EXPECT_FALSE(large.closedByServer());
}

TEST_F(SocketServerTest, APeerReadingOneAnswerOver16MiBGetsItWhole) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient client(path);
    const qint64 bytes = MCPSocketServer::maxUnsentBytes + 4 * 1024 * 1024;
    ASSERT_TRUE(client.send(request(3, "big", "{\"bytes\":" + QByteArray::number(bytes) + "}") + "\n" + ping + "\n"));
    const auto answer = client.readLine(60000);
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->startsWith(R"({"id":3,)"));
    EXPECT_GT(answer->size(), bytes);
    EXPECT_EQ(client.readLine(), pingAnswer);
    EXPECT_FALSE(client.closedByServer());
}
