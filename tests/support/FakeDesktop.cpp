/*
 * Starts and stops the outside processes a whole-application test needs, and stands in for two
 * desktop services on D-Bus. XvfbServer and PrivateSessionBus each launch a server tied to the
 * test process. Each reads the first line the server prints to learn its display number or bus
 * address, or keeps an error string if a step fails. Their destructors stop the server with
 * endProcess. FakeNotificationService and FakeStatusNotifierWatcher export themselves on a bus
 * connection the test passes in and record what the application sends them.
 */
#include "support/FakeDesktop.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QEventLoop>
#include <QFile>
#include <QTimer>
#include <QUuid>

#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace TestSupport {

namespace {

// Generous: a busy machine with two cores starts servers slowly.
constexpr int startTimeoutMs = 60'000;

// Reads the first line the process writes to standard output; empty on failure.
QString firstLine(QProcess &process) {
    // Output may arrive in pieces, so it builds up until a newline shows up. Each wait gives up
    // after startTimeoutMs, and a process that exits before printing a newline also gives an empty
    // string.
    QByteArray output;
    while (!output.contains('\n')) {
        if (!process.waitForReadyRead(startTimeoutMs))
            return {};
        output += process.readAllStandardOutput();
    }
    // Anything after the first newline is dropped, and trimming removes a trailing carriage return
    // or blanks, so "12\n" becomes "12".
    return QString::fromUtf8(output.left(output.indexOf('\n'))).trimmed();
}

} // namespace

void endProcess(QProcess &process) {
    // A process that was never started, or has already exited, needs nothing. Otherwise
    // terminate() sends SIGTERM and gets up to five seconds, then kill() sends SIGKILL with a
    // second five-second wait.
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}

void endsWithTheTest(QProcess &process) {
    const pid_t parent = ::getpid();
    // The modifier runs in the child after fork and before exec, so the parent's pid has to be
    // read here, beforehand, and captured.
    process.setChildProcessModifier([parent] {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)   // the test ended before the line above
            ::_exit(1);
    });
}

XvfbServer::XvfbServer(QSize screen) {
    // This has to happen before start(), since the modifier only runs for processes started after
    // it is set.
    endsWithTheTest(m_process);
    // -displayfd: Xvfb picks a free display and writes its number once it accepts clients.
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    // Standard output carries the display number, so it is kept as its own channel, while Xvfb's
    // messages on standard error are thrown away.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    // With the default size this gives "1280x800x24": width, height and a colour depth of 24 bits.
    const QString geometry =
        QStringLiteral("%1x%2x24").arg(QString::number(screen.width()), QString::number(screen.height()));
    m_process.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                             QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"), geometry});
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("Xvfb could not be started (is the xvfb package installed?): ") + m_process.errorString();
        return;
    }
    // -displayfd 1 names standard output, so this line is the display number, such as "12", which
    // becomes ":12". isRunning() stays false until m_display is set.
    const QString number = firstLine(m_process);
    if (number.isEmpty()) {
        m_error = QStringLiteral("Xvfb did not report its display");
        return;
    }
    m_display = QLatin1Char(':') + number;
}

XvfbServer::~XvfbServer() { endProcess(m_process); }

PrivateSessionBus::PrivateSessionBus() {
    // A session bus that starts no services on demand: only what the test puts on it is there.
    const QString config = m_dir.filePath(QStringLiteral("session.conf"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return;
    }
    // %1 is the temporary directory, so the bus socket is created inside m_dir. The policy lets
    // any connection own any name and send to any destination, so the fakes can claim their
    // service names.
    file.write(QStringLiteral(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=%1</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
)")
                   .arg(m_dir.path())
                   .toUtf8());
    file.close();
    // As with Xvfb, messages are thrown away and the daemon is tied to the test process before it
    // starts.
    m_process.setStandardErrorFile(QProcess::nullDevice());
    endsWithTheTest(m_process);
    m_process.start(QStringLiteral("dbus-daemon"), {QStringLiteral("--config-file=") + config, QStringLiteral("--nofork"),
                                                    QStringLiteral("--print-address=1")});
    if (!m_process.waitForStarted(startTimeoutMs)) {
        m_error = QStringLiteral("dbus-daemon could not be started: ") + m_process.errorString();
        return;
    }
    // --print-address=1 writes the bus address to standard output once the daemon listens, and
    // isRunning() depends on this value.
    m_address = firstLine(m_process);
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon did not report its address");
        return;
    }
    // QDBusConnection keeps named connections in one table for the whole process, so a fresh UUID
    // keeps two buses in one test from sharing a connection.
    m_connectionName = QStringLiteral("vemra-test-bus-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
    if (!QDBusConnection::connectToBus(m_address, m_connectionName).isConnected())
        m_error = QStringLiteral("cannot connect to the private bus");
}

PrivateSessionBus::~PrivateSessionBus() {
    // The test's connection is closed before the daemon is stopped. An empty name means
    // connectToBus was never reached.
    if (!m_connectionName.isEmpty())
        QDBusConnection::disconnectFromBus(m_connectionName);
    endProcess(m_process);
}

QDBusConnection PrivateSessionBus::connection() const { return QDBusConnection(m_connectionName); }

// ---- notifications ---------------------------------------------------------

FakeNotificationService::FakeNotificationService(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)) {
    // The object is exported first, and the service name is claimed only if that worked.
    // isRegistered() is true only when both steps succeed, and only then does the destructor undo
    // them.
    m_registered = m_bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals) &&
                   m_bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
}

FakeNotificationService::~FakeNotificationService() {
    if (m_registered) {
        m_bus.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
    }
}

uint FakeNotificationService::Notify(const QString &appName, uint, const QString &, const QString &summary,
                                     const QString &body, const QStringList &, const QVariantMap &, int) {
    // Only the application name, summary and body are kept. Each call gets a new id counting up
    // from 1, even when it asks to replace an earlier notification.
    m_received.append({appName, summary, body});
    emit notified();
    return m_nextId++;
}

QStringList FakeNotificationService::GetCapabilities() { return {QStringLiteral("body")}; }

// Qt D-Bus exports non-const reference parameters as out arguments, so the reply carries the
// returned name followed by vendor, version and spec version.
QString FakeNotificationService::GetServerInformation(QString &vendor, QString &version, QString &specVersion) {
    vendor = QStringLiteral("Vemra tests");
    version = QStringLiteral("1.0");
    specVersion = QStringLiteral("1.2");
    return QStringLiteral("Fake notifications");
}

// Nothing is ever shown, so there is nothing to close and no NotificationClosed signal is sent.
void FakeNotificationService::CloseNotification(uint) {}

// ---- tray watcher ------------------------------------------------------------

FakeStatusNotifierWatcher::FakeStatusNotifierWatcher(QDBusConnection bus, QObject *parent)
    : QObject(parent), m_bus(std::move(bus)) {
    m_registered = m_bus.registerObject(QStringLiteral("/StatusNotifierWatcher"), this,
                                        QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals |
                                            QDBusConnection::ExportAllProperties) &&
                   m_bus.registerService(QStringLiteral("org.kde.StatusNotifierWatcher"));
}

FakeStatusNotifierWatcher::~FakeStatusNotifierWatcher() {
    if (m_registered) {
        m_bus.unregisterService(QStringLiteral("org.kde.StatusNotifierWatcher"));
        m_bus.unregisterObject(QStringLiteral("/StatusNotifierWatcher"));
    }
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierItem(const QString &service) {
    // The argument is a bus name, or an object path on the sender's connection.
    const QString busName = service.startsWith(QLatin1Char('/')) ? message().service() : service;
    // message() is valid only while an incoming D-Bus call runs, which is when this slot runs.
    // m_items keeps the argument as given, and m_itemServices keeps the matching bus name at the
    // same index: an item that registers "/StatusNotifierItem" from ":1.5" is stored as that path
    // and ":1.5".
    m_items << service;
    m_itemServices << busName;
    emit StatusNotifierItemRegistered(service);
}

void FakeStatusNotifierWatcher::RegisterStatusNotifierHost(const QString &) { emit StatusNotifierHostRegistered(); }

bool FakeStatusNotifierWatcher::activateItem(int x, int y, int timeoutMs) {
    // Only the first registered item is ever clicked. With none registered there is nobody to
    // call.
    if (m_itemServices.isEmpty())
        return false;
    // An item registered by bus name is called at "/StatusNotifierItem". One registered by path is
    // called at that path.
    QString path = QStringLiteral("/StatusNotifierItem");
    if (m_items.first().startsWith(QLatin1Char('/')))
        path = m_items.first();
    QDBusMessage call = QDBusMessage::createMethodCall(m_itemServices.first(), path,
                                                       QStringLiteral("org.kde.StatusNotifierItem"),
                                                       QStringLiteral("Activate"));
    call << x << y;
    // Waits on the event loop, so the test's own servers keep answering meanwhile.
    QDBusPendingCallWatcher watcher(m_bus.asyncCall(call, timeoutMs));
    QEventLoop loop;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, &QEventLoop::quit);
    // The timer bounds the wait even if the reply never comes. The check below skips the loop when
    // the reply is already in.
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    if (!watcher.isFinished())
        loop.exec();
    // A time-out leaves the call unfinished, so false covers both no reply and an error reply.
    return watcher.isFinished() && !watcher.isError();
}

} // namespace TestSupport
