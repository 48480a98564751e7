#pragma once
// The automation channel: how whole-application tests (and the cold-start
// benchmark) drive the real executable through its widgets. Compiled only
// when the build sets VEMRA_AUTOMATION (scripts/test.sh and scripts/bench.sh
// do; scripts/run.sh and shipped builds never), and started only when the
// environment names a socket:
//
//   VEMRA_AUTOMATION_SOCKET=/path/to/automation.sock   (local socket, owner only)
//
// Protocol: one request per line, a JSON array of strings (the command and
// its arguments); one answer per line, a JSON object with "ok" (true, or false
// and "error"). Requests are answered in order. Widgets and actions are named
// by object name; a path "a/b" names b below a, and "name[2]" the third
// visible match in creation order. Visible matches win over hidden ones.
//
//   ["ping"]                          → {}
//   ["windows"]                       → {"windows": [{name, class, title, visible, active}]}
//   ["find", name]                    → {"found", "visible", "enabled", "class", "text"}
//   ["text", name]                    → {"text"}: label, button, field or window title, action text
//   ["tree", name]                    → {"tree"}: {name, class, visible, enabled, text, accessibleName, children}
//   ["property", name, property]      → {"value"}: a Qt property as text
//   ["click", name]                   → a left click (press and release) at the widget's centre, or
//                                       on the action where a visible menu or menu bar shows it;
//                                       the answer comes first, the click follows from the event loop
//   ["trigger", name]                 → triggers the action of that name wherever it lives (a window's
//                                       menu, shortcut or toolbar, the tray menu), shown or not, as
//                                       choosing it does; fails when it is disabled; the answer comes
//                                       first, the action follows from the event loop
//   ["set-text", name, text]          → focuses the field, selects all and types `text`
//   ["key", name, sequence]           → a key sequence ("Ctrl+Q", "Return") to the widget's window
//   ["activate", name]                → raises the widget's window and asks for the keyboard focus,
//                                       as a click on it under a window manager would (wait for
//                                       "active" before sending it a shortcut)
//   ["close", name]                   → closes the window as its close button would
//   ["wait-for", name, condition, ms] → answers when the condition holds, or {"ok": false,
//                                       "error": "timeout"} after ms; conditions: "visible",
//                                       "hidden" (hidden or gone), "gone", "enabled", "disabled",
//                                       "text=<text>", "text^=<prefix>", "text*=<part>",
//                                       "active" (its window is the active window), "open" (ready
//                                       for a click: a window or popup that is shown, exposed and
//                                       painted since it was shown, and is the open popup when it is
//                                       one; an action shown in such a menu), "settled" (shown,
//                                       and no motion of the application is running)
//   ["grab", name, file]              → saves the widget as a PNG file
//   ["geometry", name]                → {"window": the window's inner rectangle on the screen,
//                                        "screen": its screen's available rectangle,
//                                        "widgets": [{name, class, text, x, y, width, height}]
//                                        for the widget and each visible widget below it, in
//                                        the window's coordinates}; rectangles are
//                                       {x, y, width, height}, taken once pending layouts ran
//   ["first-paint"]                   → answers once the window "main" has been painted:
//                                       {"monotonicNs": CLOCK_MONOTONIC at that paint,
//                                        "cpuNs": the process's CPU time until then,
//                                        "rssKiB": resident memory then}
//
// Clicks and keys go through Qt's window-system entry (QTest on the widget's
// window), so popups, grabs, shortcuts and focus behave as for a user.
#ifdef VEMRA_AUTOMATION

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

#include <memory>
#include <vector>

class QLocalServer;
class QLocalSocket;
class QTimer;

namespace Vemra {

class AutomationServer : public QObject {
    Q_OBJECT
public:
    static constexpr const char *socketVariable = "VEMRA_AUTOMATION_SOCKET";

    // Listens on the socket named by VEMRA_AUTOMATION_SOCKET; nothing when unset.
    static std::unique_ptr<AutomationServer> startFromEnvironment();

    explicit AutomationServer(QString socketPath, QObject *parent = nullptr);
    ~AutomationServer() override;
    bool listen();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    struct Wait {
        QPointer<QLocalSocket> socket;
        QString name;
        QString condition;
        qint64 deadlineMs;
        bool firstPaint = false;
    };

    void onConnection();
    void onReadyRead(QLocalSocket *socket);
    void handle(QLocalSocket *socket, const QStringList &request);
    void checkWaits();
    bool conditionHolds(const QString &name, const QString &condition) const;
    bool isOpen(QWidget *widget) const;
    static void reply(QLocalSocket *socket, QJsonObject answer);
    static void fail(QLocalSocket *socket, const QString &error);

    QString m_socketPath;
    QLocalServer *m_server = nullptr;
    QTimer *m_waitTimer = nullptr;
    std::vector<Wait> m_waits;
    // Windows painted since they were last shown (for the "open" condition).
    QSet<QObject *> m_paintedWindows;
    bool m_painted = false;
    qint64 m_paintMonotonicNs = 0;
    qint64 m_paintRssKiB = 0;
    qint64 m_paintCpuNs = 0;
};

} // namespace Vemra

#endif // VEMRA_AUTOMATION
