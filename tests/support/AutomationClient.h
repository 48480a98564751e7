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
//
// Open panels, menus and sheets with trigger() (the action itself): a popup
// needs no focus and no timing then. Where the menu is the point, wait for
// "open" before the click and retry the whole open-and-click.
#include <QJsonObject>
#include <QLocalSocket>
#include <QString>
#include <QStringList>

namespace TestSupport {

class AutomationClient {
public:
    // Connects, retrying while the application is still starting; drops an
    // earlier connection first.
    bool connectTo(const QString &socketPath, int timeoutMs);
    bool isConnected() const { return m_socket.state() == QLocalSocket::ConnectedState; }

    // Sends one request and waits for its answer ({"ok": false, "error": …} on
    // failure, a lost connection or after `timeoutMs`). The limits are
    // generous: a busy machine runs the sanitised application slowly, and a
    // wait ends as soon as its answer comes.
    QJsonObject request(const QStringList &arguments, int timeoutMs = 60'000);

    bool ok(const QStringList &arguments, int timeoutMs = 60'000);
    QString text(const QString &name);
    bool click(const QString &name) { return ok({QStringLiteral("click"), name}); }
    bool trigger(const QString &action) { return ok({QStringLiteral("trigger"), action}); }
    bool waitFor(const QString &name, const QString &condition, int timeoutMs = 60'000);
    // Whether the condition holds now.
    bool holds(const QString &name, const QString &condition) { return waitFor(name, condition, 0); }
    bool isVisible(const QString &name);
    bool grab(const QString &name, const QString &file) { return ok({QStringLiteral("grab"), name, file}); }
    QString lastError() const { return m_lastError; }

private:
    QLocalSocket m_socket;
    QByteArray m_buffer;
    QString m_lastError;
};

} // namespace TestSupport
