#pragma once
// The last step of the first-run sheet: two cards, each a checkbox with a
// caption under it.
//
//   "Tell me when a rank moves"   asks for permission to notify at once when
//                                 switched on, and turns itself off again
//                                 when that is refused
//   "Start Vemra when I log in"   registers or removes the login item at
//                                 once, and shows the item's real state again
//                                 when that fails
//
// Shown, the step reads the system again: the login item's state, then the
// notification permission; the alert box starts on only while
// "notificationsEnabled" (absent: on) is on and notifications are authorised.
// On this desktop the notification service asks the user nothing: "authorised"
// means it answers, so a refusal by the user cannot happen; a service that
// does not answer reads as denied, and the caption says alerts are blocked.
// The step never writes "notificationsEnabled" and revokes nothing.
//
// Object names: "onboarding.permissionsStep", "onboarding.notifications",
// "onboarding.notificationsCaption", "onboarding.launchAtLogin",
// "onboarding.launchAtLoginCaption".
#include "Vemra/Views/Onboarding/OnboardingServices.h"

#include "Vemra/Tracking/NotificationCenter.h"

#include <QWidget>
#include <qcoro/qcorotask.h>

#include <memory>

class QCheckBox;

namespace Vemra {

class TextLabel;

class OnboardingPermissionsStep : public QWidget {
    Q_OBJECT
public:
    explicit OnboardingPermissionsStep(OnboardingServices services, QWidget *parent = nullptr);
    ~OnboardingPermissionsStep() override;

    bool launchAtLogin() const { return m_launchAtLogin; }
    // The user's changes (the boxes call these); each runs its handler.
    void setWantsNotifications(bool wanted);
    void setLaunchAtLogin(bool enabled);

    // Reads the login item and the notification permission (run when shown).
    QCoro::Task<void> loadState();

    QCheckBox *notificationsBox() const { return m_notificationsBox; }
    QCheckBox *launchAtLoginBox() const { return m_launchBox; }
    TextLabel *notificationsCaption() const { return m_notificationsCaption; }

    static QString notificationsCaptionText(NotificationAuthorizationStatus status);
    static QString launchAtLoginCaptionText();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void wantsNotificationsChanged(bool wanted);
    void launchAtLoginChanged(bool enabled);
    bool loginItemEnabled() const;
    void render();

    OnboardingServices m_services;
    bool m_launchAtLogin = false;
    bool m_wantsNotifications = false;
    QCheckBox *m_notificationsBox;
    TextLabel *m_notificationsCaption;
    QCheckBox *m_launchBox;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
