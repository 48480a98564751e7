#include "VemraMCP/MCPServer.h"

namespace VemraMCP {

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

QCoro::Task<std::optional<JSONValue>> MCPServer::answer(JSONValue message) const {
    return answer(m_data, std::move(message));
}

QCoro::Task<std::optional<QByteArray>> MCPServer::respond(std::shared_ptr<const Data> data, QByteArray message) {
    std::optional<JSONValue> parsed = read(message);
    message = QByteArray();   // the parsed value is all that is needed from here on
    if (!parsed)
        co_return parseErrorAnswer().encoded();
    if (auto answer = co_await MCPServer::answer(data, std::move(*parsed)))
        co_return answer->encoded();
    co_return std::nullopt;
}

QCoro::Task<std::optional<JSONValue>> MCPServer::answer(std::shared_ptr<const Data> data, JSONValue message) {
    if (const JSONValue::Array *batch = message.asArray()) {
        JSONValue::Array answers;
        for (const JSONValue &element : *batch) {   // one after the other, each to its end
            if (auto answer = co_await handle(data, element))
                answers.push_back(std::move(*answer));
        }
        if (answers.empty())
            co_return std::nullopt;
        co_return JSONValue(std::move(answers));
    }
    co_return co_await handle(data, std::move(message));
}

QCoro::Task<std::optional<JSONValue>> MCPServer::handle(std::shared_ptr<const Data> data, JSONValue message) {
    const JSONValue::Object *members = message.asObject();
    if (!members || members->empty())
        co_return std::nullopt;
    const std::optional<JSONValue> id = message["id"];
    const std::optional<QString> method = message["method"] ? message["method"]->stringValue() : std::nullopt;
    if (!method) {
        if (id)
            co_return failure(*id, invalidRequest, QStringLiteral("Invalid request"));
        co_return std::nullopt;
    }
    if (!id)
        co_return std::nullopt;   // a notification: accepted silently, whatever its method
    const JSONValue params = message["params"].value_or(JSONValue(JSONValue::Object{}));
    const MCPServer server(data);
    if (*method == u"initialize")
        co_return success(*id, server.initializeResult(params));
    if (*method == u"ping")
        co_return success(*id, JSONValue(JSONValue::Object{}));
    if (*method == u"tools/list")
        co_return success(*id, server.toolList());
    if (*method == u"tools/call")
        co_return co_await callTool(data, *id, params);
    co_return failure(*id, methodNotFound, QStringLiteral("Method not found: ") + *method);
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
