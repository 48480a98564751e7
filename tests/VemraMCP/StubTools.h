/*
 * Builds the stub tool list from fixed coroutine handlers that either return a value or throw. The
 * schema, clock and log are captured per call, so each call to stubTools gives independent tools
 * that still share any given clock and log. stubServer wraps that list in an MCPServer with fixed
 * name, version and instructions.
 */
#pragma once
// Tools for the dispatcher and socket tests: each shows one way a handler can
// end. "slow" waits on a virtual clock so that tests decide when it finishes.
#include "Platform/Clock.h"
#include "VemraMCP/MCPServer.h"

#include <limits>
#include <memory>
#include <stdexcept>
#include <vector>

namespace VemraMCPTest {

using VemraMCP::JSONValue;
using VemraMCP::MCPServer;
using VemraMCP::MCPTool;
using VemraMCP::MCPToolError;

// The instructions text stubServer hands to MCPServer.
inline const QString stubInstructions = QStringLiteral("Use the tools.");

// `log` (when given) records "start <name>" and "end <name>" of slow calls.
inline std::vector<MCPTool> stubTools(Platform::VirtualClock *clock = nullptr,
                                      std::shared_ptr<QStringList> log = nullptr) {
    // One schema for every tool: any object, with no declared properties.
    const JSONValue schema = JSONValue::object({{"type", "object"}, {"properties", JSONValue::object({})}});
    std::vector<MCPTool> tools;
    tools.push_back({"echo", "Echo", "Gives its arguments back.", schema, true,
                     [](JSONValue arguments) -> QCoro::Task<JSONValue> {
                         co_return JSONValue::object({{"arguments", arguments}, {"url", "https://x/y"}});
                     }});
    tools.push_back({"act", "Act", "Pretends to act.", schema, false,
                     [](JSONValue) -> QCoro::Task<JSONValue> { co_return JSONValue::object({{"done", true}}); }});
    // The handler throws MCPToolError; the unreachable co_return only makes the lambda a
    // coroutine.
    tools.push_back({"refuse", "Refuse", "Fails for the assistant.", schema, true,
                     [](JSONValue) -> QCoro::Task<JSONValue> {
                         throw MCPToolError(QStringLiteral("No app is tracked yet."));
                         co_return JSONValue();
                     }});
    // Throws an exception that is not an MCPToolError, unlike "refuse".
    tools.push_back({"crash", "Crash", "Fails otherwise.", schema, true,
                     [](JSONValue) -> QCoro::Task<JSONValue> {
                         throw std::runtime_error("The store could not be read.");
                         co_return JSONValue();
                     }});
    tools.push_back({"nan", "Not a number", "Gives a non-finite score.", schema, true,
                     [](JSONValue) -> QCoro::Task<JSONValue> {
                         // NaN cannot be written as a JSON number, so this answer carries a
                         // non-finite value.
                         co_return JSONValue::object({{"score", std::numeric_limits<double>::quiet_NaN()}});
                     }});
    tools.push_back({"big", "Big", "Gives a large text.", schema, true,
                     [](JSONValue arguments) -> QCoro::Task<JSONValue> {
                         // A missing or non-integer "bytes" gives 0 and so an empty text;
                         // {"bytes":1048576} gives 1048576 'x' characters, before any JSON
                         // quoting.
                         const qint64 bytes = arguments["bytes"] ? arguments["bytes"]->intValue().value_or(0) : 0;
                         co_return JSONValue(QString(qsizetype(bytes), u'x'));
                     }});
    // Without a clock there is no "slow" tool at all.
    if (clock) {
        tools.push_back({"slow", "Slow", "Takes `seconds` of virtual time.", schema, true,
                         [clock, log](JSONValue arguments) -> QCoro::Task<JSONValue> {
                             const QString name = arguments["name"] ? arguments["name"]->stringValue().value_or(QString()) : QString();
                             if (log)
                                 log->append(QStringLiteral("start ") + name);
                             // An absent or non-integer "seconds" waits 1 second; the coroutine
                             // resumes only once the virtual clock has been advanced that far,
                             // e.g. advance(1) then advance(9) for 10.
                             const auto seconds = arguments["seconds"] ? arguments["seconds"]->intValue() : std::nullopt;
                             co_await clock->sleep(double(seconds.value_or(1)));
                             if (log)
                                 log->append(QStringLiteral("end ") + name);
                             // The answer echoes "name", or an empty string when it was not given.
                             co_return JSONValue::object({{"name", name}});
                         }});
    }
    return tools;
}

inline MCPServer stubServer(Platform::VirtualClock *clock = nullptr, std::shared_ptr<QStringList> log = nullptr) {
    return MCPServer(QStringLiteral("vemra"), QStringLiteral("1.2"), stubInstructions, stubTools(clock, std::move(log)));
}

} // namespace VemraMCPTest
