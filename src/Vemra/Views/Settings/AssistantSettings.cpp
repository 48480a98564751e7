/*
 * Holds the state of the assistant settings tab without widgets and emits changed after each
 * action so a view can redraw. loadState reads the stored switch and whether the config file
 * already names Vemra. setEnabled stores the switch and starts or stops the server.
 * addToClaudeDesktop writes the config through the setup object and turns the result status into a
 * user message. The presence check and resultLine are worked out on each call from the filesystem
 * and the kept message.
 */
#include "Vemra/Views/Settings/AssistantSettings.h"

#include "Platform/Log.h"
#include "VemraMCP/AssistantSettingsKeys.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace Vemra {

namespace {

// Desktop entries Claude Desktop installs under: "claude-desktop.desktop",
// "Claude.desktop", "com.anthropic.claude….desktop" and the like.
bool isClaudeDesktopEntry(const QString &fileName) {
    // Lower-casing first makes the match ignore case, so "Claude.desktop" is tested as
    // "claude.desktop".
    const QString name = fileName.toLower();
    return name.endsWith(QLatin1String(".desktop")) &&
           (name.startsWith(QLatin1String("claude")) || name.startsWith(QLatin1String("com.anthropic.claude")));
}

} // namespace

AssistantSettings::Locations AssistantSettings::Locations::standard() {
    return {VemraMCP::AssistantSetup::claudeDesktopConfigPath(),
            QStandardPaths::standardLocations(QStandardPaths::ApplicationsLocation)};
}

AssistantSettings::AssistantSettings(AssistantServer *server, VemraMCP::AssistantSetup setup,
                                     Platform::UserDefaults &defaults, Locations locations, QObject *parent)
    : QObject(parent), m_server(server), m_setup(std::move(setup)), m_defaults(defaults),
      m_locations(std::move(locations)) {
    // Without a server there is nothing to forward, and status reads as off.
    if (m_server)
        connect(m_server, &AssistantServer::statusChanged, this, &AssistantSettings::changed);
}

AssistantStatus AssistantSettings::status() const { return m_server ? m_server->status() : AssistantStatus::off; }

std::optional<QString> AssistantSettings::statusText() const { return SettingsTexts::assistantStatusText(status()); }

bool AssistantSettings::isClaudeDesktopPresent() const {
    // The folder that would hold the config file counts even when the file itself does not exist
    // yet.
    if (QFileInfo::exists(QFileInfo(m_locations.configPath).absolutePath()))
        return true;
    for (const QString &folder : m_locations.applicationFolders) {
        const QDir dir(folder);
        // Only readable regular files matching *.desktop are listed, and each name is then checked
        // again by isClaudeDesktopEntry. A missing or unreadable folder lists nothing.
        for (const QString &entry : dir.entryList({QStringLiteral("*.desktop")}, QDir::Files | QDir::Readable))
            if (isClaudeDesktopEntry(entry))
                return true;
    }
    return false;
}

std::optional<QString> AssistantSettings::resultLine() const {
    // A message from the last add takes precedence over the not-installed note.
    if (m_message)
        return m_message;
    if (!isClaudeDesktopPresent())
        return SettingsTexts::notInstalledText();
    return std::nullopt;
}

void AssistantSettings::loadState() {
    // The switch reads as off when nothing is stored.
    m_enabled = m_defaults.boolValue(VemraMCP::AssistantSettingsKeys::enabled, false);
    m_inClaudeDesktop = m_setup.isInstalledInClaudeDesktop(m_locations.configPath);
    // "Added." holds only while the file names Vemra: one that can no longer be
    // read, or is gone, offers the button again with nothing said as added.
    if (m_added && !m_inClaudeDesktop) {
        m_added = false;
        m_message.reset();
    }
    emit changed();
}

void AssistantSettings::setEnabled(bool enabled) {
    // The default is written before the server is told. changed fires even when the value did not
    // change.
    m_enabled = enabled;
    m_defaults.setValue(VemraMCP::AssistantSettingsKeys::enabled, enabled);
    if (m_server) {
        if (enabled)
            m_server->start();
        else
            m_server->stop();
    }
    emit changed();
}

void AssistantSettings::addToClaudeDesktop() {
    using Status = VemraMCP::AssistantSetup::WriteResult::Status;
    const auto result = m_setup.addToClaudeDesktop(m_locations.configPath);
    // Cleared first, so every outcome except written leaves m_added false, which the check in
    // loadState depends on.
    m_added = false;
    switch (result.status) {
    case Status::written:
        // Set without reading the file again, so the view switches to the added state at once.
        m_inClaudeDesktop = true;
        m_added = true;
        m_message = SettingsTexts::addedMessage();
        break;
    // Both unreadable statuses show the user the same message; they differ only in the logged
    // text.
    case Status::unreadableConfig:
        qCWarning(Platform::Log::assistants).noquote()
            << QStringLiteral("Claude Desktop config left as it is: %1").arg(result.detail);
        m_message = SettingsTexts::unreadableConfigMessage();
        break;
    case Status::unreadableFile:
        qCWarning(Platform::Log::assistants).noquote()
            << QStringLiteral("Claude Desktop config not read: %1").arg(result.detail);
        m_message = SettingsTexts::unreadableConfigMessage();
        break;
    case Status::backupFailed:
    // Both failures share one message; result.detail goes only to the log, at critical level.
    case Status::writeFailed:
        qCCritical(Platform::Log::assistants).noquote()
            << QStringLiteral("Claude Desktop config not written: %1").arg(result.detail);
        m_message = SettingsTexts::notWrittenMessage();
        break;
    }
    emit changed();
}

} // namespace Vemra
