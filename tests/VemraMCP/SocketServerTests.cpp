#include "SocketClient.h"
#include "StubTools.h"
#include "VemraMCP/MCPSocketServer.h"
#include "support/LogCapture.h"
#include "support/RunTask.h"

#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QSemaphore>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>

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

// What the "step" tool saw: each call as its batch's name and its step, and
// how many batches had begun (run their step 1) and not ended (run their last
// step) at the most.
struct Steps {
    QStringList log;
    std::set<QString> begun;
    size_t mostBegun = 0;
};

// The stub tools and "step", which notes its call in `steps`.
MCPServer stepServer(const std::shared_ptr<Steps> &steps, Platform::VirtualClock *clock = nullptr) {
    std::vector<VemraMCP::MCPTool> tools = stubTools(clock);
    tools.push_back({"step", "Step", "Notes its call.", JSONValue::object({{"type", "object"}}), true,
                     [steps](JSONValue arguments) -> QCoro::Task<JSONValue> {
                         const QString batch = arguments["batch"]->stringValue().value_or(QString());
                         const qint64 step = arguments["step"]->intValue().value_or(0);
                         steps->log.append(batch + QString::number(step));
                         if (step == 1)
                             steps->begun.insert(batch);
                         steps->mostBegun = std::max(steps->mostBegun, steps->begun.size());
                         if (step == arguments["of"]->intValue().value_or(0))
                             steps->begun.erase(batch);
                         co_return JSONValue::object({});
                     }});
    return MCPServer("vemra", "1", "", std::move(tools));
}

// A batch of `of` step calls of the batch `name`, with the ids "<name>1"….
QByteArray stepBatch(const QByteArray &name, int of) {
    QByteArray batch = "[";
    for (int step = 1; step <= of; ++step)
        batch += QByteArray(step > 1 ? "," : "") + R"({"jsonrpc":"2.0","id":")" + name + QByteArray::number(step) +
                 R"(","method":"tools/call","params":{"name":"step","arguments":{"batch":")" + name +
                 R"(","step":)" + QByteArray::number(step) + R"(,"of":)" + QByteArray::number(of) + "}}}";
    return batch + "]";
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
    // Its first call keeps the pool's thread busy until the test lets it go.
    int occupied = 0;
    tools.push_back({"occupy", "Occupy", "Keeps the pool busy.", JSONValue::object({{"type", "object"}}), true,
                     [&](JSONValue) -> QCoro::Task<JSONValue> {
                         if (++occupied == 1)
                             pool.start([&] {
                                 started.release();
                                 release.acquire();
                             });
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

    // A batch's elements are encoded in the pool too: while it is busy, the
    // element after one that has run waits for it.
    ASSERT_TRUE(client.send("[" + request(2, "occupy") + "," + request(3, "occupy") + "]\n"));
    ASSERT_TRUE(spinUntil([&] { return occupied >= 1; }));
    started.acquire();
    TestSupport::drainEvents();
    EXPECT_EQ(occupied, 1);
    release.release();
    EXPECT_TRUE(client.readLine().value_or("").startsWith(R"([{"id":2,)"));
    EXPECT_EQ(occupied, 2);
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

TEST_F(SocketServerTest, BatchesRunOneAtATimeInTheOrderTheyCame) {
    const auto steps = std::make_shared<Steps>();
    MCPSocketServer server(path, stepServer(steps));
    server.start();
    SocketClient first(path);
    SocketClient second(path);
    // Two batch lines in one write, and one from another connection: each batch
    // runs to its end before another begins, and the second line of a
    // connection is read only once its first batch has ended.
    ASSERT_TRUE(first.send(stepBatch("a", 3) + "\n" + stepBatch("b", 3) + "\n"));
    ASSERT_TRUE(second.send(stepBatch("c", 3) + "\n"));
    for (SocketClient *client : {&first, &first, &second}) {
        const auto line = client->readLine();
        ASSERT_TRUE(line);
        EXPECT_EQ(JSONValue::parse(*line)->asArray()->size(), 3u) << line->constData();
    }
    const QString log = steps->log.join(' ');
    const QStringList inOrder = {"a1 a2 a3 b1 b2 b3 c1 c2 c3", "a1 a2 a3 c1 c2 c3 b1 b2 b3",
                                 "c1 c2 c3 a1 a2 a3 b1 b2 b3"};
    EXPECT_TRUE(inOrder.contains(log)) << log.toStdString();
    EXPECT_EQ(steps->mostBegun, 1u);
}

TEST_F(SocketServerTest, ALineAfterABatchIsReadOnceTheBatchHasEnded) {
    const auto steps = std::make_shared<Steps>();
    MCPSocketServer server(path, stepServer(steps, &clock));
    server.start();
    SocketClient first(path);
    SocketClient second(path);
    // A batch that waits on the clock holds the turn; the other connection's
    // batch waits for it, and so does the line sent after that batch.
    ASSERT_TRUE(second.send("[" + request(1, "slow", R"({"seconds":10})") + "]\n"));
    ASSERT_TRUE(spinUntil([&] { return clock.sleeperCount() == 1; }));
    ASSERT_TRUE(first.send(stepBatch("a", 2) + "\n"));
    ASSERT_TRUE(spinUntil([&] { return server.waitingBatches() == 1; }));
    ASSERT_TRUE(first.send(ping + "\n"));
    clock.advance(10);
    EXPECT_TRUE(second.readLine().value_or("").startsWith(R"([{"id":1,)"));
    EXPECT_TRUE(first.readLine().value_or("").startsWith(R"([{"id":"a1",)"));
    EXPECT_EQ(first.readLine(), pingAnswer);
    EXPECT_EQ(steps->log.join(' '), "a1 a2");
}

TEST_F(SocketServerTest, ManyBatchLinesRunOneAtATimeWhileAnotherConnectionIsAnswered) {
    const auto steps = std::make_shared<Steps>();
    MCPSocketServer server(path, stepServer(steps));
    server.start();
    SocketClient batches(path);
    SocketClient other(path);
    constexpr int lines = 40;
    constexpr int of = 50;
    QByteArray all;
    for (int line = 0; line < lines; ++line)
        all += stepBatch("b" + QByteArray::number(line) + "-", of) + "\n";
    ASSERT_TRUE(batches.send(all));

    // A ping sent while the batches run is answered within a few of their steps
    // (counted when its answer can be read), not after a step of every batch.
    ASSERT_TRUE(spinUntil([&] { return steps->log.size() >= 3 * of; }));
    qsizetype stepsWhenAnswered = -1;
    QEventLoop waiting;
    QSocketNotifier answered(other.descriptor(), QSocketNotifier::Read);
    QObject::connect(&answered, &QSocketNotifier::activated, [&] {
        stepsWhenAnswered = steps->log.size();
        answered.setEnabled(false);
        waiting.quit();
    });
    QTimer::singleShot(60000, &waiting, &QEventLoop::quit);
    const qsizetype stepsWhenSent = steps->log.size();
    ASSERT_TRUE(other.send(ping + "\n"));
    waiting.exec();
    ASSERT_GE(stepsWhenAnswered, 0);
    EXPECT_LE(stepsWhenAnswered - stepsWhenSent, 10) << stepsWhenAnswered << " " << stepsWhenSent;
    EXPECT_EQ(other.readLine(), pingAnswer);

    for (int line = 0; line < lines; ++line) {
        const auto answer = batches.readLine();
        ASSERT_TRUE(answer) << line;
        EXPECT_TRUE(answer->startsWith(R"([{"id":"b)" + QByteArray::number(line) + "-1\"")) << answer->left(40).constData();
    }
    EXPECT_EQ(steps->log.size(), lines * of);
    EXPECT_EQ(steps->mostBegun, 1u);   // one batch at a time, whatever the peer sends
}

TEST_F(SocketServerTest, ABatchStopsAtItsNextElementOnceItsPeerHasGone) {
    const auto steps = std::make_shared<Steps>();
    MCPSocketServer server(path, stepServer(steps));
    server.start();
    {
        SocketClient client(path);
        ASSERT_TRUE(client.send(stepBatch("a", 1000) + "\n"));
        ASSERT_TRUE(spinUntil([&] { return !steps->log.isEmpty(); }));
    }
    qsizetype stepsWhenClosed = -1;
    QObject::connect(&server, &MCPSocketServer::connectionClosed, [&] { stepsWhenClosed = steps->log.size(); });
    ASSERT_TRUE(spinUntil([&] { return server.connectionCount() == 0; }));
    TestSupport::drainEvents();
    EXPECT_EQ(steps->log.size(), stepsWhenClosed);
    EXPECT_LT(steps->log.size(), 1000);
}

TEST_F(SocketServerTest, TwoBatchesOfCappedAnswersOnOneConnectionAreBothAnsweredWhole) {
    MCPSocketServer server(path, stubServer());
    server.start();
    SocketClient client(path);
    int closed = 0;
    QObject::connect(&server, &MCPSocketServer::connectionClosed, [&] { ++closed; });
    // Twenty answers of some 1 MB each: more than a batch's answer may hold.
    QByteArray lines;
    for (int batch = 0; batch < 2; ++batch) {
        lines += '[';
        for (int i = 0; i < 20; ++i)
            lines += (i > 0 ? "," : "") + request(batch * 100 + i, "big", R"({"bytes":1000000})");
        lines += "]\n";
    }
    ASSERT_TRUE(client.send(lines));
    // The peer reads only once both answers wait to be written.
    ASSERT_TRUE(spinUntil([&] { return closed > 0 || server.unsentAnswerBytes() > 2 * 13 * 1024 * 1024; }));
    EXPECT_EQ(closed, 0);
    for (int batch = 0; batch < 2; ++batch) {
        const auto line = client.readLine();
        ASSERT_TRUE(line) << batch;
        EXPECT_LE(line->size(), MCPServer::maxBatchAnswerBytes);
        const auto answers = JSONValue::parse(*line);
        ASSERT_TRUE(answers && answers->asArray());
        ASSERT_EQ(answers->asArray()->size(), 20u);
        EXPECT_EQ((*answers->asArray())[0]["id"], JSONValue(batch * 100));
        const JSONValue last = answers->asArray()->back();
        EXPECT_EQ(last["error"].value_or(JSONValue())["code"], JSONValue(qint64(MCPServer::answerTooLarge)));
    }
    EXPECT_FALSE(client.closedByServer());
}
