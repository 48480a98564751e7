/*
 * Sends raw message bytes to MCPServer::respond and checks the exact answer bytes, or that there
 * is no answer. The helpers build on each other: respond runs the returned task, answerTo parses
 * its answer, and toolCall wraps a tools/call request and returns its result member. The tests
 * cover initialize, the JSON-RPC error answers, silence for notifications and non-requests, and
 * verbatim id echo. They also cover batches handled one element at a time with the event loop
 * turning in between, tool listing, tool result wrapping, size limits on incoming messages, and
 * the byte cap on batch answers.
 */
#include "StubTools.h"
#include "support/RunTask.h"

#include <QCoreApplication>
#include <QTimer>

#include <algorithm>

#include <gtest/gtest.h>

using namespace VemraMCPTest;
using TestSupport::runTask;
using TestSupport::runVirtual;

namespace {

// Gives the server's answer bytes, or nullopt when it sends nothing.
std::optional<QByteArray> respond(const MCPServer &server, const QByteArray &message) {
    return runTask(server.respond(message));
}

// The answer as a value, for member checks.
JSONValue answerTo(const MCPServer &server, const QByteArray &message) {
    const auto bytes = respond(server, message);
    // A missing answer records a failure and yields null, so the calling test goes on with empty
    // lookups.
    if (!bytes) {
        ADD_FAILURE() << "no answer to " << message.constData();
        return {};
    }
    // Bytes that do not parse also fail the check and fall back to null.
    const auto value = JSONValue::parse(*bytes);
    EXPECT_TRUE(value) << bytes->constData();
    return value.value_or(JSONValue());
}

JSONValue toolCall(const MCPServer &server, const QByteArray &nameAndArguments) {
    // The caller's text is spliced in as the params value; the request id is always 9.
    const auto answer = answerTo(server, R"({"jsonrpc":"2.0","id":9,"method":"tools/call","params":)" + nameAndArguments + "}");
    // An answer without a result member, such as an error, yields null.
    return answer["result"].value_or(JSONValue());
}

} // namespace

// The result has exactly four members, written with sorted keys. protocolVersion echoes the
// client's version only when the server knows that version; otherwise it is the server's default.
TEST(MCPServer, InitializeAnswersFourMembersAndEchoesOnlyKnownVersions) {
    const MCPServer server = stubServer();
    EXPECT_EQ(respond(server, R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{"protocolVersion":"2024-11-05","clientInfo":{"name":"x"}}})"),
              QByteArray(R"({"id":1,"jsonrpc":"2.0","result":{"capabilities":{"tools":{"listChanged":false}},)"
                         R"("instructions":"Use the tools.","protocolVersion":"2024-11-05",)"
                         R"("serverInfo":{"name":"vemra","title":"Vemra","version":"1.2"}}})"));

    const struct {
        const char *params;
        const char *expected;
    } cases[] = {
        {"", "2025-06-18"},
        {R"(,"params":{})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":"2025-03-26"})", "2025-03-26"},
        {R"(,"params":{"protocolVersion":"2025-06-18"})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":"2099-01-01"})", "2025-06-18"},
        {R"(,"params":{"protocolVersion":20241105})", "2025-06-18"},
    };
    // The request omits jsonrpc. If params is missing, empty, holds an unknown version or holds a
    // number, the answer falls back to the default version.
    for (const auto &c : cases) {
        const JSONValue result =
            answerTo(server, QByteArray(R"({"id":2,"method":"initialize")") + c.params + "}")["result"].value_or(JSONValue());
        EXPECT_EQ(result["protocolVersion"], JSONValue(c.expected)) << c.params;
    }
    // A server built with empty instructions still sends the instructions member, as empty text.
    const MCPServer quiet(QStringLiteral("vemra"), QStringLiteral("0"), QString(), {});
    EXPECT_EQ((*answerTo(quiet, R"({"id":1,"method":"initialize"})")["result"])["instructions"], JSONValue(""));
}

// Text that does not parse, even a truncated object, gets -32700 with a null id, because no id
// could be read. A missing or non-string method gets -32600 with the id echoed. An unknown method
// gets -32601 naming it. tools/call without a string name, or with params that is not an object,
// gets -32602, and tool names are case-sensitive.
TEST(MCPServer, MalformedMessagesGetTheStandardErrors) {
    const MCPServer server = stubServer();
    const struct {
        const char *message;
        const char *answer;
    } cases[] = {
        {"not json", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":3,"method":"ping")", R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})"},
        {R"({"id":3})", R"({"error":{"code":-32600,"message":"Invalid request"},"id":3,"jsonrpc":"2.0"})"},
        {R"({"id":"x","method":5})", R"({"error":{"code":-32600,"message":"Invalid request"},"id":"x","jsonrpc":"2.0"})"},
        {R"({"id":4,"method":"resources/list"})",
         R"({"error":{"code":-32601,"message":"Method not found: resources/list"},"id":4,"jsonrpc":"2.0"})"},
        {R"({"id":5,"method":"tools/call"})",
         R"({"error":{"code":-32602,"message":"Missing tool name"},"id":5,"jsonrpc":"2.0"})"},
        {R"({"id":6,"method":"tools/call","params":{"name":7}})",
         R"({"error":{"code":-32602,"message":"Missing tool name"},"id":6,"jsonrpc":"2.0"})"},
        {R"({"id":7,"method":"tools/call","params":"echo"})",
         R"({"error":{"code":-32602,"message":"Missing tool name"},"id":7,"jsonrpc":"2.0"})"},
        {R"({"id":8,"method":"tools/call","params":{"name":"Echo"}})",
         R"({"error":{"code":-32602,"message":"Unknown tool: Echo"},"id":8,"jsonrpc":"2.0"})"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(respond(server, c.message), QByteArray(c.answer)) << c.message;
}

// Nothing is answered for requests without an id, even to unknown methods or tools. The same goes
// for objects with neither id nor method, for scalars, for an empty array, and for batches whose
// elements are all silent.
TEST(MCPServer, NotificationsAndNonRequestsGetNoAnswer) {
    const MCPServer server = stubServer();
    const char *const silent[] = {
        R"({"jsonrpc":"2.0","method":"notifications/initialized"})",
        R"({"method":"no/such/method"})",
        R"({"method":"tools/call","params":{"name":"nope"}})",
        R"({"jsonrpc":"2.0"})",
        "{}", "5", R"("text")", "null", "[]", "[5, {}]",
        R"([{"method":"notifications/initialized"}])",
    };
    for (const char *message : silent)
        EXPECT_EQ(respond(server, message), std::nullopt) << message;
}

// The id comes back byte for byte: strings, null, 1.5, an object, int64 min. A missing or "1.0"
// jsonrpc member is still answered as 2.0.
TEST(MCPServer, AnswersEchoTheIdAsReceivedAndIgnoreTheJsonrpcMember) {
    const MCPServer server = stubServer();
    for (const char *id : {"1", R"("abc")", "null", "1.5", R"({"k":[1]})", "-9223372036854775808"}) {
        for (const char *version : {R"("jsonrpc":"2.0",)", "", R"("jsonrpc":"1.0",)"}) {
            const QByteArray message = QByteArray("{") + version + R"("id":)" + id + R"(,"method":"ping"})";
            EXPECT_EQ(respond(server, message), QByteArray(R"({"id":)") + id + R"(,"jsonrpc":"2.0","result":{}})")
                << message.constData();
        }
    }
}

// This batch mixes two slow tool calls, a notification, a nested array and an unknown method. Only
// the three elements with ids are answered, in order: the nested array and the notification give
// nothing.
TEST(MCPServer, BatchesAnswerInOrderAndHandleElementsOneAfterTheOther) {
    Platform::VirtualClock clock;
    auto log = std::make_shared<QStringList>();
    const MCPServer server = stubServer(&clock, log);
    const QByteArray batch =
        R"([{"id":"a","method":"tools/call","params":{"name":"slow","arguments":{"name":"a","seconds":5}}},)"
        R"({"method":"notifications/initialized"},)"
        R"([{"id":"nested","method":"ping"}],)"
        R"({"id":"b","method":"tools/call","params":{"name":"slow","arguments":{"name":"b","seconds":1}}},)"
        R"({"id":"c","method":"nope"}])";
    // Runs against the virtual clock, where call a takes five seconds and call b one.
    const auto answer = runVirtual(clock, server.respond(batch));
    ASSERT_TRUE(answer);
    const auto answers = JSONValue::parse(*answer)->arrayValue();
    ASSERT_TRUE(answers);
    ASSERT_EQ(answers->size(), 3u);
    EXPECT_EQ((*answers)[0]["id"], JSONValue("a"));
    EXPECT_EQ((*answers)[1]["id"], JSONValue("b"));
    EXPECT_EQ((*answers)[2]["id"], JSONValue("c"));
    // a ends before b starts, although b is shorter, so elements never overlap.
    EXPECT_EQ(*log, (QStringList{"start a", "end a", "start b", "end b"}));
}

// The cursor is ignored. Each entry carries its annotations, description, inputSchema, name and
// title, with keys sorted.
TEST(MCPServer, ToolsListDescribesEachToolWithItsHints) {
    const MCPServer server = stubServer();
    const JSONValue tools = *answerTo(server, R"({"id":1,"method":"tools/list","params":{"cursor":"x"}})")["result"];
    ASSERT_EQ(tools.asObject()->size(), 1u);   // no paging member
    const auto list = tools["tools"]->arrayValue();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->size(), server.tools().size());
    EXPECT_EQ((*list)[0].encoded(),
              R"({"annotations":{"destructiveHint":false,"openWorldHint":false,"readOnlyHint":true,"title":"Echo"},)"
              R"("description":"Gives its arguments back.","inputSchema":{"properties":{},"type":"object"},)"
              R"("name":"echo","title":"Echo"})");
    EXPECT_EQ((*list)[1]["name"], JSONValue("act"));
    // act is the tool with readOnlyHint false and openWorldHint true.
    EXPECT_EQ((*list)[1]["annotations"], JSONValue::object({{"title", "Act"},
                                                           {"readOnlyHint", false},
                                                           {"destructiveHint", false},
                                                           {"openWorldHint", true}}));
}

TEST(MCPServer, ToolCallsWrapEveryOutcomeAsAToolResult) {
    const MCPServer server = stubServer();
    // Pulls the text of the first content item.
    auto text = [](const JSONValue &result) { return (*(*result["content"]->arrayValue())[0]["text"]).stringValue(); };

    // Missing arguments reach the handler as an empty object; other values unchanged.
    const JSONValue echoed = toolCall(server, R"({"name":"echo"})");
    // What the handler returns is written as compact JSON into a single text item, with isError
    // false.
    EXPECT_EQ(echoed.encoded(),
              R"({"content":[{"text":"{\"arguments\":{},\"url\":\"https://x/y\"}","type":"text"}],"isError":false})");
    // Non-object arguments reach the handler unchanged.
    EXPECT_EQ(text(toolCall(server, R"({"name":"echo","arguments":"raw"})")),
              QStringLiteral(R"({"arguments":"raw","url":"https://x/y"})"));

    // Both a refusal and a crash become a tool result with isError true and their message as text,
    // not a JSON-RPC error.
    const JSONValue refused = toolCall(server, R"({"name":"refuse","arguments":{}})");
    EXPECT_EQ(text(refused), QStringLiteral("No app is tracked yet."));
    EXPECT_EQ(refused["isError"], JSONValue(true));

    const JSONValue crashed = toolCall(server, R"({"name":"crash"})");
    EXPECT_EQ(text(crashed), QStringLiteral("The store could not be read."));
    EXPECT_EQ(crashed["isError"], JSONValue(true));

    // A non-finite number becomes null where it stands; the result stays a result.
    const JSONValue notANumber = toolCall(server, R"({"name":"nan"})");
    EXPECT_EQ(text(notANumber), QStringLiteral(R"({"score":null})"));
    EXPECT_EQ(notANumber["isError"], JSONValue(false));
}

// Malformed UTF-8 anywhere, even in the method name or deep in params, gets the parse error.
TEST(MCPServer, MessagesThatAreNotUTF8OrHoldTooManyValuesGetTheParseError) {
    const MCPServer server = stubServer();
    const QByteArray parseError = R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";
    EXPECT_EQ(respond(server, "{\"id\":1,\"method\":\"ping\",\"params\":{\"name\":\"caf\xe9\"}}"), parseError);
    EXPECT_EQ(respond(server, "{\"id\":1,\"method\":\"p\xffng\"}"), parseError);

    // The message, its id, its method and the params array: four values besides
    // the elements.
    const auto ping = [](qsizetype elements) {
        QByteArray message = R"({"id":1,"method":"ping","params":[)";
        for (qsizetype i = 0; i < elements; ++i)
            message += i ? ",0" : "0";
        return message + "]}";
    };
    // With maxMessageValues - 4 elements the message is exactly at the limit and is answered; one
    // element more gives the parse error.
    EXPECT_EQ(respond(server, ping(MCPServer::maxMessageValues - 4)), QByteArray(R"({"id":1,"jsonrpc":"2.0","result":{}})"));
    EXPECT_EQ(respond(server, ping(MCPServer::maxMessageValues - 3)), parseError);
}

TEST(MCPServer, TheEventLoopTurnsBetweenTheElementsOfABatch) {
    // Each call leaves an event and a timer behind; both are served before the
    // next element runs.
    auto log = std::make_shared<QStringList>();
    std::vector<MCPTool> tools;
    // The tool's handler logs its call, then queues a call and starts a zero-delay timer, both of
    // which run only when the event loop turns.
    tools.push_back({"note", "Note", "Notes its call.", JSONValue::object({{"type", "object"}}), true,
                     [log](JSONValue arguments) -> QCoro::Task<JSONValue> {
                         const QString name = arguments["name"]->stringValue().value_or(QString());
                         log->append("call " + name);
                         QMetaObject::invokeMethod(
                             QCoreApplication::instance(), [log, name] { log->append("event after " + name); },
                             Qt::QueuedConnection);
                         auto *timer = new QTimer;
                         timer->setSingleShot(true);
                         QObject::connect(timer, &QTimer::timeout, [log, name, timer] {
                             log->append("timer after " + name);
                             // The heap timer schedules its own deletion once it has fired.
                             timer->deleteLater();
                         });
                         timer->start(0);
                         co_return JSONValue::object({});
                     }});
    const MCPServer server("vemra", "1", "", std::move(tools));
    const QByteArray note = R"({"id":1,"method":"tools/call","params":{"name":"note","arguments":{"name":"%1"}}})";
    // The ping has no id, so the three notes give the only answers.
    const auto answer = respond(server, "[" + QByteArray(note).replace("%1", "a") + R"(,{"method":"ping"},)" +
                                            QByteArray(note).replace("%1", "b") + "," +
                                            QByteArray(note).replace("%1", "c") + "]");
    ASSERT_TRUE(answer);
    EXPECT_EQ(JSONValue::parse(*answer)->asArray()->size(), 3u);
    // Nine entries, three per call. The last event and timer can run after respond returns, so the
    // test waits for them.
    ASSERT_TRUE(TestSupport::spinUntil([&] { return log->size() == 9; }));
    EXPECT_EQ(log->join(", ").toStdString(), "call a, event after a, timer after a, call b, event after b, "
                                             "timer after b, call c, event after c, timer after c");
}

TEST(MCPServer, ABatchAnswerStaysWithinItsCapAndRunsNothingPastIt) {
    int runs = 0;
    std::vector<MCPTool> tools = stubTools();
    for (MCPTool &tool : tools) {
        if (tool.name == u"big")
            tool.handler = [&runs, big = tool.handler](JSONValue arguments) {
                ++runs;
                return big(std::move(arguments));
            };
    }
    const MCPServer server("vemra", "1", "", std::move(tools));
    const auto big = [](int id) {
        return R"({"id":)" + QByteArray::number(id) +
               R"(,"method":"tools/call","params":{"name":"big","arguments":{"bytes":1000000}}})";
    };
    const QByteArray alone = *respond(server, big(0));   // the call on its own
    // The solo call counted one run, which must not count toward the batch.
    runs = 0;
    // Keys are sorted, so the id comes first; everything after the first comma is the same for any
    // numeric id.
    const auto answered = [&](int id) { return R"({"id":)" + QByteArray::number(id) + alone.mid(alone.indexOf(',')); };
    const QByteArray notRun = "Batch answer too large: request not run";
    const QByteArray leftOut = "Batch answer too large: request run, answer left out";
    const auto refused = [](const QByteArray &id, const QByteArray &message) {
        return R"({"error":{"code":-32000,"message":")" + message + R"("},"id":)" + id + R"(,"jsonrpc":"2.0"})";
    };
    const qsizetype cap = MCPServer::maxBatchAnswerBytes;

    // Answers of some 1,000,090 bytes: fifteen fit under the cap with room
    // left for an answer to every element after them. The sixteenth runs, but
    // its answer does not fit: the error takes its place, and the requests
    // after it are refused unrun, the 2,000 pings at the end too. What is not
    // a request is answered as ever (the notification not at all).
    QByteArray batch = "[";
    QByteArray expected = "[";
    for (int id = 1; id <= 19; ++id) {
        batch += big(id) + ",";
        expected += (id > 1 ? "," : "") +
                    (id <= 15 ? answered(id) : refused(QByteArray::number(id), id == 16 ? leftOut : notRun));
    }
    batch += R"({"method":"notifications/progress"},{"id":"x"})";
    expected += R"(,{"error":{"code":-32600,"message":"Invalid request"},"id":"x","jsonrpc":"2.0"})";
    for (int ping = 0; ping < 2000; ++ping) {
        const QByteArray id = "\"p" + QByteArray::number(ping) + "\"";
        batch += R"(,{"id":)" + id + R"(,"method":"ping"})";
        expected += "," + refused(id, notRun);
    }
    batch += "]";
    expected += "]";
    ASSERT_LE(expected.size(), cap);
    // Putting call 16's real answer in place of its error would pass the cap, so 16 is the first
    // answer that does not fit.
    ASSERT_GT(expected.size() - refused("16", leftOut).size() + answered(16).size(), cap);

    const auto answer = respond(server, batch);
    ASSERT_TRUE(answer);
    // Fifteen answered calls plus the one whose answer was left out; calls 17 to 19 never run.
    EXPECT_EQ(runs, 16);
    EXPECT_EQ(answer->size(), expected.size());
    // On a mismatch, reports the offset of the first differing byte.
    EXPECT_TRUE(*answer == expected) << "first difference at byte "
                                     << std::mismatch(answer->begin(), answer->end(), expected.begin(), expected.end())
                                                .first - answer->begin();

    // Ids so long that their answers alone pass the cap: what does not fit is
    // left out, and the answer still stays within the cap.
    const QByteArray longID = '"' + QByteArray(cap / 2, 'i') + '"';
    const auto pings =
        respond(server, R"([{"id":)" + longID + R"(,"method":"ping"},{"id":)" + longID + R"(,"method":"ping"}])");
    ASSERT_TRUE(pings);
    EXPECT_LE(pings->size(), cap);
    const auto pingAnswers = JSONValue::parse(*pings);
    ASSERT_TRUE(pingAnswers && pingAnswers->asArray());
    EXPECT_EQ(pingAnswers->asArray()->size(), 1u);
}
