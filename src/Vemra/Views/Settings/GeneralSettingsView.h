#pragma once
// The General tab of the settings: launch at login (with the login item's
// state under it), the daily refresh, notifications (with the permission's
// caption), usage statistics, and the legal links. Shown, it reads the login
// item and the notification permission (GeneralSettings::readSystemState).
//
// Object names: "general.launchAtLogin", "general.loginStatus",
// "general.autoRefresh", "general.notifications", "general.notificationsCaption",
// "general.analytics", "general.terms", "general.privacy".
#include "Vemra/Views/Environment/LoginItemAccess.h"

#include <QWidget>

#include <memory>

namespace Vemra {

class AnalyticsService;
class GeneralSettings;
class NotificationService;
class SettingsToggle;
class TextLabel;

class GeneralSettingsView : public QWidget {
    Q_OBJECT
public:
    GeneralSettingsView(NotificationService *notifications, AnalyticsService *analytics, LoginItemAccess loginItem,
                        QWidget *parent = nullptr);
    explicit GeneralSettingsView(std::unique_ptr<GeneralSettings> model, QWidget *parent = nullptr);
    ~GeneralSettingsView() override;

    GeneralSettings &model() const { return *m_model; }

protected:
    void showEvent(QShowEvent *event) override;

private:
    void render();

    std::unique_ptr<GeneralSettings> m_model;
    SettingsToggle *m_launchAtLogin;
    TextLabel *m_loginStatus;
    SettingsToggle *m_autoRefresh;
    SettingsToggle *m_notifications;
    TextLabel *m_notificationsCaption;
    SettingsToggle *m_analytics;
};

} // namespace Vemra
