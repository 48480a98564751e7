#pragma once
// The desktop's notification service, behind an interface so that tests fake it.
// On this platform it is the freedesktop notification service on the session
// bus ("org.freedesktop.Notifications"). It has no permission of its own: the
// application counts as authorised while the service is reachable.
#include <QDBusConnection>
#include <QString>
#include <qcoro/qcorotask.h>

#include <optional>
#include <stdexcept>

namespace Vemra {

enum class NotificationAuthorizationStatus { notDetermined, denied, authorized, provisional, ephemeral };

// A request the notification service refused or could not take.
struct NotificationError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class NotificationCenter {
public:
    virtual ~NotificationCenter() = default;
    // The current permission of the application.
    virtual QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() = 0;
    // Asks for permission to show alerts with sound; throws NotificationError when the request fails.
    virtual QCoro::Task<bool> requestAuthorization() = 0;
    // Shows a notification at once; throws NotificationError when it cannot be shown.
    virtual QCoro::Task<void> add(QString identifier, QString title, QString body) = 0;
};

class DBusNotificationCenter final : public NotificationCenter {
public:
    explicit DBusNotificationCenter(QDBusConnection bus = QDBusConnection::sessionBus(),
                                    QString applicationName = QStringLiteral("Vemra"));

    QCoro::Task<NotificationAuthorizationStatus> authorizationStatus() override;
    QCoro::Task<bool> requestAuthorization() override;
    QCoro::Task<void> add(QString identifier, QString title, QString body) override;

private:
    QCoro::Task<bool> isReachable();
    QCoro::Task<bool> supportsBodyMarkup();

    QDBusConnection m_bus;
    QString m_applicationName;
    std::optional<bool> m_bodyMarkup;
};

} // namespace Vemra
