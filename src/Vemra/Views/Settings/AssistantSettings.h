#pragma once
// What the Assistants tab of the settings shows and does, without widgets:
// assistant access on or off (the user default "assistants.enabled" and the
// assistant server), the server's problem, and registering Vemra with Claude
// Desktop, Claude Code and other MCP clients.
//
// Claude Desktop counts as installed when its configuration folder
// (~/.config/Claude) exists or a desktop entry for it is found in the
// applications folders. "Add to Claude Desktop" merges Vemra's entry into the
// configuration file through VemraMCP::AssistantSetup: only a missing file
// counts as empty; a file that exists but cannot be read, or is not a JSON
// object (or whose "mcpServers" is not one), is left untouched; a symbolic
// link is followed and its target rewritten; the old bytes are copied to
// "<file>.vemra-backup" before the new file replaces the old one atomically.
// Main thread only.
#include "Vemra/Views/Settings/SettingsTexts.h"

#include "Platform/UserDefaults.h"
#include "VemraMCP/AssistantSetup.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <optional>

namespace Vemra {

class AssistantSettings : public QObject {
    Q_OBJECT
public:
    struct Locations {
        QString configPath;                 // Claude Desktop's configuration file
        QStringList applicationFolders;     // where desktop entries are looked for
        static Locations standard();
    };

    // `server` may be null: the tab then reads as off and switching starts nothing.
    AssistantSettings(AssistantServer *server, VemraMCP::AssistantSetup setup,
                      Platform::UserDefaults &defaults = Platform::UserDefaults::standard(),
                      Locations locations = Locations::standard(), QObject *parent = nullptr);

    const VemraMCP::AssistantSetup &setup() const { return m_setup; }
    const Locations &locations() const { return m_locations; }

    bool isEnabled() const { return m_enabled; }
    AssistantStatus status() const;
    // The warning under the switch; nothing while off or running.
    std::optional<QString> statusText() const;
    // The switch is disabled while the server is unavailable.
    bool canToggle() const { return status() != AssistantStatus::unavailable; }
    // The "Connect" and example sections show while access is on and possible.
    bool showsConnect() const { return m_enabled && status() != AssistantStatus::unavailable; }

    bool isInClaudeDesktop() const { return m_inClaudeDesktop; }
    // The configuration folder exists, or a desktop entry for Claude Desktop does.
    bool isClaudeDesktopPresent() const;
    // Runs from inside an AppImage mount (a location that changes on every launch).
    bool isTranslocated() const { return m_setup.isTranslocated(); }
    const std::optional<QString> &claudeDesktopMessage() const { return m_message; }
    // The line under the Claude Desktop row: the last result, else (when Claude
    // Desktop is missing) that it is not installed, else nothing. "Added." stays
    // only while the file still names Vemra when the tab comes into view again.
    std::optional<QString> resultLine() const;

    // The tab came into view: the stored switch and whether Claude Desktop names Vemra.
    void loadState();
    void setEnabled(bool enabled);
    void addToClaudeDesktop();

signals:
    void changed();

private:
    QPointer<AssistantServer> m_server;
    VemraMCP::AssistantSetup m_setup;
    Platform::UserDefaults &m_defaults;
    Locations m_locations;
    bool m_enabled = false;
    bool m_inClaudeDesktop = false;
    bool m_added = false;   // m_message tells of a successful add
    std::optional<QString> m_message;
};

} // namespace Vemra
