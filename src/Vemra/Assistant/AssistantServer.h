#pragma once
// The application's owner of assistant access: one MCP dispatcher with the nine
// tools, served on the socket "<data home>/com.velquarisoft.Vemra/mcp.sock"
// while access is on, and an observable status for the Assistants settings tab.
//
//   AssistantServer assistants(tools);        // std::nullopt on a temporary store
//   if (defaults.boolValue(VemraMCP::AssistantSettingsKeys::enabled)) assistants.start();
//   connect(&assistants, &AssistantServer::statusChanged, …);
//
// The settings tab turns access on and off by storing "assistants.enabled" and
// then calling start() or stop(). Neither ever throws; the outcome is `status`:
//   off              not started, or stopped
//   running          this process listens on the socket
//   servedElsewhere  another process already answers on the socket (nothing logged)
//   failed           the last start failed (logged: "Assistant socket failed: …")
//   unavailable      built without tools (the store runs in memory); start and
//                    stop change nothing
// The status does not follow later socket errors; only stop() ends `running`.
// At quit the socket is not stopped: the file stays and the next start replaces
// it once nobody answers on it. Main thread only.
//
// The "--mcp" mode of the executable is VemraMCP::bridgeMain (MCPBridge.h); it
// reaches this server through the same socket path.
#include "Vemra/Assistant/AssistantTools.h"

#include "VemraMCP/MCPServer.h"
#include "VemraMCP/MCPSocketServer.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

namespace Vemra {

class AssistantServer : public QObject {
    Q_OBJECT
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(bool isServing READ isServing NOTIFY isServingChanged)
public:
    enum class Status { off, running, servedElsewhere, failed, unavailable };
    Q_ENUM(Status)

    // With tools: `off`, the dispatcher built. Without: `unavailable`.
    explicit AssistantServer(std::optional<AssistantTools> tools, QObject *parent = nullptr);
    // The same on another socket path (tests).
    AssistantServer(std::optional<AssistantTools> tools, QString socketPath, QObject *parent = nullptr);
    ~AssistantServer() override;

    void start();
    void stop();

    Status status() const { return m_status; }
    // Whether this process has a socket server (status running).
    bool isServing() const { return bool(m_socketServer); }
    VemraMCP::MCPSocketServer *socketServer() const { return m_socketServer.get(); }
    const std::optional<VemraMCP::MCPServer> &server() const { return m_server; }
    const QString &path() const { return m_path; }

    // <data home>/com.velquarisoft.Vemra/mcp.sock
    static QString socketPath();
    // The application's version, "0" when it has none.
    static QString appVersion();
    // What assistants start: $APPIMAGE when set, else this executable (empty when unknown).
    static QString executablePath();
    // The text the dispatcher hands every assistant at "initialize".
    static QString instructions();

signals:
    void statusChanged(Vemra::AssistantServer::Status status);
    void isServingChanged();

private:
    void setStatus(Status status);
    void setSocketServer(std::unique_ptr<VemraMCP::MCPSocketServer> socketServer);

    Status m_status = Status::off;
    std::optional<VemraMCP::MCPServer> m_server;
    std::unique_ptr<VemraMCP::MCPSocketServer> m_socketServer;
    QString m_path;
};

} // namespace Vemra
