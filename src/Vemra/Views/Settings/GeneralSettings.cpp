/*
 * Implements the General tab's model. It reads the switches from the user defaults with their
 * defaults, writes a switch only when its value really changes, then emits changed and reports
 * "settings_changed" through m_track. Launch at login is kept in m_launchAtLogin and reconciled
 * with the login item's isEnabled and setEnabled functions; an empty function reads as off or as a
 * failed change. readSystemState is meant to run when the tab is shown, to pick up the login item
 * and the notification permission. Permission changes from the notification service are passed on
 * as changed.
 */
#include "Vemra/Views/Settings/GeneralSettings.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Settings/SettingsTexts.h"

#include <QPointer>

namespace Vemra {

namespace {

// The permission request after notifications were switched on; not awaited
// by the switch and not cancelled with the tab.
QCoro::Task<void> requestPermission(QPointer<NotificationService> notifications) {
    // A null pointer, whether the service was never given or is already destroyed, skips the
    // request entirely.
    if (notifications)
        co_await notifications->requestAuthorization();
}

} // namespace

GeneralSettings::GeneralSettings(NotificationService *notifications, AnalyticsService *analytics,
                                 Platform::UserDefaults &defaults, LoginItemAccess loginItem, QObject *parent)
    : QObject(parent), m_notifications(notifications), m_analytics(analytics), m_defaults(defaults),
      m_loginItem(std::move(loginItem)) {
    // Capturing a QPointer makes the default tracker drop events once the service is gone; a null
    // analytics gives a tracker that does nothing.
    QPointer<AnalyticsService> service(analytics);
    m_track = [service](AnalyticsEventName name, const Analytics::AnalyticsParams &params) {
        if (service)
            service->track(name, params);
    };
    // Forwarded so the permission caption is redrawn whenever the system's answer changes.
    if (m_notifications)
        connect(m_notifications, &NotificationService::authorizationStatusChanged, this, &GeneralSettings::changed);
}

bool GeneralSettings::autoRefreshEnabled() const {
    // Absent key reads as true, so auto refresh is on until switched off.
    return m_defaults.boolValue(TrackingSettingsKeys::autoRefreshEnabled, true);
}

bool GeneralSettings::notificationsEnabled() const {
    return m_defaults.boolValue(TrackingSettingsKeys::notificationsEnabled, true);
}

bool GeneralSettings::analyticsEnabled() const {
    // storedBool gives no value when the key is absent, and that reads as off, making statistics
    // opt-in.
    return m_defaults.storedBool(AnalyticsSettingsKeys::enabled).value_or(false);
}

QString GeneralSettings::loginItemStatusText() const {
    // An empty statusText function yields an empty caption rather than a call on an empty
    // std::function.
    return m_loginItem.statusText ? m_loginItem.statusText() : QString();
}

NotificationAuthorizationStatus GeneralSettings::notificationStatus() const {
    // Without a notification service the caption is built for notDetermined.
    return m_notifications ? m_notifications->authorizationStatus() : NotificationAuthorizationStatus::notDetermined;
}

QString GeneralSettings::notificationCaption() const {
    return SettingsTexts::notificationCaption(notificationStatus());
}

QCoro::Task<void> GeneralSettings::readSystemState() {
    // The object can be destroyed while refreshStatus is awaited; the guard stops the emit after
    // the await from touching it.
    QPointer<GeneralSettings> self(this);
    // An empty isEnabled counts as off.
    const bool enabled = m_loginItem.isEnabled && m_loginItem.isEnabled();
    // Emitting before the await lets the view show the login state without waiting for the
    // permission query.
    if (enabled != m_launchAtLogin) {
        m_launchAtLogin = enabled;
        emit changed();
    }
    // Emitted after the await whatever happened, because the permission status may have changed.
    if (QPointer<NotificationService> notifications = m_notifications)
        co_await notifications->refreshStatus();
    if (self)
        emit self->changed();
}

void GeneralSettings::setLaunchAtLogin(bool enabled) {
    // Set first, so a change that goes through, or a no-op, keeps the requested value.
    m_launchAtLogin = enabled;
    const bool current = m_loginItem.isEnabled && m_loginItem.isEnabled();
    // The system already has this state, so nothing is written and no event is reported; changed
    // still re-syncs the switch.
    if (enabled == current) {
        emit changed();
        return;
    }
    // An empty setEnabled counts as a failure. On failure the real state is read back, so the
    // switch flips back.
    const bool done = m_loginItem.setEnabled && m_loginItem.setEnabled(enabled);
    if (!done)
        m_launchAtLogin = m_loginItem.isEnabled && m_loginItem.isEnabled();
    emit changed();
    // Reports the resulting state, not the request. For example, asking for true when setEnabled
    // fails and isEnabled is false reports false.
    settingChanged(QStringLiteral("launch_at_login"), m_launchAtLogin);
}

void GeneralSettings::setAutoRefreshEnabled(bool enabled) {
    // No-op when the stored value, or its default, already matches, so a redundant toggle neither
    // writes the key nor reports anything.
    if (enabled == autoRefreshEnabled())
        return;
    m_defaults.setValue(TrackingSettingsKeys::autoRefreshEnabled, enabled);
    emit changed();
    settingChanged(QStringLiteral("auto_refresh"), enabled);
}

void GeneralSettings::setNotificationsEnabled(bool enabled) {
    if (enabled == notificationsEnabled())
        return;
    m_defaults.setValue(TrackingSettingsKeys::notificationsEnabled, enabled);
    emit changed();
    settingChanged(QStringLiteral("notifications"), enabled);
    // Only switching on asks for permission; the returned task is dropped and runs on its own.
    if (enabled)
        requestPermission(m_notifications);
}

void GeneralSettings::setAnalyticsEnabled(bool enabled) {
    if (enabled == analyticsEnabled())
        return;
    m_defaults.setValue(AnalyticsSettingsKeys::enabled, enabled);
    emit changed();
    // Switching off returns here, so the service is not started and no event is tracked.
    if (!enabled)
        return;
    // The key is written before start() and the event comes after it, so settings_changed is
    // tracked once the service has been started.
    if (m_analytics)
        m_analytics->start();
    settingChanged(QStringLiteral("analytics"), true);
}

void GeneralSettings::settingChanged(const QString &setting, bool value) {
    // setTrackEvent may have set an empty function; then nothing is reported.
    if (m_track)
        m_track(AnalyticsEventName::settingsChanged, {{QStringLiteral("setting"), setting},
                                                      {QStringLiteral("value"), value}});
}

} // namespace Vemra
