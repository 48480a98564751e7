#pragma once
// The Model Context Protocol dispatcher: one JSON-RPC 2.0 message in, its answer
// (or nothing) out. It serves "initialize", "ping", "tools/list" and
// "tools/call"; the tools themselves are handed in by the application as a list
// of MCPTool values, each with its own asynchronous handler.
//
//   std::vector<MCPTool> tools = {
//       {"list_apps", "List tracked apps", "…", schema, /*isReadOnly*/ true,
//        [state](JSONValue arguments) -> QCoro::Task<JSONValue> { co_return …; }},
//   };
//   MCPServer server("vemra", version, instructions, std::move(tools));
//   std::optional<QByteArray> answer = co_await server.respond(line);
//
// A handler reports a failure meant for the assistant by throwing MCPToolError;
// any other exception is reported with its what() text. Either way the
// assistant receives a tool result with "isError" true, never a protocol error.
// The server is immutable and cheap to copy (copies share the tool list).
#include "VemraMCP/JSONValue.h"

#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace VemraMCP {

class MCPToolError : public std::exception {
public:
    explicit MCPToolError(QString message);
    const QString &message() const { return m_message; }
    const char *what() const noexcept override { return m_what.c_str(); }
    friend bool operator==(const MCPToolError &a, const MCPToolError &b) { return a.m_message == b.m_message; }

private:
    QString m_message;
    std::string m_what;
};

struct MCPTool {
    // Takes the call's "arguments" (an empty object when the call has none; a
    // value that is not an object is passed unchanged) and gives the result.
    using Handler = std::function<QCoro::Task<JSONValue>(JSONValue arguments)>;

    QString name;          // matched exactly by "tools/call"
    QString title;
    QString description;
    JSONValue inputSchema; // a JSON Schema object
    bool isReadOnly = true;
    Handler handler;
};

class MCPServer {
public:
    // Newest first; the first one answers requests that ask for no known version.
    static const QStringList &supportedProtocolVersions();

    MCPServer(QString name, QString version, QString instructions, std::vector<MCPTool> tools);

    const QString &name() const;
    const QString &version() const;
    const QString &instructions() const;
    const std::vector<MCPTool> &tools() const;

    // The answer to the bytes of one message (a request, a notification or a
    // batch), compact JSON without a line end; nothing when no answer is due.
    // Never throws. The coroutine keeps its own reference to the server's data.
    // It is read(), then answer() (or the parse error), then encoded(), all on
    // the caller's thread; the socket server runs the steps itself, reading and
    // encoding off the tools' thread.
    QCoro::Task<std::optional<QByteArray>> respond(QByteArray message) const;

    // The most values one message may hold (beside JSONValue's depth limit):
    // keeps what reading one message costs in memory near its own size.
    static constexpr qsizetype maxMessageValues = 100'000;
    // The bytes of one message read as JSON, nothing when they are not a message
    // this server reads (not JSON, not UTF-8, too deep, too many values). Pure;
    // any thread.
    static std::optional<JSONValue> read(QByteArrayView message);
    // The answer to bytes that read() refused.
    static JSONValue parseErrorAnswer();
    // The most bytes a batch's answer (the array, without a line end) holds.
    // Its requests run one after the other while their answers fit, room being
    // kept for an answer to every element after them; the first request whose
    // answer does not fit has run, and gets the answerTooLarge error "request
    // run, answer left out" in its place; every request after it gets the
    // answerTooLarge error "request not run" and is not run. Elements that are
    // not requests are answered as ever. Only where the ids alone fill the room
    // are answers left out. Below what the socket server lets a connection hold
    // queued, so that two answers of this size wait there together.
    static constexpr qsizetype maxBatchAnswerBytes = 15 * 1024 * 1024;
    // How answer() runs a batch for the code that serves it.
    struct BatchOptions {
        // Asked before each element and after each tool run: once false, the
        // batch ends there and answer() gives nothing (nobody waits for the
        // answer any more). By default the batch runs to its end.
        std::function<bool()> goOn;
        // Runs `work` on another thread and resumes the batch once it is done:
        // the batch writes its JSON there (each element's answer, and at its
        // start the errors that keep room). By default in place.
        std::function<QCoro::Task<void>(std::function<void()> work)> elsewhere;
    };
    // The answer to one read message or batch (an array of answers), nothing
    // when none is due. Runs the tool handlers, on the caller's thread. A
    // batch's elements run one after the other, and between two of them the
    // thread's event loop turns once; each answer in a batch's array is given
    // written, as its JSON text.
    QCoro::Task<std::optional<JSONValue>> answer(JSONValue message, BatchOptions options = {}) const;
    // One parsed message (not a batch): its answer object, or nothing.
    QCoro::Task<std::optional<JSONValue>> handle(JSONValue message) const;

    // The pieces of the wire format.
    static JSONValue success(const JSONValue &id, JSONValue result);
    static JSONValue failure(const JSONValue &id, qint64 code, const QString &message);
    // `text` is a JSON string (a QString converts to one).
    static JSONValue toolResult(JSONValue text, bool isError);
    static JSONValue descriptor(const MCPTool &tool);
    JSONValue initializeResult(const JSONValue &params) const;
    JSONValue toolList() const;
    // The answer to "tools/call" (never throws). The result's text is the
    // handler's value, written as JSON when the answer is encoded.
    QCoro::Task<JSONValue> callTool(JSONValue id, JSONValue params) const;

    enum ErrorCode : qint64 {
        parseError = -32700,
        invalidRequest = -32600,
        methodNotFound = -32601,
        invalidParams = -32602,
        answerTooLarge = -32000,   // "Batch answer too large: request not run" (or "request run, answer left out")
    };

private:
    struct Data;
    explicit MCPServer(std::shared_ptr<const Data> data) : m_data(std::move(data)) {}
    static QCoro::Task<std::optional<QByteArray>> respond(std::shared_ptr<const Data> data, QByteArray message);
    static QCoro::Task<std::optional<JSONValue>> answer(std::shared_ptr<const Data> data, JSONValue message,
                                                        BatchOptions options);
    static QCoro::Task<std::optional<JSONValue>> handle(std::shared_ptr<const Data> data, JSONValue message);
    static QCoro::Task<JSONValue> callTool(std::shared_ptr<const Data> data, JSONValue id, JSONValue params);

    std::shared_ptr<const Data> m_data;
};

} // namespace VemraMCP
