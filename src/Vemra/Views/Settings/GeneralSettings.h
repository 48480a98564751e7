#pragma once
// What the General tab of the settings shows and does, without widgets:
// launch at login, the daily refresh, rank notifications and the opt-in to
// usage statistics.
//
// The three switches live in the user defaults ("autoRefreshEnabled" and
// "notificationsEnabled", true when absent; "analyticsEnabled", false when
// absent) and are written at once. Launch at login is the system's state
// (the environment's login item), read when the tab is shown; a change that fails turns the
// switch back to the real state. Every change is reported as
// "settings_changed" with "setting" and "value"; switching statistics off
// reports nothing. Main thread only.
#include "Vemra/Analytics/AnalyticsEventName.h"
#include "Vemra/Tracking/NotificationCenter.h"
#include "Vemra/Views/Environment/LoginItemAccess.h"

#include "Analytics/AnalyticsEvent.h"
#include "Platform/UserDefaults.h"

#include <QObject>
#include <qcoro/qcorotask.h>

#include <functional>

namespace Vemra {

class AnalyticsService;
class NotificationService;

class GeneralSettings : public QObject {
    Q_OBJECT
public:
    // The login item as the tab uses it (the shell's is the desktop's).
    using LoginItemAccess = Vemra::LoginItemAccess;
    // Where the tab's usage events go; by default the analytics service.
    using TrackEvent = std::function<void(AnalyticsEventName, const Analytics::AnalyticsParams &)>;

    GeneralSettings(NotificationService *notifications, AnalyticsService *analytics,
                    Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
                    LoginItemAccess loginItem = {}, QObject *parent = nullptr);

    void setTrackEvent(TrackEvent track) { m_track = std::move(track); }

    bool launchAtLogin() const { return m_launchAtLogin; }
    bool autoRefreshEnabled() const;
    bool notificationsEnabled() const;
    bool analyticsEnabled() const;
    // The login item's state in words ("Off", "Enabled", ...), read now.
    QString loginItemStatusText() const;
    NotificationAuthorizationStatus notificationStatus() const;
    QString notificationCaption() const;

    // The tab was shown: reads the login item, then the notification permission.
    QCoro::Task<void> readSystemState();

    void setLaunchAtLogin(bool enabled);
    void setAutoRefreshEnabled(bool enabled);
    void setNotificationsEnabled(bool enabled);
    void setAnalyticsEnabled(bool enabled);

signals:
    // Something the tab shows changed.
    void changed();

private:
    void settingChanged(const QString &setting, bool value);

    NotificationService *m_notifications;
    AnalyticsService *m_analytics;
    Platform::UserDefaults &m_defaults;
    LoginItemAccess m_loginItem;
    TrackEvent m_track;
    bool m_launchAtLogin = false;
};

} // namespace Vemra
