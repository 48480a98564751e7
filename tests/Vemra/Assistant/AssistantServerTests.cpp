// Assistant access in the application: the status the settings tab shows, the
// socket it serves while on, and the dispatcher behind it.
#include "Vemra/Assistant/AssistantServer.h"

#include "AssistantFixture.h"
#include "VemraMCP/SocketClient.h"

#include "Platform/AppPaths.h"

#include <QCoreApplication>
#include <QFile>
#include <QSignalSpy>

#include <algorithm>

#include <sys/stat.h>

using namespace Vemra;
using namespace AssistantTests;
using Status = AssistantServer::Status;

namespace {

// Fixture helpers: the socket path the server is expected to use inside the test home's
// application folder, a server factory, and a reader of a file's permission bits.
class AssistantServerTest : public AssistantFixture {
public:
    QString path() const { return home.applicationFolder() + "/mcp.sock"; }
    // Passing false gives the server std::nullopt instead of a tool catalogue;
    // WithoutToolsAccessIsUnavailable shows that this keeps it unavailable for good.
    std::unique_ptr<AssistantServer> make(bool withTools = true) {
        return std::make_unique<AssistantServer>(withTools ? std::optional(tools()) : std::nullopt);
    }
    // Returns the permission bits masked with 0777, or -1 when stat fails (for example when
    // nothing exists at the path), so a missing socket can never compare equal to 0600.
    static int mode(const QString &path) {
        struct stat info {};
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }
};

} // namespace

TEST_F(AssistantServerTest, ServesTheSocketInTheApplicationFolderWhileOn) {
    // socketPath() is static and must agree with the fixture's path, so the client below reaches
    // the same file the server binds.
    EXPECT_EQ(AssistantServer::socketPath(), path());
    auto server = make();
    QSignalSpy changes(server.get(), &AssistantServer::statusChanged);
    EXPECT_EQ(server->status(), Status::off);
    // The status must read the same through the Qt property system as through the accessor.
    EXPECT_EQ(server->property("status").value<Status>(), Status::off);
    EXPECT_FALSE(QFile::exists(path()));

    server->start();   // creates the application folder too
    EXPECT_EQ(server->status(), Status::running);
    EXPECT_TRUE(server->isServing());
    // 0600 leaves read and write to the owner only, so other local users cannot connect.
    EXPECT_EQ(mode(path()), 0600);
    VemraMCP::MCPSocketServer *serving = server->socketServer();
    // A second start while running must keep the existing socket server rather than rebind, which
    // the pointer comparison below checks.
    server->start();
    EXPECT_EQ(server->socketServer(), serving);

    // An assistant on the socket meets the dispatcher with the nine tools.
    const TrackedApp app = addApp(123, "Alpha");
    VemraMCPTest::SocketClient client(path());
    ASSERT_TRUE(client.isConnected());
    // Both requests go out in one write, one JSON object per line; the answers are read back one
    // line each, in request order.
    ASSERT_TRUE(client.send(R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05"}})"
                            "\n"
                            R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"list_apps"}})"
                            "\n"));
    // An empty line or one that fails to parse yields a default JSONValue, so the expectations
    // below fail without the test aborting here.
    const JSONValue initialized = JSONValue::parse(client.readLine().value_or("")).value_or(JSONValue());
    const JSONValue result = member(initialized, "result");
    EXPECT_EQ(member(result, "protocolVersion"), JSONValue("2024-11-05"));
    EXPECT_EQ(member(result, "serverInfo"), JSONValue::object({{"name", "vemra"},
                                                               {"title", "Vemra"},
                                                               {"version", AssistantServer::appVersion()}}));
    EXPECT_EQ(member(result, "instructions"), JSONValue(AssistantServer::instructions()));
    const JSONValue listed = JSONValue::parse(client.readLine().value_or("")).value_or(JSONValue());
    // The tool result's content is compared as JSON text, where the app list sits inside an
    // escaped string, hence the backslash-escaped quotes.
    EXPECT_TRUE(member(member(listed, "result"), "content").jsonString().contains(R"(\"name\":\"Alpha\")"));
    EXPECT_EQ(server->server()->tools().size(), 9u);

    // Stopping must remove the socket file and drop connected clients, both checked below.
    server->stop();
    EXPECT_EQ(server->status(), Status::off);
    EXPECT_FALSE(server->isServing());
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(client.closedByServer());
    // Stopping an already stopped server changes nothing, so the spy still holds only the two
    // changes from start and the first stop.
    server->stop();
    EXPECT_EQ(changes.size(), 2);   // running, off: a repeated value is not announced
}

TEST_F(AssistantServerTest, WithoutToolsAccessIsUnavailable) {
    // Built without tools: start and stop both leave the status unavailable, no socket file
    // appears and no change is announced.
    auto server = make(false);
    QSignalSpy changes(server.get(), &AssistantServer::statusChanged);
    EXPECT_EQ(server->status(), Status::unavailable);
    EXPECT_FALSE(server->server());
    server->start();
    server->stop();
    EXPECT_EQ(server->status(), Status::unavailable);
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_EQ(changes.size(), 0);
}

TEST_F(AssistantServerTest, AnotherProcessOnTheSocketIsServedElsewhereUntilItLeaves) {
    // The folder must exist first so the other server can bind in it before this one starts.
    ASSERT_TRUE(Platform::AppPaths::ensureApplicationFolder());
    // A second socket server, standing in for another process, already holds the path; the server
    // under test must neither take it over nor unlink it.
    VemraMCP::MCPSocketServer other(path(), VemraMCP::MCPServer("other", "1", "", {}));
    other.start();
    auto server = make();
    server->start();
    EXPECT_EQ(server->status(), Status::servedElsewhere);
    EXPECT_FALSE(server->isServing());
    // Being served elsewhere is not an error, so no critical line may appear in the "assistants"
    // log category.
    for (const auto &line : log.lines("assistants"))
        EXPECT_NE(line.level, QtCriticalMsg) << line.text.toStdString();
    EXPECT_TRUE(other.isRunning());

    other.stop();
    // Once the path is free, a new start from servedElsewhere binds normally and reaches running.
    server->start();
    EXPECT_EQ(server->status(), Status::running);
    server->stop();
    EXPECT_EQ(server->status(), Status::off);
}

TEST_F(AssistantServerTest, AFolderThatCannotBeMadeFailsTheStartWithALogLine) {
    // A file where the application folder should be.
    QFile blocker(home.applicationFolder());
    // Creating an empty file at the folder's path makes folder creation fail, which drives the
    // failed status and exactly one critical log line.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto server = make();
    server->start();
    EXPECT_EQ(server->status(), Status::failed);
    ASSERT_EQ(log.lines("assistants").size(), 1u);
    EXPECT_EQ(log.lines("assistants")[0].level, QtCriticalMsg);
    EXPECT_TRUE(log.lines("assistants")[0].text.startsWith("Assistant socket failed: ")) << log.texts().join('\n').toStdString();
    // stop from failed returns to off, so the user can try again.
    server->stop();
    EXPECT_EQ(server->status(), Status::off);
}

TEST_F(AssistantServerTest, VersionAndInstructions) {
    // The application version is global to the process, so it is saved here and restored at the
    // end of the test for the tests that follow.
    const QString version = QCoreApplication::applicationVersion();
    QCoreApplication::setApplicationVersion("");
    // An empty application version is reported as "0".
    EXPECT_EQ(AssistantServer::appVersion(), "0");
    QCoreApplication::setApplicationVersion("2.4.1");
    EXPECT_EQ(AssistantServer::appVersion(), "2.4.1");
    // The MCP server built afterwards takes the version current when it is made, here "2.4.1".
    EXPECT_EQ(make()->server()->version(), "2.4.1");
    QCoreApplication::setApplicationVersion(version);

    EXPECT_EQ(AssistantServer::instructions(),
              "Vemra tracks where the user's own iOS apps rank in App Store search, per keyword and per market, on this "
              "computer. Start with list_apps; every other tool takes its app_id (the number in the App Store URL) and "
              "may omit it when only one app is tracked. Markets are two-letter storefront codes such as \"us\" or "
              "\"de\". Positions are 1-based; null means the app is not in the first 250 results, or the keyword was "
              "never checked. change_1d and change_7d are positive when the app moved up. Popularity and difficulty run "
              "from 0 to 100; higher popularity means more searches, higher difficulty means stronger competition. "
              "Tools that ask the App Store (refresh_rankings, track_keywords, check_keywords, discover_keywords) take "
              "seconds to a minute; long work continues in Vemra and can be read back later.");
    EXPECT_EQ(AssistantServer::executablePath(), QCoreApplication::applicationFilePath());
}

TEST_F(AssistantServerTest, ABatchOfGetRankingsCallsLeavesOtherConnectionsServedAndStaysWithinItsCap) {
    // 100 keywords with terms of 2,000 characters: a get_rankings answer of
    // some 220 KB, so that about 70 of them fill the 15 MiB a batch answer holds.
    const TrackedApp app = addApp(123, "Alpha");
    {
        auto writer = context.writer();
        for (int k = 0; k < 100; ++k) {
            // arg(k, 3) pads the number to width three, so every term is 2,009 characters, e.g.
            // "term   7 " followed by the run of x.
            Keyword keyword(QStringLiteral("term %1 ").arg(k, 3) + QString(2000, u'x'), "us", daysAgo(50), false);
            keyword.appID = app.persistentID;
            ASSERT_TRUE(writer.insert(keyword));
            // Every ninth keyword (k = 0, 9, 18, …) has no position; the rest rank at k % 200 + 1,
            // which for k below 100 is k + 1, out of 200 results.
            RankSnapshot snapshot(daysAgo(1), k % 9 ? std::optional<qint64>(k % 200 + 1) : std::nullopt, 200, std::nullopt);
            snapshot.keywordID = keyword.persistentID;
            ASSERT_TRUE(writer.insert(snapshot));
        }
        ASSERT_TRUE(writer.save());
    }
    // runs counts executions of get_rankings: the wrapper copies the original handler and forwards
    // to it, so answers are unchanged while the test can see how far a batch has gone.
    int runs = 0;
    std::vector<VemraMCP::MCPTool> catalogue = tools().tools();
    for (VemraMCP::MCPTool &tool : catalogue) {
        if (tool.name == u"get_rankings")
            tool.handler = [&runs, handler = tool.handler](JSONValue arguments) {
                ++runs;
                return handler(std::move(arguments));
            };
    }
    // A separate socket server in the test directory carries the wrapped catalogue; the batch
    // behaviour belongs to MCPServer and its socket server, not to AssistantServer.
    VemraMCP::MCPSocketServer socket(dir.filePath("batch.sock"), VemraMCP::MCPServer("vemra", "test", "", std::move(catalogue)));
    socket.start();
    VemraMCPTest::SocketClient batchClient(socket.path());
    VemraMCPTest::SocketClient other(socket.path());

    const auto getRankings = [](int id) {
        return R"({"jsonrpc":"2.0","id":)" + QByteArray::number(id) +
               R"(,"method":"tools/call","params":{"name":"get_rankings","arguments":{"app_id":123}}})";
    };
    ASSERT_TRUE(other.send(getRankings(0) + "\n"));
    // This lone answer is the template for every expected batch entry: answered() keeps everything
    // after its first comma and only swaps in a new id.
    const QByteArray alone = other.readLine().value_or("");   // the call on its own
    ASSERT_TRUE(alone.startsWith(R"({"id":0,"jsonrpc":"2.0","result":)") && alone.endsWith(R"("isError":false}})"))
        << alone.left(300).constData();
    // Reset so that runs counts only calls made by the batch.
    runs = 0;

    constexpr int calls = 100;
    QByteArray batch = "[";
    for (int id = 1; id <= calls; ++id)
        batch += (id > 1 ? "," : "") + getRankings(id);
    ASSERT_TRUE(batchClient.send(batch + "]\n"));

    // A ping sent once the batch is under way is answered while it still runs.
    ASSERT_TRUE(VemraMCPTest::spinUntil([&] { return runs > 0; }));
    ASSERT_TRUE(other.send(R"({"jsonrpc":"2.0","id":"ping","method":"ping"})"
                           "\n"));
    EXPECT_EQ(other.readLine(), QByteArray(R"({"id":"ping","jsonrpc":"2.0","result":{}})"));
    const int runsWhenPinged = runs;
    batchClient.poll();
    // No newline has arrived yet, so the batch answer is not complete when the ping has been
    // answered.
    EXPECT_EQ(batchClient.pending().indexOf('\n'), -1);

    const auto line = batchClient.readLine();
    ASSERT_TRUE(line);
    // More calls ran after the ping, which shows the batch really was still running when the other
    // connection was served.
    EXPECT_LT(runsWhenPinged, runs);

    // The answers in order, each as the call gives it on its own, as long as
    // they fit under the cap; the call whose answer does not fit has run and
    // gets the error in its place, and the requests after it are refused unrun.
    const int fitting = runs - 1;
    const auto answered = [&](int id) { return R"({"id":)" + QByteArray::number(id) + alone.mid(alone.indexOf(',')); };
    const auto refused = [](int id, const char *message) {
        return R"({"error":{"code":-32000,"message":"Batch answer too large: )" + QByteArray(message) + R"("},"id":)" +
               QByteArray::number(id) + R"(,"jsonrpc":"2.0"})";
    };
    QByteArray expected = "[";
    for (int id = 1; id <= calls; ++id) {
        if (id > 1)
            expected += ',';
        if (id <= fitting)
            expected += answered(id);
        else
            expected += refused(id, id == fitting + 1 ? "request run, answer left out" : "request not run");
    }
    expected += ']';
    // With answers of about 220 KB and a 15 MiB cap, the fitting count must land between these
    // bounds.
    EXPECT_GT(fitting, 50);
    EXPECT_LT(fitting, calls);
    EXPECT_LE(expected.size(), VemraMCP::MCPServer::maxBatchAnswerBytes);
    // The expected line fits under the cap, but replacing the refusal of the first overflowing
    // call with its real answer would exceed it, so the cap alone decides where answers stop.
    EXPECT_GT(expected.size() - refused(fitting + 1, "request run, answer left out").size() + answered(fitting + 1).size(),
              VemraMCP::MCPServer::maxBatchAnswerBytes);
    // Comparing sizes first gives a short failure message; the full comparison then reports the
    // offset of the first differing byte instead of printing megabytes.
    EXPECT_EQ(line->size(), expected.size());
    EXPECT_TRUE(*line == expected) << "first difference at byte "
                                   << std::mismatch(line->begin(), line->end(), expected.begin(), expected.end()).first -
                                          line->begin();
    // A batch cut short by the cap still leaves the connection open.
    EXPECT_FALSE(batchClient.closedByServer());
}

TEST_F(AssistantServerTest, AccessTurnedOffDuringABatchRunsNothingMoreOfIt) {
    // Three keywords tracked one per call; the first call's check waits on the
    // App Store while access is turned off.
    addApp(123, "Alpha");
    // Holding the App Store makes the first track_keywords call wait on its check after storing
    // its keyword.
    appStore.hold();
    auto server = make();
    server->start();
    VemraMCPTest::SocketClient client(path());
    QByteArray batch = "[";
    for (const char *term : {"first", "second", "third"})
        batch += QByteArray(batch.size() > 1 ? "," : "") +
                 R"({"jsonrpc":"2.0","id":")" + term +
                 R"(","method":"tools/call","params":{"name":"track_keywords","arguments":{"terms":")" + term + R"("}}})";
    ASSERT_TRUE(client.send(batch + "]\n"));
    // One keyword row means the first call has stored its term and is now waiting on the held App
    // Store.
    ASSERT_TRUE(VemraMCPTest::spinUntil([&] { return StoreTest::rows(context, "ZKEYWORD") == 1; }));

    // Access is turned off before the App Store answers, so only the first call has begun its
    // work.
    server->stop();
    appStore.releaseHeld();
    // After releasing the App Store and letting all work and events finish, the count must still
    // be one: the second and third calls never ran.
    waitUntilIdle();
    TestSupport::drainEvents();
    EXPECT_EQ(StoreTest::rows(context, "ZKEYWORD"), 1);
    EXPECT_TRUE(client.closedByServer());
}
