#include "Vemra/Tracking/NotificationCenter.h"

#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QVariantMap>
#include <qcoro/qcorodbus.h>

namespace Vemra {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
// The installed desktop entry's name, without ".desktop".
const QString desktopEntry = QStringLiteral("com.velquarisoft.Vemra");

QDBusMessage busCall(const QString &method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                          QStringLiteral("org.freedesktop.DBus"), method);
}

} // namespace

DBusNotificationCenter::DBusNotificationCenter(QDBusConnection bus, QString applicationName)
    : m_bus(std::move(bus)), m_applicationName(std::move(applicationName)) {}

QCoro::Task<bool> DBusNotificationCenter::isReachable() {
    if (!m_bus.isConnected())
        co_return false;
    QDBusMessage owner = busCall(QStringLiteral("NameHasOwner"));
    owner << service;
    const QDBusPendingCall ownerCall = m_bus.asyncCall(owner);
    const QDBusMessage ownerReply = co_await ownerCall;
    if (ownerReply.type() == QDBusMessage::ReplyMessage && !ownerReply.arguments().isEmpty() &&
        ownerReply.arguments().first().toBool())
        co_return true;
    // A service that the bus starts on demand counts as reachable too.
    const QDBusPendingCall activatableCall = m_bus.asyncCall(busCall(QStringLiteral("ListActivatableNames")));
    const QDBusMessage activatable = co_await activatableCall;
    co_return activatable.type() == QDBusMessage::ReplyMessage && !activatable.arguments().isEmpty() &&
        activatable.arguments().first().toStringList().contains(service);
}

QCoro::Task<NotificationAuthorizationStatus> DBusNotificationCenter::authorizationStatus() {
    co_return (co_await isReachable()) ? NotificationAuthorizationStatus::authorized
                                       : NotificationAuthorizationStatus::denied;
}

QCoro::Task<bool> DBusNotificationCenter::requestAuthorization() {
    // The service asks the user nothing; being able to reach it is the permission.
    co_return co_await isReachable();
}

QCoro::Task<bool> DBusNotificationCenter::supportsBodyMarkup() {
    if (!m_bodyMarkup) {
        const QDBusPendingCall call = m_bus.asyncCall(
            QDBusMessage::createMethodCall(service, path, service, QStringLiteral("GetCapabilities")));
        const QDBusMessage reply = co_await call;
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            co_return false;   // asked again next time
        m_bodyMarkup = reply.arguments().first().toStringList().contains(QStringLiteral("body-markup"));
    }
    co_return *m_bodyMarkup;
}

QCoro::Task<void> DBusNotificationCenter::add(QString /*identifier*/, QString title, QString body) {
    // The service numbers notifications itself; the identifier only matters to callers.
    if (!m_bus.isConnected())
        throw NotificationError("The notification service is not reachable.");
    // Services that understand markup in the body would otherwise swallow "<" and "&" of a term.
    if (co_await supportsBodyMarkup())
        body = body.toHtmlEscaped();
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, service, QStringLiteral("Notify"));
    // The desktop entry lets the desktop show Vemra's name and icon and group its notifications.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), desktopEntry}};
    notify << m_applicationName << 0u << QString() << title << body << QStringList() << hints << -1;
    const QDBusPendingCall call = m_bus.asyncCall(notify);
    const QDBusMessage reply = co_await call;
    if (reply.type() != QDBusMessage::ReplyMessage)
        throw NotificationError(reply.errorMessage().isEmpty() ? "The notification service did not answer."
                                                               : reply.errorMessage().toStdString());
}

} // namespace Vemra
