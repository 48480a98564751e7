/*
 * Builds the permissions step: two cards, each a checkbox with a caption, one for rank-move
 * notifications and one for starting at login. The flags m_wantsNotifications and m_launchAtLogin
 * hold the step's state. User clicks go through setWantsNotifications and setLaunchAtLogin, which
 * store the flag, call render to copy the flags into the boxes, and then apply the change to the
 * system. Each time the step is shown, loadState reads both again from the system and the user
 * defaults. Work that continues after an await holds the m_alive flag or QPointers, so it does not
 * touch a step that is gone.
 */
#include "Vemra/Views/Onboarding/OnboardingPermissionsStep.h"

#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/CheckBoxStyle.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Vemra/Views/Settings/SettingsTexts.h"

#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/PreviewHost.h"

#include <QCheckBox>
#include <QPointer>
#include <QVBoxLayout>

namespace Vemra {

namespace {

QCheckBox *checkBox(const QString &label, const QString &objectName) {
    auto *box = new QCheckBox(label);
    applyCheckBoxLook(box);
    box->setObjectName(objectName);
    box->setFont(TypeScale::body());
    return box;
}

Card *card(QCheckBox *box, TextLabel *caption) {
    auto *content = new QWidget;
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    column->addWidget(box);
    // The caption wraps under the box, 4 px below it.
    caption->setWordWrap(true);
    column->addWidget(caption);
    return new Card(content, 16);
}

} // namespace

OnboardingPermissionsStep::OnboardingPermissionsStep(OnboardingServices services, QWidget *parent)
    : QWidget(parent), m_services(std::move(services)) {
    setObjectName(QStringLiteral("onboarding.permissionsStep"));
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(16);

    m_notificationsBox = checkBox(tr("Tell me when a rank moves"), QStringLiteral("onboarding.notifications"));
    // Left empty here, because render fills it from the current authorization status.
    m_notificationsCaption = new TextLabel(QString(), TypeScale::caption(), PaletteRole::Muted);
    m_notificationsCaption->setObjectName(QStringLiteral("onboarding.notificationsCaption"));
    column->addWidget(card(m_notificationsBox, m_notificationsCaption));

    m_launchBox = checkBox(tr("Start Vemra when I log in"), QStringLiteral("onboarding.launchAtLogin"));
    auto *launchCaption = new TextLabel(launchAtLoginCaptionText(), TypeScale::caption(), PaletteRole::Muted);
    launchCaption->setObjectName(QStringLiteral("onboarding.launchAtLoginCaption"));
    column->addWidget(card(m_launchBox, launchCaption));
    column->addStretch(1);

    // clicked fires only on user action, not on render's setChecked calls, so rendering never
    // feeds back into the setters.
    connect(m_notificationsBox, &QCheckBox::clicked, this, &OnboardingPermissionsStep::setWantsNotifications);
    connect(m_launchBox, &QCheckBox::clicked, this, &OnboardingPermissionsStep::setLaunchAtLogin);
    // Without a notification service, nothing refreshes the caption on status changes.
    if (m_services.notifications)
        connect(m_services.notifications, &NotificationService::authorizationStatusChanged, this,
                &OnboardingPermissionsStep::render);
    render();
}

// Lets a loadState still awaiting refreshStatus see that the step is gone.
OnboardingPermissionsStep::~OnboardingPermissionsStep() { *m_alive = false; }

QString OnboardingPermissionsStep::notificationsCaptionText(NotificationAuthorizationStatus status) {
    // A denied status gets the settings wording; every other status gets the step's own line.
    if (status == NotificationAuthorizationStatus::denied)
        return SettingsTexts::notificationCaption(status);
    return tr("A notification when you enter the Top 10, leave it, or move five places or more.");
}

QString OnboardingPermissionsStep::launchAtLoginCaptionText() {
    return tr("Vemra only checks rankings while it runs. Starting with your computer is what makes the daily check "
              "happen without you.");
}

void OnboardingPermissionsStep::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Reading state on each show picks up changes made in the system settings in the meantime.
    loadState();
}

bool OnboardingPermissionsStep::loginItemEnabled() const {
    // False in previews or when no isEnabled callback is set.
    return !isRunningForPreviews() && m_services.loginItem.isEnabled && m_services.loginItem.isEnabled();
}

QCoro::Task<void> OnboardingPermissionsStep::loadState() {
    // Keeps its own copy of the flag handle, because `this` may be destroyed during the await.
    const auto alive = m_alive;
    // Login state is read at once. Because the value equals the system state, launchAtLoginChanged
    // does not write it back.
    setLaunchAtLogin(loginItemEnabled());
    QPointer<NotificationService> notifications = m_services.notifications;
    if (!notifications)
        co_return;
    // After the await, the step or the service may be gone, and either one ends the coroutine.
    co_await notifications->refreshStatus();
    if (!*alive || !notifications)
        co_return;
    // Ticked only when the saved setting is on and the system has granted permission.
    setWantsNotifications(notificationsEnabledSetting(m_services.userDefaults()) &&
                          notifications->authorizationStatus() == NotificationAuthorizationStatus::authorized);
}

void OnboardingPermissionsStep::setWantsNotifications(bool wanted) {
    if (wanted == m_wantsNotifications) {
        // An unchanged value still re-renders, so the box matches the flag.
        render();
        return;
    }
    m_wantsNotifications = wanted;
    render();
    // The box shows the new value before authorization is asked for.
    wantsNotificationsChanged(wanted);
}

void OnboardingPermissionsStep::setLaunchAtLogin(bool enabled) {
    if (enabled == m_launchAtLogin) {
        render();
        return;
    }
    m_launchAtLogin = enabled;
    render();
    launchAtLoginChanged(enabled);
}

void OnboardingPermissionsStep::wantsNotificationsChanged(bool wanted) {
    // Only turning notifications on asks for anything; turning them off changes nothing here.
    if (!wanted || !m_services.notifications)
        return;
    // Finishes even when the sheet has closed meanwhile; then it changes nothing.
    [](QPointer<NotificationService> notifications, QPointer<OnboardingPermissionsStep> self) -> QCoro::Task<void> {
        // A refusal unticks the box through setWantsNotifications(false), which asks nothing
        // further.
        const bool granted = co_await notifications->requestAuthorization();
        if (!granted && self)
            self->setWantsNotifications(false);
    }(m_services.notifications, this);
}

void OnboardingPermissionsStep::launchAtLoginChanged(bool enabled) {
    // Skips the write when the system already matches. This also ends the revert below, since
    // setLaunchAtLogin(loginItemEnabled()) comes back here with equal values.
    if (enabled == loginItemEnabled())
        return;
    // A missing setEnabled callback counts as a failure.
    const bool done = m_services.loginItem.setEnabled && m_services.loginItem.setEnabled(enabled);
    if (!done)
        setLaunchAtLogin(loginItemEnabled());
}

void OnboardingPermissionsStep::render() {
    m_notificationsBox->setChecked(m_wantsNotifications);
    m_launchBox->setChecked(m_launchAtLogin);
    // Without a service the caption uses notDetermined, which gives the step's own line.
    const auto status = m_services.notifications ? m_services.notifications->authorizationStatus()
                                                 : NotificationAuthorizationStatus::notDetermined;
    m_notificationsCaption->setText(notificationsCaptionText(status));
}

} // namespace Vemra
