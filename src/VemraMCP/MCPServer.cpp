#include "VemraMCP/MCPServer.h"

#include <QAbstractEventDispatcher>
#include <QTimer>

#include <coroutine>
#include <variant>

namespace VemraMCP {

namespace {

// Suspends until the calling thread's event loop has turned once, so that what
// waits there (a window's painting and timers, the socket's other connections)
// is served; goes on at once on a thread without an event loop. It resumes from
// a zero timer, not a posted event: timers wait for the posted events, so
// resuming from those would hold every timer back until the batch ends.
struct NextTurn {
    bool await_ready() const noexcept { return QAbstractEventDispatcher::instance() == nullptr; }
    void await_suspend(std::coroutine_handle<> handle) const {
        auto *timer = new QTimer;
        timer->setSingleShot(true);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, handle] {
            timer->deleteLater();
            handle.resume();
        });
        timer->start(0);
    }
    void await_resume() const noexcept {}
};

// A message to dispatch: an object with an "id" member and a "method" text.
struct Request {
    JSONValue id;
    QString method;
};

// The request in `message`, or the answer due to a message that is none:
// nothing, or "Invalid request" for an id without a method.
std::variant<Request, std::optional<JSONValue>> requestIn(const JSONValue &message) {
    const JSONValue::Object *members = message.asObject();
    if (!members || members->empty())
        return std::nullopt;
    std::optional<JSONValue> id = message["id"];
    const std::optional<QString> method = message["method"] ? message["method"]->stringValue() : std::nullopt;
    if (!method) {
        if (id)
            return MCPServer::failure(*id, MCPServer::invalidRequest, QStringLiteral("Invalid request"));
        return std::nullopt;
    }
    if (!id)
        return std::nullopt;   // a notification: accepted silently, whatever its method
    return Request{std::move(*id), *method};
}

// The texts of the answerTooLarge error: for a request whose answer did not
// fit, and for the requests after it.
QString leftOutText() { return QStringLiteral("Batch answer too large: request run, answer left out"); }
QString notRunText() { return QStringLiteral("Batch answer too large: request not run"); }

// Runs `work` where `options` say, and resumes here once it is done.
QCoro::Task<void> elsewhere(const MCPServer::BatchOptions &options, std::function<void()> work) {
    if (!options.elsewhere) {
        work();
        co_return;
    }
    // Named, not a temporary of the co_await expression (GCC 12 destroys such
    // temporaries twice).
    QCoro::Task<void> done = options.elsewhere(std::move(work));
    co_await std::move(done);
}

} // namespace

MCPToolError::MCPToolError(QString message) : m_message(std::move(message)), m_what(m_message.toStdString()) {}

struct MCPServer::Data {
    QString name;
    QString version;
    QString instructions;
    std::vector<MCPTool> tools;
};

const QStringList &MCPServer::supportedProtocolVersions() {
    static const QStringList versions{QStringLiteral("2025-06-18"), QStringLiteral("2025-03-26"),
                                      QStringLiteral("2024-11-05")};
    return versions;
}

MCPServer::MCPServer(QString name, QString version, QString instructions, std::vector<MCPTool> tools)
    : m_data(std::make_shared<const Data>(
          Data{std::move(name), std::move(version), std::move(instructions), std::move(tools)})) {}

const QString &MCPServer::name() const { return m_data->name; }
const QString &MCPServer::version() const { return m_data->version; }
const QString &MCPServer::instructions() const { return m_data->instructions; }
const std::vector<MCPTool> &MCPServer::tools() const { return m_data->tools; }

JSONValue MCPServer::success(const JSONValue &id, JSONValue result) {
    return JSONValue::object({{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}});
}

JSONValue MCPServer::failure(const JSONValue &id, qint64 code, const QString &message) {
    return JSONValue::object(
        {{"jsonrpc", "2.0"}, {"id", id}, {"error", JSONValue::object({{"code", code}, {"message", message}})}});
}

JSONValue MCPServer::toolResult(JSONValue text, bool isError) {
    return JSONValue::object({{"content", JSONValue::array({JSONValue::object({{"type", "text"}, {"text", std::move(text)}})})},
                              {"isError", isError}});
}

JSONValue MCPServer::descriptor(const MCPTool &tool) {
    return JSONValue::object({
        {"name", tool.name},
        {"title", tool.title},
        {"description", tool.description},
        {"inputSchema", tool.inputSchema},
        {"annotations", JSONValue::object({{"title", tool.title},
                                           {"readOnlyHint", tool.isReadOnly},
                                           {"destructiveHint", false},
                                           {"openWorldHint", !tool.isReadOnly}})},
    });
}

JSONValue MCPServer::initializeResult(const JSONValue &params) const {
    QString version = supportedProtocolVersions().first();
    if (auto requested = params["protocolVersion"]) {
        if (auto text = requested->stringValue(); text && supportedProtocolVersions().contains(*text))
            version = *text;
    }
    return JSONValue::object({
        {"protocolVersion", version},
        {"capabilities", JSONValue::object({{"tools", JSONValue::object({{"listChanged", false}})}})},
        {"serverInfo", JSONValue::object({{"name", m_data->name}, {"title", "Vemra"}, {"version", m_data->version}})},
        {"instructions", m_data->instructions},
    });
}

JSONValue MCPServer::toolList() const {
    JSONValue::Array descriptors;
    descriptors.reserve(m_data->tools.size());
    for (const MCPTool &tool : m_data->tools)
        descriptors.push_back(descriptor(tool));
    return JSONValue::object({{"tools", JSONValue(std::move(descriptors))}});
}

QCoro::Task<std::optional<QByteArray>> MCPServer::respond(QByteArray message) const {
    return respond(m_data, std::move(message));
}

QCoro::Task<std::optional<JSONValue>> MCPServer::handle(JSONValue message) const {
    return handle(m_data, std::move(message));
}

QCoro::Task<JSONValue> MCPServer::callTool(JSONValue id, JSONValue params) const {
    return callTool(m_data, std::move(id), std::move(params));
}

std::optional<JSONValue> MCPServer::read(QByteArrayView message) {
    JSONValue::ParseRules rules;
    rules.maxValues = maxMessageValues;
    return JSONValue::parse(message, rules);
}

JSONValue MCPServer::parseErrorAnswer() { return failure(JSONValue(), parseError, QStringLiteral("Parse error")); }

QCoro::Task<std::optional<JSONValue>> MCPServer::answer(JSONValue message, BatchOptions options) const {
    return answer(m_data, std::move(message), std::move(options));
}

QCoro::Task<std::optional<QByteArray>> MCPServer::respond(std::shared_ptr<const Data> data, QByteArray message) {
    std::optional<JSONValue> parsed = read(message);
    message = QByteArray();   // the parsed value is all that is needed from here on
    if (!parsed)
        co_return parseErrorAnswer().encoded();
    if (auto answer = co_await MCPServer::answer(data, std::move(*parsed), {}))
        co_return answer->encoded();
    co_return std::nullopt;
}

QCoro::Task<std::optional<JSONValue>> MCPServer::answer(std::shared_ptr<const Data> data, JSONValue message,
                                                       BatchOptions options) {
    const JSONValue::Array *batch = message.asArray();
    if (!batch)
        co_return co_await handle(data, std::move(message));
    if (batch->empty())
        co_return std::nullopt;
    const auto goesOn = [&options] { return !options.goOn || options.goOn(); };

    // The room each element keeps until its turn: the bytes of the answer it
    // gets when it is not run (the longer error for a request), and a comma.
    std::vector<qsizetype> room(batch->size());
    // Named, not temporaries of the co_await expression (GCC 12 destroys such
    // temporaries twice).
    QCoro::Task<void> measuring = elsewhere(options, [&] {
        for (size_t i = 0; i < batch->size(); ++i) {
            auto request = requestIn((*batch)[i]);
            if (const Request *unrun = std::get_if<Request>(&request))
                room[i] = failure(unrun->id, answerTooLarge, leftOutText()).encoded().size() + 1;
            else if (const auto &answer = std::get<std::optional<JSONValue>>(request))
                room[i] = answer->encoded().size() + 1;
        }
    });
    co_await std::move(measuring);
    qsizetype kept = 0;   // the room of the elements after the current one
    for (const qsizetype bytes : room)
        kept += bytes;

    // The elements one after the other, each to its end, the event loop turning
    // between them. Each answer is written as it comes, and kept as written (one
    // piece each, joined where the whole answer is encoded).
    JSONValue::Array answers;
    qsizetype answerBytes = 2;   // "[", "]", and the answers so far with their commas
    bool full = false;           // a request's answer did not fit: no more are run
    for (size_t i = 0; i < batch->size(); ++i) {
        if (i > 0)
            co_await NextTurn();
        if (!goesOn())
            co_return std::nullopt;
        kept -= room[i];
        const JSONValue &element = (*batch)[i];
        auto request = requestIn(element);
        const Request *asked = std::get_if<Request>(&request);
        std::optional<JSONValue> answer;
        if (!asked) {
            answer = std::move(std::get<std::optional<JSONValue>>(request));
        } else if (full) {
            answer = failure(asked->id, answerTooLarge, notRunText());
        } else {
            answer = co_await handle(data, element);
            if (!goesOn())
                co_return std::nullopt;
        }
        if (!answer)
            continue;
        const qsizetype comma = answers.empty() ? 0 : 1;
        QByteArray written;
        QCoro::Task<void> writing = elsewhere(options, [&] {
            written = answer->encoded();
            if (asked && !full && answerBytes + comma + written.size() + kept > maxBatchAnswerBytes) {
                full = true;   // it has run, but its answer does not fit
                written = failure(asked->id, answerTooLarge, leftOutText()).encoded();
            }
        });
        co_await std::move(writing);
        if (answerBytes + comma + written.size() > maxBatchAnswerBytes)
            continue;   // its id alone fills the room
        answerBytes += comma + written.size();
        answers.push_back(JSONValue::written(std::move(written)));
    }
    if (answers.empty())
        co_return std::nullopt;
    co_return JSONValue(std::move(answers));
}

QCoro::Task<std::optional<JSONValue>> MCPServer::handle(std::shared_ptr<const Data> data, JSONValue message) {
    auto request = requestIn(message);
    if (auto *answer = std::get_if<std::optional<JSONValue>>(&request))
        co_return std::move(*answer);
    const JSONValue &id = std::get<Request>(request).id;
    const QString &method = std::get<Request>(request).method;
    const JSONValue params = message["params"].value_or(JSONValue(JSONValue::Object{}));
    const MCPServer server(data);
    if (method == u"initialize")
        co_return success(id, server.initializeResult(params));
    if (method == u"ping")
        co_return success(id, JSONValue(JSONValue::Object{}));
    if (method == u"tools/list")
        co_return success(id, server.toolList());
    if (method == u"tools/call")
        co_return co_await callTool(data, id, params);
    co_return failure(id, methodNotFound, QStringLiteral("Method not found: ") + method);
}

QCoro::Task<JSONValue> MCPServer::callTool(std::shared_ptr<const Data> data, JSONValue id, JSONValue params) {
    const std::optional<QString> name = params["name"] ? params["name"]->stringValue() : std::nullopt;
    if (!name)
        co_return failure(id, invalidParams, QStringLiteral("Missing tool name"));
    const MCPTool *tool = nullptr;
    for (const MCPTool &candidate : data->tools) {
        if (candidate.name == *name) {
            tool = &candidate;
            break;
        }
    }
    if (!tool)
        co_return failure(id, invalidParams, QStringLiteral("Unknown tool: ") + *name);
    JSONValue arguments = params["arguments"].value_or(JSONValue(JSONValue::Object{}));

    JSONValue text;
    bool isError = true;
    try {
        if (!tool->handler)
            throw MCPToolError(QStringLiteral("This tool is not available."));
        // The result is written as JSON only where the answer is encoded, as
        // UTF-8 escaped once; it never becomes a QString (a get_rankings result
        // is some 200 KB).
        text = JSONValue::textOf(co_await tool->handler(std::move(arguments)));
        isError = false;
    } catch (const MCPToolError &error) {
        text = error.message();
    } catch (const std::exception &error) {
        text = QString::fromUtf8(error.what());
    } catch (...) {
        text = QStringLiteral("The tool failed.");
    }
    co_return success(id, toolResult(std::move(text), isError));
}

} // namespace VemraMCP
