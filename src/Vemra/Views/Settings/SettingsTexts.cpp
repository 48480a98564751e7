/*
 * Builds the settings window's sentences that depend on a state, fresh on each call and translated
 * under the shared "SettingsView" context, so a tab can swap a caption whenever the state it
 * describes changes. The functions keep no state and may be called in any order.
 */
#include "Vemra/Views/Settings/SettingsTexts.h"
#include "Platform/Text.h"

#include <QCoreApplication>

namespace Vemra::SettingsTexts {

namespace {
// One translation context for every text here, so translators find these strings next to those of
// the settings views themselves.
QString tr(const char *text) { return QCoreApplication::translate("SettingsView", text); }
} // namespace

QString notificationCaption(NotificationAuthorizationStatus status) {
    switch (status) {
    case NotificationAuthorizationStatus::notDetermined:
        return tr("Vemra asks for permission the first time you switch this on.");
    case NotificationAuthorizationStatus::denied:
        return tr("No notification service answered on this desktop, so Vemra cannot show alerts.");
    // Every state in which the service answers gets the same line; provisional and ephemeral are
    // not told apart from authorized.
    case NotificationAuthorizationStatus::authorized:
    case NotificationAuthorizationStatus::provisional:
    case NotificationAuthorizationStatus::ephemeral:
        return tr("Your desktop delivers alerts for ranking changes.");
    }
    // Reached only for a value outside the enumerators, since every named one returns inside the
    // switch.
    return tr("Notification permission is unknown.");
}

QString refreshCaption() {
    return tr("Vemra checks once a day while it is running, and catches up after your computer wakes.");
}

QString statisticsCaption() {
    return tr("Counts of actions only, no keywords and no app names. A random installation id lets repeat use be "
              "told apart; it is not tied to you or your computer.");
}

QString storedCaption(qint64 apps, qint64 keywords) {
    // The nouns go in already translated, singular and plural apart, so the count helper can
    // choose the form; its two results fill %1 and %2 in that order.
    return tr("%1 and %2 are stored on this computer.")
        .arg(Platform::Text::counted(apps, tr("app"), tr("apps")),
             Platform::Text::counted(keywords, tr("keyword"), tr("keywords")));
}

QString deleteFailedMessage() { return tr("The data could not be deleted."); }

std::optional<QString> assistantStatusText(AssistantStatus status) {
    switch (status) {
    case AssistantStatus::off:
    // Off and running give no line, so the caller shows one only for the states in which access
    // cannot work.
    case AssistantStatus::running: return std::nullopt;
    case AssistantStatus::servedElsewhere:
        return tr("Another copy of Vemra on this computer is answering assistants. Quit it to use this one.");
    case AssistantStatus::failed: return tr("Vemra could not open assistant access. Quit and reopen Vemra.");
    case AssistantStatus::unavailable: return tr("Not available while Vemra runs without its database.");
    }
    return std::nullopt;
}

QString addedMessage() { return tr("Added. Quit and reopen Claude Desktop, then ask it about your rankings."); }

QString unreadableConfigMessage() {
    return tr("Claude Desktop's settings file could not be read, so Vemra left it alone. Use \u201CCopy JSON\u201D "
              "and add it by hand.");
}

QString notWrittenMessage() {
    return tr("Vemra could not write Claude Desktop's settings. Use \u201CCopy JSON\u201D and add it by hand.");
}

QString notInstalledText() { return tr("Claude Desktop is not installed on this computer."); }

// Matches the case AssistantSetup::isTranslocated() detects: an executable inside a ".mount_"
// directory, whose path a registration could not keep using across launches.
QString translocatedWarning() {
    return tr("Move Vemra out of the temporary AppImage mount first. This copy runs from a temporary location that "
              "changes on every launch.");
}

} // namespace Vemra::SettingsTexts
