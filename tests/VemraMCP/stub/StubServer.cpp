// A test-only MCP server process: the real socket server and dispatcher with one
// stub tool, for driving the real `vemra --mcp` from another process.
//
//   vemra_mcp_stub_server <socket path>
//
// Prints "ready" on a line once it listens; ends when its standard input ends.
#include "VemraMCP/MCPSocketServer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cstdio>
#include <unistd.h>

using namespace VemraMCP;

int main(int argc, char **argv) {
    QCoreApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s <socket path>\n", argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    // Creates the socket's parent folder, so a path inside a folder that does not yet exist still
    // works.
    QDir().mkpath(QFileInfo(path).absolutePath());

    // The echo tool's schema requires a string `text`. The handler throws MCPToolError when `text`
    // is absent or stringValue gives nothing, and otherwise answers with the text and its size.
    MCPTool echo{
        QStringLiteral("echo"),
        QStringLiteral("Echo"),
        QStringLiteral("Gives back the text it is sent, with its length."),
        JSONValue::object({{"type", "object"},
                           {"properties", JSONValue::object({{"text", JSONValue::object({{"type", "string"},
                                                                                          {"description", "Any text."}})}})},
                           {"required", JSONValue::array({"text"})}}),
        true,
        [](JSONValue arguments) -> QCoro::Task<JSONValue> {
            const auto text = arguments["text"] ? arguments["text"]->stringValue() : std::nullopt;
            if (!text)
                throw MCPToolError(QStringLiteral("Pass the text as text."));
            co_return JSONValue::object({{"text", *text}, {"length", text->size()}});
        }};
    MCPServer server(QStringLiteral("vemra"), QStringLiteral("0-stub"), QStringLiteral("Stub server for tests."), {echo});
    MCPSocketServer socket(path, server);
    try {
        // A start failure exits with status 1 before "ready" is printed, so a parent waiting for
        // that line sees the failure instead.
        socket.start();
    } catch (const MCPSocketServer::StartError &error) {
        std::fprintf(stderr, "cannot serve %s: %s\n", argv[1], error.what());
        return 1;
    }
    std::printf("ready\n");
    // stdout is usually a pipe here and so block-buffered; without the flush the parent could wait
    // for "ready" forever.
    std::fflush(stdout);

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[256];
        // End of input (read returns 0) or a read error quits the event loop. Disabling the
        // notifier stops it firing again on the closed descriptor. Bytes that are read are
        // discarded.
        if (::read(STDIN_FILENO, chunk, sizeof chunk) <= 0) {
            input.setEnabled(false);
            QCoreApplication::quit();
        }
    });
    const int status = QCoreApplication::exec();
    // The socket server is stopped only after the event loop has returned.
    socket.stop();
    return status;
}
