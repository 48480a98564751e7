/*
 * Runs the assistant dispatcher on a local socket and reports the outcome through a status and a
 * serving flag. The constructor builds the MCP dispatcher only when tools are given. start() then
 * creates the socket's folder and a socket server around that dispatcher, and stop() tears the
 * socket server down. The status and the socket server change only through setStatus and
 * setSocketServer, which emit their signals only on a real change.
 */
#include "Vemra/Assistant/AssistantServer.h"

#include "Platform/Log.h"
#include "VemraMCP/AssistantSetup.h"
#include "VemraMCP/MCPBridge.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace Vemra {

using VemraMCP::MCPServer;
using VemraMCP::MCPSocketServer;

// Delegates with the bridge's socket path, so the "--mcp" bridge and this server meet on the same
// socket.
AssistantServer::AssistantServer(std::optional<AssistantTools> tools, QObject *parent)
    : AssistantServer(std::move(tools), socketPath(), parent) {}

AssistantServer::AssistantServer(std::optional<AssistantTools> tools, QString socketPath, QObject *parent)
    : QObject(parent), m_path(std::move(socketPath)) {
    // The dispatcher is named "vemra" and carries the version, the instructions and the tool
    // catalogue; without tools there is no dispatcher, which turns start() into a no-op.
    if (tools)
        m_server.emplace(QStringLiteral("vemra"), appVersion(), instructions(), tools->tools());
    else
        m_status = Status::unavailable;
}

// The socket server closes its descriptors; the socket file stays for the next
// start to replace.
AssistantServer::~AssistantServer() = default;

QString AssistantServer::socketPath() { return VemraMCP::MCPBridge::socketPath(); }

QString AssistantServer::appVersion() {
    const QString version = QCoreApplication::applicationVersion();
    return version.isEmpty() ? QStringLiteral("0") : version;
}

QString AssistantServer::executablePath() { return VemraMCP::AssistantSetup::currentExecutablePath(); }

QString AssistantServer::instructions() {
    return QStringLiteral(
        "Vemra tracks where the user's own iOS apps rank in App Store search, per keyword and per market, on this "
        "computer. Start with list_apps; every other tool takes its app_id (the number in the App Store URL) and may "
        "omit it when only one app is tracked. Markets are two-letter storefront codes such as \"us\" or \"de\". "
        "Positions are 1-based; null means the app is not in the first 250 results, or the keyword was never "
        "checked. change_1d and change_7d are positive when the app moved up. Popularity and difficulty run from 0 "
        "to 100; higher popularity means more searches, higher difficulty means stronger competition. Tools that ask "
        "the App Store (refresh_rankings, track_keywords, check_keywords, discover_keywords) take seconds to a "
        "minute; long work continues in Vemra and can be read back later.");
}

void AssistantServer::start() {
    // Nothing to do without a dispatcher (unavailable) or while a socket server is already held,
    // so a second start() keeps the current one.
    if (!m_server || m_socketServer)
        return;
    QString failure;
    const QString folder = QFileInfo(m_path).absolutePath();
    if (!QDir().mkpath(folder)) {
        failure = QStringLiteral("the folder %1 could not be created").arg(folder);
    } else {
        auto socketServer = std::make_unique<MCPSocketServer>(m_path, *m_server);
        try {
            // The socket server is kept only once its start succeeded; when start throws, the
            // local unique_ptr drops it.
            socketServer->start();
            setSocketServer(std::move(socketServer));
            setStatus(Status::running);
            return;
        } catch (const MCPSocketServer::StartError &error) {
            // Another process answering on the socket is not treated as a failure: the status
            // becomes servedElsewhere and nothing is logged.
            if (error.kind() == MCPSocketServer::StartError::Kind::alreadyServing) {
                setStatus(Status::servedElsewhere);
                return;
            }
            failure = error.description();
        }
    }
    qCCritical(Platform::Log::assistants()).noquote() << QStringLiteral("Assistant socket failed: %1").arg(failure);
    setStatus(Status::failed);
}

void AssistantServer::stop() {
    if (m_socketServer)
        m_socketServer->stop();
    // Clearing the slot emits isServingChanged only when a server was held.
    setSocketServer(nullptr);
    // An unavailable server keeps that status, since it has no dispatcher that could ever run.
    if (m_status != Status::unavailable)
        setStatus(Status::off);
}

void AssistantServer::setStatus(Status status) {
    if (m_status == status)
        return;
    m_status = status;
    emit statusChanged(status);
}

void AssistantServer::setSocketServer(std::unique_ptr<MCPSocketServer> socketServer) {
    // Clearing an already empty slot emits nothing; storing a server always emits.
    if (!socketServer && !m_socketServer)
        return;
    m_socketServer = std::move(socketServer);
    emit isServingChanged();
}

} // namespace Vemra
