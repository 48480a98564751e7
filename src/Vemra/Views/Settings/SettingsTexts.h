#pragma once
// The settings window's texts that depend on a state: the captions of the
// General tab, the Data tab's count line and the Assistants tab's status line.
// Texts that name the platform speak of "this computer" and "your desktop".
#include "Vemra/Assistant/AssistantServer.h"
#include "Vemra/Tracking/NotificationCenter.h"

#include <QString>

#include <optional>

namespace Vemra {

using AssistantStatus = AssistantServer::Status;

namespace SettingsTexts {

// The caption under "Notifications". Here the notification service asks the
// user nothing: "authorized" means it answers, "denied" that no service did.
QString notificationCaption(NotificationAuthorizationStatus status);
QString refreshCaption();
QString statisticsCaption();

// "%1 apps and %2 keywords are stored on this computer."
QString storedCaption(qint64 apps, qint64 keywords);
QString deleteFailedMessage();

// The warning line under the access toggle; nothing while off or running.
std::optional<QString> assistantStatusText(AssistantStatus status);
QString addedMessage();
QString unreadableConfigMessage();
QString notWrittenMessage();
QString notInstalledText();
QString translocatedWarning();

} // namespace SettingsTexts
} // namespace Vemra
