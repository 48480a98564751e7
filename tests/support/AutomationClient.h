#pragma once
// The test side of the application's automation channel (see
// src/Vemra/Shell/Automation/AutomationServer.h for the commands). Every wait
// runs the test's own event loop, so fake servers in the test process keep
// answering while the application works.
//
//   TestSupport::AutomationClient app;
//   ASSERT_TRUE(app.connectTo(socketPath, 20000));
//   app.click("trayPanel.refresh");
//   EXPECT_TRUE(app.waitFor("trayPanel.status", "text^=Updated"));
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

namespace TestSupport {

class AutomationClient {
public:
    // Connects, retrying while the application is still starting.
    bool connectTo(const QString &socketPath, int timeoutMs);
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    // Sends one request and waits for its answer ({"ok": false, "error": …} on
    // failure, a lost connection or after `timeoutMs`).
    QJsonObject request(const QStringList &arguments, int timeoutMs = 30'000);

    bool ok(const QStringList &arguments, int timeoutMs = 30'000);
    QString text(const QString &name);
    bool click(const QString &name) { return ok({QStringLiteral("click"), name}); }
    bool waitFor(const QString &name, const QString &condition, int timeoutMs = 15'000);
    bool isVisible(const QString &name);
    bool grab(const QString &name, const QString &file) { return ok({QStringLiteral("grab"), name, file}); }
    QString lastError() const { return m_lastError; }

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
    QString m_lastError;
};

} // namespace TestSupport
