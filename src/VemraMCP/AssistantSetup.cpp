/*
 * Produces what lets an assistant application start this executable as an MCP server with "--mcp",
 * and reads back whether a configuration already does so. The text builders (server entry,
 * snippet, shell command, merged configuration) rest on JSONValue. addToClaudeDesktop chains them
 * with file work in a fixed order: read the old file, merge in memory, create the folder, write a
 * backup, then replace the file, stopping at the first failure so the configuration changes only
 * in the last step. isInstalled reads leniently while the merge reads exactly, because only the
 * merge writes back.
 */
#include "VemraMCP/AssistantSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>

#include <algorithm>
#include <cstring>

namespace VemraMCP {

// Object members come out in the object's sorted key order, so "args" precedes "command" once
// encoded.
JSONValue AssistantSetup::serverEntry() const {
    return JSONValue::object({{"command", m_executablePath}, {"args", JSONValue::array({argument})}});
}

QString AssistantSetup::configSnippet() const {
    const JSONValue snippet = JSONValue::object({{"mcpServers", JSONValue::object({{serverName, serverEntry()}})}});
    return QString::fromUtf8(snippet.encodedPretty());
}

// Example: "/opt/My Apps/vemra" is quoted as '/opt/My Apps/vemra' because of the space, while
// "/usr/bin/vemra" stays bare; the result always ends with " --mcp".
QString AssistantSetup::claudeCodeCommand() const {
    return claudeCodePrefix + shellWord(m_executablePath) + u' ' + argument;
}

// Looks for any path component beginning ".mount_", as in "/tmp/.mount_VemraAbc/usr/bin/vemra"; a
// directory merely containing that text elsewhere in its name does not count.
bool AssistantSetup::isTranslocated() const {
    const QStringList parts = m_executablePath.split(u'/', Qt::SkipEmptyParts);
    return std::any_of(parts.cbegin(), parts.cend(), [](const QString &part) { return part.startsWith(u".mount_"); });
}

namespace {

// Classifies by Unicode general category, so letters, marks and digits of any script pass; spaces,
// quotes, "$", "*" and every other character force quoting.
bool isAllowedInShellWord(char32_t c) {
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Number_Letter:
    case QChar::Number_Other:
        return true;
    default:
        return c == U'/' || c == U'.' || c == U'_' || c == U'-' || c == U'+';
    }
}

// Blank means only the four JSON whitespace bytes, so a configuration file holding just a newline
// counts as empty and gets a fresh object.
bool hasNonBlankByte(const QByteArray &bytes) {
    for (char c : bytes)
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return true;
    return false;
}

} // namespace

QString AssistantSetup::shellWord(const QString &text) {
    bool plain = true;
    // Iterates code points rather than UTF-16 units, so a character beyond U+FFFF is classified
    // whole instead of as two surrogates.
    for (char32_t c : text.toUcs4()) {
        if (!isAllowedInShellWord(c)) {
            plain = false;
            break;
        }
    }
    if (plain)
        return text;
    QString quoted = text;
    // Inside single quotes nothing is special but the quote itself, so each one closes the
    // quoting, adds an escaped quote and reopens: "it's" becomes 'it'\''s'.
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// An absent, empty or blank file starts from an empty root, giving {"mcpServers": {"vemra":
// <entry>}}.
QByteArray AssistantSetup::claudeDesktopConfig(const std::optional<QByteArray> &existing) const {
    JSONValue::Object root;
    if (existing && hasNonBlankByte(*existing)) {
        // Read only what can be written back exactly: the file is rewritten
        // whole, and no value but Vemra's own entry may change.
        JSONValue::ParseRules rules;
        rules.exact = true;
        JSONValue::ParseFailure failure;
        const std::optional<JSONValue> parsed = JSONValue::parse(*existing, rules, &failure);
        if (!parsed)
            throw ConfigError(failure.description());
        // A valid document whose top level is an array, string or number cannot hold "mcpServers",
        // so it is refused rather than replaced.
        if (!parsed->asObject())
            throw ConfigError(QStringLiteral("Its top level is not an object."));
        root = *parsed->asObject();
    }
    JSONValue::Object servers;
    // A missing "mcpServers" starts empty; one of another type is refused, because replacing it
    // would drop whatever it held.
    if (auto member = root.find(QStringLiteral("mcpServers")); member != root.end()) {
        if (!member->second.asObject())
            throw ConfigError(QStringLiteral("Its \"mcpServers\" is not an object."));
        servers = *member->second.asObject();
    }
    // Replaces an older "vemra" entry, for example one naming a previous executable path, and
    // leaves every other server as it was.
    servers.insert_or_assign(serverName, serverEntry());
    root.insert_or_assign(QStringLiteral("mcpServers"), JSONValue(std::move(servers)));
    // Pretty-printed, with a final newline so the file ends in a line break.
    return JSONValue(std::move(root)).encodedPretty() + '\n';
}

bool AssistantSetup::isInstalled(const std::optional<QByteArray> &config) const {
    if (!config)
        return false;
    // Only read, as an assistant reads it: bytes that are not UTF-8 stand for U+FFFD.
    JSONValue::ParseRules rules;
    rules.replaceInvalidUTF8 = true;
    const std::optional<JSONValue> parsed = JSONValue::parse(*config, rules);
    // Unlike the merge, a file that does not parse, including an empty one, simply counts as not
    // installed.
    if (!parsed)
        return false;
    // Each lookup gives nothing when a level is missing or not an object, so the chain ends in
    // false for any shape but mcpServers.vemra.command as a string; the args are not compared.
    const auto servers = (*parsed)[QStringLiteral("mcpServers")];
    const auto entry = servers ? (*servers)[serverName] : std::nullopt;
    const auto command = entry ? (*entry)[QStringLiteral("command")] : std::nullopt;
    const auto text = command ? command->stringValue() : std::nullopt;
    return text && *text == m_executablePath;
}

// Index 0 is the program path and is skipped, so a program invoked under the name "--mcp" with no
// arguments does not select the bridge.
bool AssistantSetup::selectsBridge(const QStringList &arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i)
        if (arguments.at(i) == argument)
            return true;
    return false;
}

// The same test on raw argv, usable before any QApplication exists; null entries are stepped over.
bool AssistantSetup::selectsBridge(int argc, const char *const *argv) {
    for (int i = 1; i < argc; ++i)
        if (argv[i] && std::strcmp(argv[i], "--mcp") == 0)
            return true;
    return false;
}

QString AssistantSetup::currentExecutablePath() {
    // An empty APPIMAGE counts as unset.
    const QString appImage = qEnvironmentVariable("APPIMAGE");
    if (!appImage.isEmpty())
        return appImage;
    return QCoreApplication::applicationFilePath();
}

QString AssistantSetup::claudeDesktopConfigPath() {
    const QString configHome = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return QDir(configHome).filePath(QStringLiteral("Claude/claude_desktop_config.json"));
}

namespace {

// The file a path finally names, following symbolic links (also dangling ones),
// so that the atomic rewrite replaces the target and keeps the link.
QString resolveLinks(const QString &path) {
    QFileInfo info(path);
    if (!info.isSymLink())
        return path;
    // For a chain of links ending at an existing file, canonicalFilePath gives the absolute final
    // target; it is empty when that target is missing.
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    QString current = path;
    // A dangling link is followed by hand; the 40-hop limit stops a loop of links and returns
    // wherever the walk had got to.
    for (int hops = 0; hops < 40; ++hops) {
        QFileInfo link(current);
        if (!link.isSymLink())
            break;
        current = link.symLinkTarget();
    }
    return current;
}

bool writeAtomically(const QString &path, const QByteArray &bytes, std::optional<QFileDevice::Permissions> permissions,
                     QString *error) {
    // QSaveFile writes to a temporary file and puts it in place of the target only on commit(), so
    // a failure at any step leaves the old file whole.
    QSaveFile file(path);
    bool ok = file.open(QIODevice::WriteOnly);
    if (ok && permissions)
        ok = file.setPermissions(*permissions);
    // A short write counts as failure, the same as an open, permission or commit error.
    if (ok)
        ok = file.write(bytes) == bytes.size();
    if (ok)
        ok = file.commit();
    // error is written only on failure; cancelWriting discards the temporary file.
    if (!ok) {
        *error = file.errorString();
        file.cancelWriting();
    }
    return ok;
}

} // namespace

AssistantSetup::WriteResult AssistantSetup::addToClaudeDesktop(const QString &path) const {
    using Status = WriteResult::Status;
    WriteResult result;
    // Reading and writing both use the resolved target, so a symbolic link keeps pointing where it
    // did and the file it names is the one replaced.
    const QString target = resolveLinks(path);
    const QFileInfo info(target);

    std::optional<QByteArray> existing;
    // A missing file leaves existing empty, so the merge starts from an empty object and no backup
    // is made.
    if (info.exists()) {
        QFile file(target);
        // A folder at the path is reported as unreadable and not written over.
        if (info.isDir() || !file.open(QIODevice::ReadOnly)) {
            result.status = Status::unreadableFile;
            result.detail = info.isDir() ? QStringLiteral("It is a folder.") : file.errorString();
            return result;
        }
        existing = file.readAll();
        // readAll returns bytes even after a partial read, so the device's error state is checked
        // after it.
        if (file.error() != QFileDevice::NoError) {
            result.status = Status::unreadableFile;
            result.detail = file.errorString();
            return result;
        }
    }

    QByteArray merged;
    try {
        merged = claudeDesktopConfig(existing);
    } catch (const ConfigError &error) {
        result.status = Status::unreadableConfig;
        result.detail = error.reason();
        return result;
    }

    // mkpath also succeeds when the folder already exists, so this fails only when it cannot be
    // made.
    if (!QDir().mkpath(info.absolutePath())) {
        result.status = Status::writeFailed;
        result.detail = QStringLiteral("The folder %1 could not be created.").arg(info.absolutePath());
        return result;
    }
    if (existing) {
        // The old file may hold other servers' secrets: the copy gets its permissions.
        result.backupPath = target + u'.' + backupExtension;
        // The backup sits beside the target as <target>.vemra-backup; a later run replaces an
        // earlier backup.
        if (!writeAtomically(result.backupPath, *existing, info.permissions(), &result.detail)) {
            result.status = Status::backupFailed;
            return result;
        }
    }
    if (!writeAtomically(target, merged, std::nullopt, &result.detail)) {
        result.status = Status::writeFailed;
        return result;
    }
    result.status = Status::written;
    return result;
}

// Reads the given path as it is, without following links itself; a missing or unopenable file
// counts as not installed.
bool AssistantSetup::isInstalledInClaudeDesktop(const QString &path) const {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return isInstalled(std::nullopt);
    return isInstalled(file.readAll());
}

} // namespace VemraMCP
