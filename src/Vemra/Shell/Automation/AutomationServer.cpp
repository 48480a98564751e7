/*
 * Answers a line-based JSON protocol on a local socket so that tests can find, read, click, type
 * into and wait on the application's widgets and actions. Each request is one line holding a JSON
 * array of strings with the command first, and each answer is one compact JSON object with an ok
 * field. Targets are slash-separated paths of object names, each optionally suffixed [n], resolved
 * against the live widget tree with visible matches counted first. Waits are queued per socket and
 * checked every 20 ms and after the first paint; a socket's later requests stay unread until its
 * wait is answered. An application-wide event filter records which windows have painted since they
 * were last shown or hidden.
 */
#include "Vemra/Shell/Automation/AutomationServer.h"

#include "Vemra/Views/Look/Motion.h"

#ifdef VEMRA_AUTOMATION

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTest>
#include <QTextEdit>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <ctime>

namespace Vemra {

namespace {

// CLOCK_MONOTONIC in nanoseconds: 2 s and 500 ns give 2'000'000'500. Changes to the wall clock do
// not move this count.
qint64 monotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

// CPU time used by all threads of the process, in nanoseconds, computed with the same arithmetic
// as monotonicNs.
qint64 processCpuNs() {
    timespec used{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &used);
    return qint64(used.tv_sec) * 1'000'000'000 + used.tv_nsec;
}

// Resident set size in KiB from the VmRSS line, or -1 when the file cannot be opened or has no
// such line. For "VmRSS:    12345 kB", the text after the six-character label trims to "12345 kB",
// and its first word gives 12345.
qint64 residentKiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return -1;
}

// Wall-clock milliseconds, used only for wait deadlines.
qint64 nowMs() { return QDateTime::currentMSecsSinceEpoch(); }

// Widgets in a stable order: each top-level window in turn (ordered by
// object name, then title), then its children depth first in creation order.
void collect(QWidget *widget, QList<QWidget *> &out) {
    // The widget comes before its children. Child widgets that are windows themselves, such as
    // parented dialogs, are left out; topLevels lists them on their own.
    out << widget;
    for (QObject *child : widget->children())
        if (auto *childWidget = qobject_cast<QWidget *>(child); childWidget && !childWidget->isWindow())
            collect(childWidget, out);
}

QList<QWidget *> topLevels() {
    QList<QWidget *> windows = QApplication::topLevelWidgets();
    // stable_sort keeps QApplication's order for windows whose name and title both tie.
    std::stable_sort(windows.begin(), windows.end(), [](QWidget *a, QWidget *b) {
        if (a->objectName() != b->objectName())
            return a->objectName() < b->objectName();
        return a->windowTitle() < b->windowTitle();
    });
    return windows;
}

// With a root, returns its whole subtree without the root itself; with null, returns every
// top-level window and its subtree. Either way a path segment matches at any depth below its
// scope, not only among direct children.
QList<QWidget *> descendants(QWidget *root) {
    QList<QWidget *> out;
    if (root) {
        for (QObject *child : root->children())
            if (auto *w = qobject_cast<QWidget *>(child))
                collect(w, out);
    } else {
        for (QWidget *window : topLevels())
            collect(window, out);
    }
    return out;
}

// One path segment: the object name, and which match is meant. The index is 0 when the segment has
// no [n].
struct Segment {
    QString name;
    int index = 0;
};

// Only a trailing [n] holding a number, with a non-empty name before it, is split off. "list[2]"
// gives list and 2, while "[2]" and "list[x]" stay whole names with index 0.
Segment parseSegment(const QString &text) {
    Segment segment{text, 0};
    if (text.endsWith(QLatin1Char(']'))) {
        const qsizetype open = text.lastIndexOf(QLatin1Char('['));
        bool ok = false;
        const int index = text.mid(open + 1, text.size() - open - 2).toInt(&ok);
        if (open > 0 && ok) {
            segment.name = text.left(open);
            segment.index = index;
        }
    }
    return segment;
}

// Visible matches are moved to the front in their original order, so [n] counts visible matches
// first and then hidden ones; an index out of range yields null. The list is taken by value, so
// the caller's list keeps its order.
template <class T>
T *pick(QList<T *> matches, int index, bool (*visible)(T *)) {
    std::stable_partition(matches.begin(), matches.end(), visible);
    return index >= 0 && index < matches.size() ? matches.at(index) : nullptr;
}

bool widgetVisible(QWidget *widget) { return widget->isVisible(); }

// An action counts as shown when any widget it is associated with is visible, whether that widget
// is a menu, a toolbar or a window.
bool actionShown(QAction *action) {
    for (QObject *object : action->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(object); widget && widget->isVisible())
            return true;
    return false;
}

// The result of resolving a path: a widget or an action, never both. It converts to false when
// nothing was found.
struct Target {
    QWidget *widget = nullptr;
    QAction *action = nullptr;
    explicit operator bool() const { return widget || action; }
};

// Walks the path one segment at a time, searching each segment among all descendants of the
// previous match, or the whole application for the first segment. For example, "main/list[1]" is
// the second visible widget named list anywhere below the widget named main. A segment that
// matches no widget may still name an action, but only as the last segment.
Target resolve(const QString &path) {
    const QStringList parts = path.split(QLatin1Char('/'));
    QWidget *scope = nullptr;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        const Segment segment = parseSegment(parts.at(i));
        const QList<QWidget *> candidates = descendants(scope);
        QList<QWidget *> matches;
        for (QWidget *widget : candidates)
            if (widget->objectName() == segment.name)
                matches << widget;
        // A widget match wins over an action of the same name.
        if (QWidget *match = pick(matches, segment.index, &widgetVisible)) {
            scope = match;
            continue;
        }
        // A missing widget before the last segment ends the search with nothing.
        if (i + 1 != parts.size())
            return {};
        // Actions: those shown by (or added to) the widgets in scope.
        QList<QAction *> actions;
        // An action counts if a widget carries it or if it is a direct QAction child of the
        // widget. Each action is listed once, even when several widgets in scope hold it.
        for (QWidget *widget : candidates) {
            for (QAction *action : widget->actions())
                if (action->objectName() == segment.name && !actions.contains(action))
                    actions << action;
            for (QAction *action : widget->findChildren<QAction *>(segment.name, Qt::FindDirectChildrenOnly))
                if (!actions.contains(action))
                    actions << action;
        }
        // Actions shown by a visible widget come first, so [n] again prefers visible ones.
        if (QAction *action = pick(actions, segment.index, &actionShown))
            return Target{nullptr, action};
        return {};
    }
    return Target{scope, nullptr};
}

// The text a test reads: the caption or content of the common widget kinds, the title of a menu or
// window, or else the accessible name. A QMenu is itself a window, so its title is checked before
// the window-title fallback.
QString widgetText(const QWidget *widget) {
    if (auto *label = qobject_cast<const QLabel *>(widget))
        return label->text();
    if (auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text();
    if (auto *edit = qobject_cast<const QPlainTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *edit = qobject_cast<const QTextEdit *>(widget))
        return edit->toPlainText();
    if (auto *combo = qobject_cast<const QComboBox *>(widget))
        return combo->currentText();
    if (auto *menu = qobject_cast<const QMenu *>(widget))
        return menu->title();
    if (widget->isWindow())
        return widget->windowTitle();
    return widget->accessibleName();
}

// Describes one widget as JSON. With recursive set, its child widgets that are not windows nest
// under children in creation order.
QJsonObject describe(QWidget *widget, bool recursive) {
    QJsonObject node{
        {"name", widget->objectName()},
        {"class", QString::fromLatin1(widget->metaObject()->className())},
        {"visible", widget->isVisible()},
        {"enabled", widget->isEnabled()},
        {"text", widgetText(widget)},
        {"accessibleName", widget->accessibleName()},
    };
    if (recursive) {
        QJsonArray children;
        for (QObject *child : widget->children())
            if (auto *w = qobject_cast<QWidget *>(child); w && !w->isWindow())
                children.append(describe(w, true));
        node.insert("children", children);
    }
    return node;
}

// Where a visible menu or menu bar shows the action: the widget and the point in it.
std::optional<std::pair<QWidget *, QPoint>> actionLocation(QAction *action) {
    // Only a visible menu or menu bar that reports a valid geometry for the action counts; a
    // toolbar or a closed menu yields nothing.
    for (QObject *object : action->associatedObjects()) {
        if (auto *menu = qobject_cast<QMenu *>(object); menu && menu->isVisible()) {
            const QRect box = menu->actionGeometry(action);
            if (box.isValid())
                return std::make_pair(static_cast<QWidget *>(menu), box.center());
        }
        if (auto *bar = qobject_cast<QMenuBar *>(object); bar && bar->isVisible()) {
            const QRect box = bar->actionGeometry(action);
            if (box.isValid())
                return std::make_pair(static_cast<QWidget *>(bar), box.center());
        }
    }
    return std::nullopt;
}

// An action of that name anywhere in the application, for "trigger": the one
// `resolve` finds, else any action below a top-level window or the application.
QAction *findAction(const QString &path) {
    const Target target = resolve(path);
    if (target.action)
        return target.action;
    // A path that resolves to a widget names no action, so no wider search is made.
    if (target.widget)
        return nullptr;
    // The wider search uses the last segment's text as the object name. It looks recursively below
    // each window in sorted order, then below the application object.
    const QString name = path.section(QLatin1Char('/'), -1);
    for (QWidget *window : topLevels())
        if (auto *action = window->findChild<QAction *>(name))
            return action;
    return qApp->findChild<QAction *>(name);
}

// A text set a moment ago resizes its label only once the pending layouts
// have run: pictures and geometry show the window as it will be drawn.
void runPendingLayouts() {
    // Layout requests posted while one pass runs, for example by a child for its parent, are
    // delivered by a later pass, for up to three rounds.
    for (int pass = 0; pass < 3; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
}

// x, y, width and height as a JSON object, the shape every geometry reply uses.
QJsonObject rectangle(const QRect &rect) {
    return {{"x", rect.x()}, {"y", rect.y()}, {"width", rect.width()}, {"height", rect.height()}};
}

// A left click at point, given in the widget's coordinates. The click is sent to the native window
// in that window's coordinates; a window without a native window gets nothing.
void clickAt(QWidget *widget, QPoint point) {
    QWidget *window = widget->window();
    QWindow *handle = window->windowHandle();
    if (!handle)
        return;
    QTest::mouseClick(handle, Qt::LeftButton, Qt::NoModifier, widget->mapTo(window, point));
}

} // namespace

// Reads the socket path from the environment variable; when it is unset or empty there is no
// server. A failed listen is logged and the server is still returned, so its event filter keeps
// recording paints.
std::unique_ptr<AutomationServer> AutomationServer::startFromEnvironment() {
    const QString path = qEnvironmentVariable(socketVariable);
    if (path.isEmpty())
        return nullptr;
    auto server = std::make_unique<AutomationServer>(path);
    if (!server->listen())
        qCritical("Automation channel could not listen on %s", qPrintable(path));
    return server;
}

// The filter is installed at construction, before the first window is shown, so the first paint is
// not missed. The 20 ms timer stays stopped until a wait is queued.
AutomationServer::AutomationServer(QString socketPath, QObject *parent)
    : QObject(parent), m_socketPath(std::move(socketPath)) {
    qApp->installEventFilter(this);
    m_waitTimer = new QTimer(this);
    m_waitTimer->setInterval(20);
    connect(m_waitTimer, &QTimer::timeout, this, &AutomationServer::checkWaits);
}

// The filter is removed only while the application object still exists.
AutomationServer::~AutomationServer() {
    if (qApp)
        qApp->removeEventFilter(this);
}

// Any socket file left at the path is removed first, because listen fails on an existing one.
// UserAccessOption limits the socket to the user running the application.
bool AutomationServer::listen() {
    QLocalServer::removeServer(m_socketPath);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_server, &QLocalServer::newConnection, this, &AutomationServer::onConnection);
    return m_server->listen(m_socketPath);
}

bool AutomationServer::eventFilter(QObject *watched, QEvent *event) {
    if (watched->isWidgetType()) {
        auto *widget = static_cast<QWidget *>(watched);
        // A paint of any widget marks its window as painted. Showing or hiding the window clears
        // the mark, so isOpen waits for a fresh paint after each show.
        if (event->type() == QEvent::Paint)
            m_paintedWindows.insert(widget->window());
        else if ((event->type() == QEvent::Show || event->type() == QEvent::Hide) && widget->isWindow())
            m_paintedWindows.remove(widget);
    }
    // Recorded once, at the first paint event of a widget named main. Waits are checked on the
    // next event-loop turn rather than inside the paint event.
    if (!m_painted && event->type() == QEvent::Paint && watched->objectName() == QLatin1String("main") &&
        watched->isWidgetType()) {
        m_painted = true;
        m_paintMonotonicNs = monotonicNs();
        m_paintRssKiB = residentKiB();
        m_paintCpuNs = processCpuNs();
        QTimer::singleShot(0, this, &AutomationServer::checkWaits);
    }
    return QObject::eventFilter(watched, event);
}

void AutomationServer::onConnection() {
    // Accepts every pending connection. A socket deletes itself after it disconnects, and
    // checkWaits then drops any wait whose socket is gone.
    while (QLocalSocket *socket = m_server->nextPendingConnection()) {
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
    }
}

void AutomationServer::onReadyRead(QLocalSocket *socket) {
    // Only complete lines are read; a partial line stays buffered until the rest arrives.
    while (socket->canReadLine()) {
        // One request at a time: a waiting request holds back the next ones.
        for (const Wait &wait : m_waits)
            if (wait.socket == socket)
                return;
        const QByteArray line = socket->readLine();
        const QJsonDocument document = QJsonDocument::fromJson(line);
        QStringList request;
        for (const QJsonValue &value : document.array())
            request << value.toString();
        // A line that is not an array, or is an empty array, is answered with an error and reading
        // goes on with the next line. Non-string elements become empty strings.
        if (!document.isArray() || request.isEmpty()) {
            fail(socket, QStringLiteral("a request is a JSON array of strings"));
            continue;
        }
        handle(socket, request);
    }
}

// ok is true unless the caller set it. A null socket, as a wait may hold after a disconnect, gets
// nothing.
void AutomationServer::reply(QLocalSocket *socket, QJsonObject answer) {
    if (!socket)
        return;
    if (!answer.contains("ok"))
        answer.insert("ok", true);
    socket->write(QJsonDocument(answer).toJson(QJsonDocument::Compact) + '\n');
    socket->flush();
}

void AutomationServer::fail(QLocalSocket *socket, const QString &error) {
    reply(socket, QJsonObject{{"ok", false}, {"error", error}});
}

// Dispatches on the command in element 0, with element 1 as the path for most commands. Commands
// that need no target come first; the rest resolve the path once. trigger, click, key and close
// answer first and act on a later event-loop turn, guarding their target with QPointer in case it
// is destroyed before then.
void AutomationServer::handle(QLocalSocket *socket, const QStringList &request) {
    const QString command = request.at(0);
    const QString name = request.value(1);

    if (command == QLatin1String("ping"))
        return reply(socket, {});

    if (command == QLatin1String("windows")) {
        QJsonArray windows;
        for (QWidget *window : topLevels())
            windows.append(QJsonObject{{"name", window->objectName()},
                                       {"class", QString::fromLatin1(window->metaObject()->className())},
                                       {"title", window->windowTitle()},
                                       {"visible", window->isVisible()},
                                       {"active", window->isActiveWindow()}});
        return reply(socket, {{"windows", windows}});
    }

    if (command == QLatin1String("first-paint")) {
        // first-paint has a 60 s deadline. It is checked at once, so a paint already recorded is
        // answered immediately.
        m_waits.push_back({socket, QString(), QString(), nowMs() + 60'000, true});
        m_waitTimer->start();
        return checkWaits();
    }

    if (command == QLatin1String("wait-for")) {
        if (request.size() < 3)
            return fail(socket, QStringLiteral("wait-for needs a name and a condition"));
        bool ok = false;
        // wait-for takes a name, a condition and an optional timeout in ms; a missing or
        // non-numeric timeout means 10'000 ms. For example ["wait-for","main","open","2500"] waits
        // up to 2.5 s.
        const int timeout = request.value(3, QStringLiteral("10000")).toInt(&ok);
        m_waits.push_back({socket, name, request.at(2), nowMs() + (ok ? timeout : 10'000), false});
        m_waitTimer->start();
        return checkWaits();
    }

    if (command == QLatin1String("trigger")) {
        // trigger looks wider than the other commands (findAction), so an action that no visible
        // widget shows can still be triggered if it is enabled and visible.
        QAction *action = findAction(name);
        if (!action)
            return fail(socket, QStringLiteral("no action is named %1").arg(name));
        if (!action->isEnabled())
            return fail(socket, QStringLiteral("%1 is disabled").arg(name));
        if (!action->isVisible())
            return fail(socket, QStringLiteral("%1 is hidden").arg(name));
        reply(socket, {});
        QPointer<QAction> triggered = action;
        QTimer::singleShot(0, this, [triggered] {
            if (triggered)
                triggered->trigger();
        });
        return;
    }

    const Target target = resolve(name);
    // find answers found false instead of failing. For an action it reports visibility as
    // actionShown.
    if (command == QLatin1String("find")) {
        if (!target)
            return reply(socket, {{"found", false}});
        if (target.action)
            return reply(socket, {{"found", true},
                                  {"class", "QAction"},
                                  {"visible", actionShown(target.action)},
                                  {"enabled", target.action->isEnabled()},
                                  {"text", target.action->text()}});
        return reply(socket, {{"found", true},
                              {"class", QString::fromLatin1(target.widget->metaObject()->className())},
                              {"visible", target.widget->isVisible()},
                              {"enabled", target.widget->isEnabled()},
                              {"text", widgetText(target.widget)}});
    }
    // Every command from here on needs a target.
    if (!target)
        return fail(socket, QStringLiteral("nothing is named %1").arg(name));

    if (command == QLatin1String("text"))
        return reply(socket, {{"text", target.action ? target.action->text() : widgetText(target.widget)}});

    if (command == QLatin1String("tree")) {
        if (!target.widget)
            return fail(socket, QStringLiteral("%1 is not a widget").arg(name));
        return reply(socket, {{"tree", describe(target.widget, true)}});
    }

    if (command == QLatin1String("property")) {
        QObject *object = target.widget ? static_cast<QObject *>(target.widget) : target.action;
        // Reads the Qt property named in element 2 and answers it as a string; an invalid variant
        // means the object has no such property.
        const QVariant value = object->property(request.value(2).toLatin1().constData());
        if (!value.isValid())
            return fail(socket, QStringLiteral("%1 has no property %2").arg(name, request.value(2)));
        return reply(socket, {{"value", value.toString()}});
    }

    if (command == QLatin1String("click")) {
        // An action is clicked where an open menu or menu bar shows it, and that place is looked
        // up again when the click runs.
        if (target.action) {
            const auto location = actionLocation(target.action);
            if (!location)
                return fail(socket, QStringLiteral("%1 is not shown in an open menu").arg(name));
            if (!target.action->isEnabled())
                return fail(socket, QStringLiteral("%1 is disabled").arg(name));
            reply(socket, {});
            QPointer<QAction> action = target.action;
            QTimer::singleShot(0, this, [action] {
                // Only where a menu still shows it: a popup closed meanwhile takes no click.
                if (const auto where = action ? actionLocation(action) : std::nullopt)
                    clickAt(where->first, where->second);
            });
            return;
        }
        // A widget is clicked at the centre of its rectangle.
        if (!target.widget->isVisible())
            return fail(socket, QStringLiteral("%1 is not visible").arg(name));
        reply(socket, {});
        QPointer<QWidget> widget = target.widget;
        QTimer::singleShot(0, this, [widget] {
            if (widget)
                clickAt(widget, widget->rect().center());
        });
        return;
    }

    if (command == QLatin1String("set-text")) {
        // set-text runs at once: a click at the centre gives focus, Select All and Delete in the
        // window clear it, and then the text is typed into the widget. The answer carries the text
        // the widget then holds.
        if (!target.widget || !target.widget->isVisible())
            return fail(socket, QStringLiteral("%1 is not a visible widget").arg(name));
        QWidget *widget = target.widget;
        clickAt(widget, widget->rect().center());
        QTest::keySequence(widget->window()->windowHandle(), QKeySequence(QKeySequence::SelectAll));
        QTest::keyClick(widget->window()->windowHandle(), Qt::Key_Delete);
        QTest::keyClicks(widget, request.value(2));
        return reply(socket, {{"text", widgetText(widget)}});
    }

    if (command == QLatin1String("key")) {
        if (!target.widget)
            return fail(socket, QStringLiteral("%1 is not a widget").arg(name));
        QWindow *handle = target.widget->window()->windowHandle();
        // The sequence is parsed in portable text form, such as Ctrl+S. An unparsable sequence, or
        // a window without a native window, fails before any answer is sent.
        const QKeySequence sequence = QKeySequence::fromString(request.value(2), QKeySequence::PortableText);
        if (!handle || sequence.isEmpty())
            return fail(socket, QStringLiteral("cannot send %1 to %2").arg(request.value(2), name));
        reply(socket, {});
        QPointer<QWindow> window = handle;
        QTimer::singleShot(0, this, [window, sequence] {
            if (window)
                QTest::keySequence(window, sequence);
        });
        return;
    }

    if (command == QLatin1String("activate")) {
        if (!target.widget || !target.widget->isVisible())
            return fail(socket, QStringLiteral("%1 is not a visible widget").arg(name));
        // activate raises and activates the target's window at once and answers straight after.
        QWidget *window = target.widget->window();
        window->raise();
        window->activateWindow();
        return reply(socket, {});
    }

    if (command == QLatin1String("close")) {
        if (!target.widget)
            return fail(socket, QStringLiteral("%1 is not a widget").arg(name));
        reply(socket, {});
        // close closes the target's window, not only the widget.
        QPointer<QWidget> window = target.widget->window();
        QTimer::singleShot(0, this, [window] {
            if (window)
                window->close();
        });
        return;
    }

    if (command == QLatin1String("grab")) {
        if (!target.widget)
            return fail(socket, QStringLiteral("%1 is not a widget").arg(name));
        // Pending layouts are run first, so text changed a moment ago is pictured at its final
        // size. The PNG is written to the path in element 2.
        runPendingLayouts();
        if (!target.widget->grab().save(request.value(2), "PNG"))
            return fail(socket, QStringLiteral("cannot write %1").arg(request.value(2)));
        return reply(socket, {});
    }

    if (command == QLatin1String("geometry")) {
        if (!target.widget)
            return fail(socket, QStringLiteral("%1 is not a widget").arg(name));
        runPendingLayouts();
        QWidget *window = target.widget->window();
        // The target and its visible descendants in depth-first order, each placed in its window's
        // coordinates. The reply also gives the window in global coordinates and the screen's
        // available area, or an empty rectangle when the window has no screen.
        QList<QWidget *> shown{target.widget};
        for (QWidget *widget : descendants(target.widget))
            if (widget->isVisible())
                shown << widget;
        QJsonArray widgets;
        for (QWidget *widget : std::as_const(shown)) {
            QJsonObject node = rectangle(QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()));
            node.insert("name", widget->objectName());
            node.insert("class", QString::fromLatin1(widget->metaObject()->className()));
            node.insert("text", widgetText(widget));
            widgets.append(node);
        }
        const QScreen *screen = window->screen();
        return reply(socket, {{"window", rectangle(QRect(window->mapToGlobal(QPoint(0, 0)), window->size()))},
                              {"screen", rectangle(screen ? screen->availableGeometry() : QRect())},
                              {"widgets", widgets}});
    }

    fail(socket, QStringLiteral("unknown command %1").arg(command));
}

// Open means the widget is visible and its window has an exposed native window that has painted
// since it was last shown or hidden. A popup counts only while it is the active popup.
bool AutomationServer::isOpen(QWidget *widget) const {
    QWidget *window = widget->window();
    const QWindow *handle = window->windowHandle();
    if (!widget->isVisible() || !handle || !handle->isExposed() || !m_paintedWindows.contains(window))
        return false;
    return window->windowType() != Qt::Popup || QApplication::activePopupWidget() == window;
}

bool AutomationServer::conditionHolds(const QString &name, const QString &condition) const {
    const Target target = resolve(name);
    // open for an action holds when some menu holding it has a geometry for it and is itself open.
    if (condition == QLatin1String("open")) {
        if (target.widget)
            return isOpen(target.widget);
        if (!target.action)
            return false;
        for (QObject *object : target.action->associatedObjects())
            if (auto *menu = qobject_cast<QMenu *>(object);
                menu && menu->actionGeometry(target.action).isValid() && isOpen(menu))
                return true;
        return false;
    }
    if (condition == QLatin1String("active"))
        return target.widget && target.widget->window()->isActiveWindow();
    // settled holds while the widget is visible and runningMotionCount() is zero.
    if (condition == QLatin1String("settled"))
        return target.widget && target.widget->isVisible() && runningMotionCount() == 0;
    // For the remaining conditions a missing target counts as not visible, not enabled and with
    // empty text. So hidden and gone hold for a path that resolves to nothing, while enabled,
    // disabled and the text tests need a target.
    const bool visible = target.widget ? target.widget->isVisible() : target.action && actionShown(target.action);
    const bool enabled = target.widget ? target.widget->isEnabled() : target.action && target.action->isEnabled();
    const QString text = target.widget ? widgetText(target.widget) : target.action ? target.action->text() : QString();
    if (condition == QLatin1String("visible"))
        return visible;
    if (condition == QLatin1String("hidden"))
        return !visible;
    if (condition == QLatin1String("gone"))
        return !target;
    if (condition == QLatin1String("enabled"))
        return target && enabled;
    if (condition == QLatin1String("disabled"))
        return target && !enabled;
    // text= compares the whole text, text^= a prefix and text*= a substring. With the text "Saved
    // 3 items", text^=Saved holds and text=Saved does not. An unknown condition never holds.
    if (condition.startsWith(QLatin1String("text=")))
        return target && text == condition.mid(5);
    if (condition.startsWith(QLatin1String("text^=")))
        return target && text.startsWith(condition.mid(6));
    if (condition.startsWith(QLatin1String("text*=")))
        return target && text.contains(condition.mid(6));
    return false;
}

// In queue order, answers each wait that is met or past its deadline and drops each wait whose
// socket is gone. The first-paint figures are strings except rssKiB, which is a JSON number. A
// timeout answer carries the target widget's text at that moment.
void AutomationServer::checkWaits() {
    const qint64 now = nowMs();
    QList<QPointer<QLocalSocket>> resumed;
    for (auto it = m_waits.begin(); it != m_waits.end();) {
        if (!it->socket) {
            it = m_waits.erase(it);
            continue;
        }
        if (it->firstPaint && m_painted) {
            reply(it->socket, {{"monotonicNs", QString::number(m_paintMonotonicNs)},
                               {"cpuNs", QString::number(m_paintCpuNs)},
                               {"rssKiB", double(m_paintRssKiB)}});
        } else if (!it->firstPaint && conditionHolds(it->name, it->condition)) {
            reply(it->socket, {});
        } else if (now >= it->deadlineMs) {
            const Target target = resolve(it->name);
            reply(it->socket, {{"ok", false},
                               {"error", QStringLiteral("timeout")},
                               {"text", target.widget ? widgetText(target.widget) : QString()}});
        } else {
            ++it;
            continue;
        }
        // readyRead does not fire again for lines already buffered, so each answered socket is
        // read again explicitly after the loop. The read runs on a later event-loop turn, not from
        // inside checkWaits, which handle itself calls.
        resumed << it->socket;
        it = m_waits.erase(it);
    }
    // The timer runs only while waits are queued.
    if (m_waits.empty())
        m_waitTimer->stop();
    for (const QPointer<QLocalSocket> &socket : resumed)
        if (socket)
            QTimer::singleShot(0, this, [this, socket] {
                if (socket)
                    onReadyRead(socket);
            });
}

} // namespace Vemra

#endif // VEMRA_AUTOMATION
