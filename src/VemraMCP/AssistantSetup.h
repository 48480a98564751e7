#pragma once
// The texts that register Vemra as an MCP server with assistant applications:
// the server entry, its merge into Claude Desktop's configuration, a test
// whether that configuration already holds it, the command line for Claude
// Code and a JSON snippet for other clients. Every registration starts the
// same executable with "--mcp".
//
// The text operations are pure. Next to them, addToClaudeDesktop() and
// isInstalledInClaudeDesktop() do the file work for the settings: the merged
// configuration replaces the old one atomically, after a backup copy, and
// a configuration that cannot be read or understood is never touched.
#include "VemraMCP/JSONValue.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

namespace VemraMCP {

class AssistantSetup {
public:
    // The existing configuration is not a JSON object, its "mcpServers" is not
    // an object, or it holds something that rewriting it would change (bytes
    // that are not UTF-8, an unpaired surrogate escape, a number that would not
    // be written back as the same value, a key twice in one object).
    class ConfigError : public std::exception {
    public:
        enum class Kind { unreadableConfig };
        ConfigError() = default;
        explicit ConfigError(QString reason) : m_reason(std::move(reason)) {}
        Kind kind() const { return Kind::unreadableConfig; }
        // Why, in a sentence (for the log).
        const QString &reason() const { return m_reason; }
        const char *what() const noexcept override { return "unreadableConfig"; }

    private:
        QString m_reason;
    };

    inline static const QString serverName = QStringLiteral("vemra");
    inline static const QString argument = QStringLiteral("--mcp");
    inline static const QString claudeCodePrefix = QStringLiteral("claude mcp add --scope user vemra -- ");

    explicit AssistantSetup(QString executablePath) : m_executablePath(std::move(executablePath)) {}
    const QString &executablePath() const { return m_executablePath; }
    friend bool operator==(const AssistantSetup &, const AssistantSetup &) = default;

    // {"args": ["--mcp"], "command": <executable path>}
    JSONValue serverEntry() const;
    // {"mcpServers": {"vemra": <server entry>}}, pretty-printed with sorted keys.
    QString configSnippet() const;
    // "claude mcp add --scope user vemra -- " + the path as a shell word + " --mcp"
    QString claudeCodeCommand() const;
    // The application runs from a temporary location that changes on every
    // launch: inside the mount of an AppImage ("/tmp/.mount_Vemra…/").
    bool isTranslocated() const;

    // The new configuration file: the existing one (nothing, empty or blank
    // counts as empty) with the server entry put under "mcpServers"/"vemra",
    // every other value kept exactly. Throws ConfigError for a configuration it
    // cannot read, or cannot write back without changing another value.
    QByteArray claudeDesktopConfig(const std::optional<QByteArray> &existing) const;
    // The configuration registers this very executable under "vemra".
    bool isInstalled(const std::optional<QByteArray> &config) const;

    // A word for a POSIX shell: unchanged when every character is a letter, mark
    // or digit of any script or one of "/._-+", else single-quoted.
    static QString shellWord(const QString &text);

    // Whether the process arguments (argv[0] first, never compared) select the
    // bridge: any later argument equal to "--mcp".
    static bool selectsBridge(const QStringList &arguments);
    static bool selectsBridge(int argc, const char *const *argv);

    // The executable that assistants are to start: $APPIMAGE when set (the
    // running path of an AppImage changes on every launch), else this process's own.
    static QString currentExecutablePath();

    // --- Claude Desktop's configuration file ---------------------------------

    // <config home>/Claude/claude_desktop_config.json (~/.config on Linux).
    static QString claudeDesktopConfigPath();

    struct WriteResult {
        enum class Status {
            written,
            unreadableConfig,  // not a JSON object, "mcpServers" not an object, or a value that
                               // rewriting would change: left untouched (detail says why)
            unreadableFile,    // the file exists but cannot be read: left untouched
            backupFailed,      // the backup copy could not be written: nothing was changed
            writeFailed,       // the new file could not be written: the old one stays
        };
        Status status = Status::written;
        QString detail;        // the file error, where there is one
        QString backupPath;    // where the old file was copied (empty when there was none)
    };

    // Appended to the configuration file's name for the copy of its old bytes.
    inline static const QString backupExtension = QStringLiteral("vemra-backup");

    // Merges the server entry into the configuration at `path`. A symbolic link
    // is followed and its target rewritten; the old file is first copied to
    // "<target>.vemra-backup" with the same permissions.
    WriteResult addToClaudeDesktop(const QString &path = claudeDesktopConfigPath()) const;
    bool isInstalledInClaudeDesktop(const QString &path = claudeDesktopConfigPath()) const;

private:
    QString m_executablePath;
};

} // namespace VemraMCP
