#pragma once
// A desktop of its own for whole-application tests: a real X server (Xvfb)
// on a display it picks itself, a private D-Bus session bus (dbus-daemon with
// no services to start on demand), and fakes of the two desktop services the
// application talks to on that bus: the freedesktop notification service and
// the tray's StatusNotifierWatcher. Everything ends with the objects.
//
//   TestSupport::XvfbServer x;                 // x.display() == ":12", a 1280 × 800 screen
//   TestSupport::XvfbServer small({1024, 768}); // a screen of that size
//   TestSupport::PrivateSessionBus bus;        // bus.address(), bus.connection()
//   TestSupport::FakeNotificationService notifications(bus.connection());
//   ... start the application with DISPLAY and DBUS_SESSION_BUS_ADDRESS ...
//   notifications.received()                   // every Notify call, in order
#include <QDBusConnection>
#include <QDBusContext>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariantMap>

namespace TestSupport {

// Ends a process started by a test: SIGTERM, a moment to finish, then SIGKILL.
void endProcess(QProcess &process);

// Ties a process about to be started to the test process: should the test
// process end without stopping it (a crash, a timeout's SIGKILL), the kernel
// kills it too, so no server or application outlives its test.
void endsWithTheTest(QProcess &process);

class XvfbServer {
public:
    explicit XvfbServer(QSize screen = {1280, 800});
    ~XvfbServer();
    XvfbServer(const XvfbServer &) = delete;
    XvfbServer &operator=(const XvfbServer &) = delete;

    bool isRunning() const { return !m_display.isEmpty(); }
    QString display() const { return m_display; }   // ":<n>"
    QString error() const { return m_error; }

private:
    QProcess m_process;
    QString m_display;
    QString m_error;
};

class PrivateSessionBus {
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus &) = delete;
    PrivateSessionBus &operator=(const PrivateSessionBus &) = delete;

    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    QString error() const { return m_error; }
    // The test process's own connection to the bus.
    QDBusConnection connection() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    QString m_address;
    QString m_connectionName;
    QString m_error;
};

struct ReceivedNotification {
    QString applicationName;
    QString summary;
    QString body;
};

// org.freedesktop.Notifications on the given bus: takes every notification,
// shows nothing. It does not announce "body-markup", so bodies arrive as sent.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    explicit FakeNotificationService(QDBusConnection bus, QObject *parent = nullptr);
    ~FakeNotificationService() override;

    bool isRegistered() const { return m_registered; }
    const QList<ReceivedNotification> &received() const { return m_received; }

public slots:
    uint Notify(const QString &appName, uint replacesId, const QString &appIcon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int expireTimeout);
    QStringList GetCapabilities();
    QString GetServerInformation(QString &vendor, QString &version, QString &specVersion);
    void CloseNotification(uint id);

signals:
    void notified();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    uint m_nextId = 1;
    QList<ReceivedNotification> m_received;
};

// org.kde.StatusNotifierWatcher on the given bus, with a host registered: the
// desktop has a system tray. Records the items that register.
class FakeStatusNotifierWatcher : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.StatusNotifierWatcher")
    Q_PROPERTY(bool IsStatusNotifierHostRegistered READ isHostRegistered)
    Q_PROPERTY(int ProtocolVersion READ protocolVersion)
    Q_PROPERTY(QStringList RegisteredStatusNotifierItems READ items)
public:
    explicit FakeStatusNotifierWatcher(QDBusConnection bus, QObject *parent = nullptr);
    ~FakeStatusNotifierWatcher() override;

    bool isRegistered() const { return m_registered; }
    bool isHostRegistered() const { return true; }
    int protocolVersion() const { return 0; }
    QStringList items() const { return m_items; }
    // The bus name under which the item registered (its own or the sender's).
    QString itemService() const { return m_itemServices.value(0); }

    // Clicks the item: org.kde.StatusNotifierItem.Activate(x, y); false when the call failed.
    bool activateItem(int x, int y, int timeoutMs = 5000);

public slots:
    void RegisterStatusNotifierItem(const QString &service);
    void RegisterStatusNotifierHost(const QString &service);

signals:
    void StatusNotifierItemRegistered(const QString &service);
    void StatusNotifierHostRegistered();

private:
    QDBusConnection m_bus;
    bool m_registered = false;
    QStringList m_items;
    QStringList m_itemServices;
};

} // namespace TestSupport
