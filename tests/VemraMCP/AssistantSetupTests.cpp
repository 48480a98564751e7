/*
 * Tests for AssistantSetup, which builds the MCP server entry for the running program, merges it
 * into an assistant's JSON configuration and writes that configuration to disk. The pure tests
 * check the entry, the printed snippet, the shell command line, argument matching and the merge of
 * configuration bytes in memory, including when a merge must be refused with a ConfigError. The
 * ClaudeDesktopFile fixture then runs addToClaudeDesktop on files in a fresh temporary folder,
 * checking each WriteResult status, the ".vemra-backup" copy, permissions and symbolic links. The
 * file tests rely on the merge tests: the bytes expected on disk are always claudeDesktopConfig of
 * the old bytes.
 */
#include "VemraMCP/AssistantSetup.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using VemraMCP::AssistantSetup;
using VemraMCP::JSONValue;
using Status = VemraMCP::AssistantSetup::WriteResult::Status;

namespace {

const QString executable = QStringLiteral("/opt/Vemra/bin/vemra");

// Fails the current test when the bytes are not JSON, but still returns an empty JSONValue, so the
// caller's comparisons run and report too.
JSONValue parsed(const QByteArray &bytes) {
    const auto value = JSONValue::parse(bytes);
    EXPECT_TRUE(value) << bytes.constData();
    return value.value_or(JSONValue());
}

QByteArray readFile(const QString &path) {
    QFile file(path);
    // A fixed marker instead of empty bytes, so an unreadable file never compares equal to an
    // expected empty content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

unsigned mode(const QString &path) {
    struct stat info {};
    // Keeps only the permission bits, so 0600 can be compared directly; a failed stat gives 0,
    // which matches no expected mode.
    return ::stat(path.toUtf8().constData(), &info) == 0 ? unsigned(info.st_mode & 0777) : 0u;
}

void writeFile(const QString &path, const QByteArray &bytes) {
    // Creates the parent folders first, because the fixture's path lies in a "Claude" folder that
    // does not exist yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// A configuration with a top-level key beside mcpServers and two other servers, one with an env
// object, so the merge must keep both levels untouched.
const QByteArray twoServers = R"({
    "globalShortcut": "Ctrl+Space",
    "mcpServers": {
        "files": {"command": "npx", "args": ["-y", "files-server", "/home/me"]},
        "notes": {"command": "/usr/bin/notes", "env": {"TOKEN": "secret"}}
    }
})";

} // namespace

TEST(AssistantSetup, SnippetAndEntryListArgsBeforeCommandWithPlainSlashes) {
    const AssistantSetup setup(executable);
    // The entry runs this executable with the single argument "--mcp".
    EXPECT_EQ(setup.serverEntry(), JSONValue::object({{"command", executable}, {"args", JSONValue::array({"--mcp"})}}));
    // The snippet prints keys in sorted order, which puts "args" before "command", indents by two
    // spaces and leaves the slashes of the path unescaped.
    EXPECT_EQ(setup.configSnippet(), QStringLiteral("{\n"
                                                    "  \"mcpServers\": {\n"
                                                    "    \"vemra\": {\n"
                                                    "      \"args\": [\n"
                                                    "        \"--mcp\"\n"
                                                    "      ],\n"
                                                    "      \"command\": \"/opt/Vemra/bin/vemra\"\n"
                                                    "    }\n"
                                                    "  }\n"
                                                    "}"));
    // Only a path under "/tmp/.mount_" counts as translocated; a folder merely named like a mount,
    // or the other layout shown, does not.
    EXPECT_TRUE(AssistantSetup(QStringLiteral("/tmp/.mount_VemraX1b2c3/usr/bin/vemra")).isTranslocated());
    EXPECT_FALSE(AssistantSetup(QStringLiteral("/private/var/folders/x/AppTranslocation/y/Vemra")).isTranslocated());
    EXPECT_FALSE(AssistantSetup(QStringLiteral("/home/me/.mountains/vemra")).isTranslocated());
    EXPECT_FALSE(setup.isTranslocated());
}

TEST(AssistantSetup, CommandLineQuotesThePathOnlyWhenTheShellNeedsIt) {
    const struct {
        const char *path;
        const char *word;
    } cases[] = {
        {"/opt/Vemra/bin/vemra", "/opt/Vemra/bin/vemra"},
        {"/home/zo\xC3\xAB/Vemra-1.0_x+y/vemra", "/home/zo\xC3\xAB/Vemra-1.0_x+y/vemra"},   // letters of any script
        {"/home/me/My Apps/vemra", "'/home/me/My Apps/vemra'"},
        {"/home/o'neil/vemra", "'/home/o'\\''neil/vemra'"},
        {"/tmp/$HOME/`x`;rm", "'/tmp/$HOME/`x`;rm'"},
        {"", ""},
    };
    for (const auto &c : cases) {
        // A path made only of letters of any script and the shown punctuation stays a bare word; a
        // space or a shell metacharacter wraps it in single quotes, and a quote inside becomes
        // '\'' (close, escaped quote, reopen). An empty path gives an empty word.
        EXPECT_EQ(AssistantSetup(QString::fromUtf8(c.path)).claudeCodeCommand(),
                  QStringLiteral("claude mcp add --scope user vemra -- ") + QString::fromUtf8(c.word) + QStringLiteral(" --mcp"))
            << c.path;
    }
}

TEST(AssistantSetup, MergeAddsTheEntryAndKeepsEverythingElse) {
    const AssistantSetup setup(executable);
    const JSONValue onlyVemra = JSONValue::object({{"mcpServers", JSONValue::object({{"vemra", setup.serverEntry()}})}});
    // No file, an empty file and a whitespace-only file are all treated as no configuration: each
    // merges into one holding just the vemra entry.
    for (const std::optional<QByteArray> &empty : {std::optional<QByteArray>(), std::optional<QByteArray>(""),
                                                   std::optional<QByteArray>(" \n\t\r\n")})
        EXPECT_EQ(parsed(setup.claudeDesktopConfig(empty)), onlyVemra);

    const QByteArray merged = setup.claudeDesktopConfig(twoServers);
    // The merged text never escapes "/" as "\/".
    EXPECT_FALSE(merged.contains("\\/"));
    const JSONValue config = parsed(merged);
    EXPECT_EQ(config["globalShortcut"], JSONValue("Ctrl+Space"));
    const JSONValue servers = *config["mcpServers"];
    // Three servers: the two kept ones and the added "vemra".
    EXPECT_EQ(servers.asObject()->size(), 3u);
    EXPECT_EQ(servers["files"], parsed(twoServers)["mcpServers"]->operator[]("files"));
    EXPECT_EQ(servers["notes"], parsed(twoServers)["mcpServers"]->operator[]("notes"));
    EXPECT_EQ(servers["vemra"], setup.serverEntry());
    EXPECT_TRUE(setup.isInstalled(merged));

    // Another copy registered before is replaced by this one.
    const QByteArray moved = AssistantSetup(QStringLiteral("/old/vemra")).claudeDesktopConfig(merged);
    EXPECT_FALSE(setup.isInstalled(moved));
    EXPECT_TRUE(setup.isInstalled(setup.claudeDesktopConfig(moved)));
}

TEST(AssistantSetup, UnreadableConfigurationsAreRefused) {
    const AssistantSetup setup(executable);
    // Each of these is refused rather than overwritten: a top-level array, truncated JSON,
    // non-JSON text, an "mcpServers" that is a string or an array, and an object with three extra
    // bytes before it.
    for (const char *bytes : {"[1, 2]", "{\"mcpServers\": ", "mcpServers = {}", R"({"mcpServers": "vemra"})",
                              R"({"mcpServers": []})", "\xEF\xBB\xBF{}"})
        EXPECT_THROW(setup.claudeDesktopConfig(QByteArray(bytes)), AssistantSetup::ConfigError) << bytes;

    // isInstalled answers false instead of throwing, for a missing file, non-JSON text, or a
    // "command" that is not a string.
    EXPECT_FALSE(setup.isInstalled(std::nullopt));
    EXPECT_FALSE(setup.isInstalled(QByteArray("not json")));
    EXPECT_FALSE(setup.isInstalled(QByteArray(R"({"mcpServers":{"vemra":{"command":7}}})")));
}

// The whole file is rewritten: every value but Vemra's entry must come back as
// it was. Values the rewrite could not keep refuse the merge; the rest survive.
TEST(AssistantSetup, TheMergeChangesNoOtherValueOrRefuses) {
    const AssistantSetup setup(executable);
    // Puts the value under test as the env of another server, with a top-level key after it, so
    // the value sits deep inside the rewritten text.
    const auto config = [](const QByteArray &other) {
        return QByteArray(R"({"mcpServers": {"other": {"command": "x", "env": )") + other + "}}, \"z\": 1}";
    };
    // Each of these would come back different after the rewrite, so the merge must throw a
    // ConfigError with a reason.
    const char *const changed[] = {
        "{\"NAME\": \"Jos\xe9\"}",                                  // Latin-1, not UTF-8
        R"({"EMOJI": "\ud83d"})",                                   // an unpaired surrogate escape
        R"({"LIMIT": 1e999})",                                      // would be written as null
        R"({"TINY": 1e-400})",                                      // would be written as 0.0
        R"({"ID": 12345678901234567891})",                          // beyond 64 bits: would lose digits
        R"({"PI": 3.14159265358979323846})",                        // more digits than a double keeps
        R"({"KEY": "a", "KEY": "b"})",                              // a key twice: one would be lost
    };
    // Reaching ADD_FAILURE means the merge returned without refusing.
    for (const char *other : changed) {
        try {
            setup.claudeDesktopConfig(config(other));
            ADD_FAILURE() << "merged " << other;
        } catch (const AssistantSetup::ConfigError &error) {
            EXPECT_FALSE(error.reason().isEmpty()) << other;
        }
    }
    // These survive the rewrite: escapes, surrogate pairs, NUL, raw UTF-8, integers up to 64 bits,
    // negative zero and decimals a double holds exactly.
    const char *const kept[] = {
        R"({"NAME": "Jos\u00e9 \/ Zo\u00EB", "EMOJI": "\ud83d\ude00", "NUL": "a\u0000b"})",
        R"({"N": [0, -0, 1.5, 1e2, 0.1, -2.5e-8, 9007199254740993, -9223372036854775808, 1.0]})",
        "{\"UTF8\": \"caf\xc3\xa9 \xf0\x9f\x98\x80\", \"EMPTY\": {}, \"LIST\": [[], null, true]}",
    };
    // Compared as parsed values, not as text, because the rewrite may format them differently;
    // only the second merge must reproduce the bytes exactly.
    for (const char *other : kept) {
        const JSONValue before = parsed(config(other));
        JSONValue after = parsed(setup.claudeDesktopConfig(config(other)));
        EXPECT_EQ(after["z"], before["z"]) << other;
        EXPECT_EQ((*after["mcpServers"])["other"], (*before["mcpServers"])["other"]) << other;
        // Read back, written again: the same text.
        const QByteArray merged = setup.claudeDesktopConfig(config(other));
        // Merging an already merged file changes nothing, so adding the entry twice leaves the
        // file as it was after the first time.
        EXPECT_EQ(setup.claudeDesktopConfig(merged), merged) << other;
    }
    // Reading whether Vemra is installed reads such a file as an assistant would.
    const QByteArray latin1 = "{\"mcpServers\": {\"vemra\": {\"command\": \"/opt/Vemra/bin/vemra\"}, \"o\": \"Jos\xe9\"}}";
    // The merge would refuse this file for its non-UTF-8 byte, yet isInstalled still finds the
    // matching command.
    EXPECT_TRUE(setup.isInstalled(latin1));
}

// Only an exact "--mcp" at any position after argv[0] selects the bridge; other case, a value
// suffix or a leading space do not.
TEST(AssistantSetup, BridgeIsSelectedByAnExactArgumentAfterTheProgramPath) {
    const struct {
        QStringList arguments;
        bool selects;
    } cases[] = {
        {{"vemra", "--mcp"}, true},
        {{"/usr/bin/vemra", "-v", "--mcp", "x"}, true},
        {{"vemra"}, false},
        {{"--mcp"}, false},   // the program path itself is never compared
        {{"vemra", "--MCP"}, false},
        {{"vemra", "--mcp=1"}, false},
        {{"vemra", " --mcp"}, false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(AssistantSetup::selectsBridge(c.arguments), c.selects) << c.arguments.join(u' ').toStdString();
        // Every UTF-8 array is in storage before any pointer is taken, so argv points into arrays
        // that later push_back calls can no longer move.
        std::vector<QByteArray> storage;
        std::vector<const char *> argv;
        for (const QString &argument : c.arguments)
            storage.push_back(argument.toUtf8());
        for (const QByteArray &argument : storage)
            argv.push_back(argument.constData());
        // The argc/argv overload must agree with the QStringList one for each case.
        EXPECT_EQ(AssistantSetup::selectsBridge(int(argv.size()), argv.data()), c.selects);
    }
}

// APPIMAGE, when set, wins over the running binary's path; it is unset at the end so later tests
// see the default.
TEST(AssistantSetup, ExecutablePathPrefersTheAppImage) {
    qunsetenv("APPIMAGE");
    EXPECT_EQ(AssistantSetup::currentExecutablePath(), QCoreApplication::applicationFilePath());
    qputenv("APPIMAGE", "/home/me/Apps/Vemra.AppImage");
    EXPECT_EQ(AssistantSetup::currentExecutablePath(), QStringLiteral("/home/me/Apps/Vemra.AppImage"));
    qunsetenv("APPIMAGE");
}

// --- Claude Desktop's file --------------------------------------------------------

class ClaudeDesktopFile : public ::testing::Test {
protected:
    // Each test gets its own temporary folder; the configuration file and its "Claude" folder do
    // not exist until a test creates them.
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("Claude/claude_desktop_config.json"));
    AssistantSetup setup{executable};
};

// Depends on XDG_CONFIG_HOME being set in the test environment; the file lives in its "Claude"
// folder.
TEST_F(ClaudeDesktopFile, LivesInTheConfigurationHome) {
    EXPECT_EQ(AssistantSetup::claudeDesktopConfigPath(),
              qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/Claude/claude_desktop_config.json"));
}

// With nothing to keep, no backup is made and backupPath stays empty.
TEST_F(ClaudeDesktopFile, AMissingFileIsCreated) {
    const auto result = setup.addToClaudeDesktop(path);
    EXPECT_EQ(result.status, Status::written);
    EXPECT_TRUE(result.backupPath.isEmpty());
    EXPECT_TRUE(setup.isInstalledInClaudeDesktop(path));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".vemra-backup")));
}

// ReadOwner|WriteOwner is mode 0600; both the backup and the rewritten file must keep it.
TEST_F(ClaudeDesktopFile, TheOldFileIsBackedUpWithItsPermissionsBeforeTheMerge) {
    writeFile(path, twoServers);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(setup.isInstalledInClaudeDesktop(path));

    const auto result = setup.addToClaudeDesktop(path);
    ASSERT_EQ(result.status, Status::written) << result.detail.toStdString();
    EXPECT_EQ(result.backupPath, path + QStringLiteral(".vemra-backup"));
    EXPECT_EQ(readFile(result.backupPath), twoServers);
    EXPECT_EQ(mode(result.backupPath), 0600u);
    EXPECT_EQ(mode(path), 0600u);
    EXPECT_EQ(readFile(path), setup.claudeDesktopConfig(twoServers));
    EXPECT_TRUE(setup.isInstalledInClaudeDesktop(path));
}

// A parse failure stops before any backup or write.
TEST_F(ClaudeDesktopFile, AnUnreadableConfigurationIsLeftUntouched) {
    writeFile(path, "{ \"mcpServers\": { broken");
    EXPECT_EQ(setup.addToClaudeDesktop(path).status, Status::unreadableConfig);
    EXPECT_EQ(readFile(path), QByteArray("{ \"mcpServers\": { broken"));
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".vemra-backup")));
}

// Byte 47 is the offset from zero of the non-UTF-8 byte inside "/home/Jos…" in the command string.
TEST_F(ClaudeDesktopFile, AConfigurationTheMergeWouldChangeIsLeftUntouchedAndTheReasonGiven) {
    const QByteArray latin1 = "{\"mcpServers\": {\"other\": {\"command\": \"/home/Jos\xe9/server\"}}}";
    writeFile(path, latin1);
    const auto result = setup.addToClaudeDesktop(path);
    EXPECT_EQ(result.status, Status::unreadableConfig);
    EXPECT_EQ(result.detail, QStringLiteral("It holds bytes that are not UTF-8 (at byte 47)."));
    EXPECT_EQ(readFile(path), latin1);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".vemra-backup")));

    // The offset 37 points at "1e999", so the number check runs before the check that finds
    // "mcpServers" is an array.
    writeFile(path, R"({"mcpServers": [], "limits": {"max": 1e999}})");
    EXPECT_EQ(setup.addToClaudeDesktop(path).detail,
              QStringLiteral("It holds a number that would not be written back unchanged (at byte 37)."));
    // With nothing else wrong, the same array now gives the structure reason.
    writeFile(path, R"({"mcpServers": []})");
    EXPECT_EQ(setup.addToClaudeDesktop(path).detail, QStringLiteral("Its \"mcpServers\" is not an object."));
}

TEST_F(ClaudeDesktopFile, AFileThatCannotBeReadIsLeftUntouched) {
    // A folder where the file should be makes reading fail; nothing may be written inside it.
    ASSERT_TRUE(QDir().mkpath(path));   // a folder in the file's place
    EXPECT_EQ(setup.addToClaudeDesktop(path).status, Status::unreadableFile);
    EXPECT_TRUE(QFileInfo(path).isDir());
    EXPECT_TRUE(QDir(path).isEmpty());
}

// Write-only permission makes the read fail; permissions are restored afterwards only so the test
// can read the file back.
TEST_F(ClaudeDesktopFile, AFileWithoutReadPermissionIsLeftUntouched) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads files without read permission";
    writeFile(path, twoServers);
    QFile::setPermissions(path, QFileDevice::WriteOwner);
    EXPECT_EQ(setup.addToClaudeDesktop(path).status, Status::unreadableFile);
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(path), twoServers);
    EXPECT_FALSE(QFileInfo::exists(path + QStringLiteral(".vemra-backup")));
}

// The link stays a link: the target is rewritten and the backup sits beside the target, not beside
// the link.
TEST_F(ClaudeDesktopFile, ASymbolicLinkIsKeptAndItsTargetRewritten) {
    const QString target = dir.filePath(QStringLiteral("dotfiles/claude.json"));
    writeFile(target, twoServers);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    // The link is relative, so the target is found from the link's own folder.
    ASSERT_TRUE(QFile::link(QStringLiteral("../dotfiles/claude.json"), path));

    const auto result = setup.addToClaudeDesktop(path);
    ASSERT_EQ(result.status, Status::written);
    EXPECT_TRUE(QFileInfo(path).isSymLink());
    EXPECT_EQ(readFile(target), setup.claudeDesktopConfig(twoServers));
    EXPECT_EQ(readFile(target + QStringLiteral(".vemra-backup")), twoServers);
    EXPECT_TRUE(setup.isInstalledInClaudeDesktop(path));

    // A link whose target does not exist yet: the target is created, the link stays.
    const QString dangling = dir.filePath(QStringLiteral("Claude/other.json"));
    // A dangling link: the missing target file is created through it.
    ASSERT_TRUE(QFile::link(dir.filePath(QStringLiteral("dotfiles/new.json")), dangling));
    EXPECT_EQ(setup.addToClaudeDesktop(dangling).status, Status::written);
    EXPECT_TRUE(QFileInfo(dangling).isSymLink());
    EXPECT_TRUE(setup.isInstalledInClaudeDesktop(dir.filePath(QStringLiteral("dotfiles/new.json"))));
}

// A folder at the backup path makes the backup fail, and the original must then still hold its old
// bytes, so the backup is taken before any rewrite.
TEST_F(ClaudeDesktopFile, AFailedBackupChangesNothing) {
    writeFile(path, twoServers);
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral(".vemra-backup")));   // nothing can be written there
    EXPECT_EQ(setup.addToClaudeDesktop(path).status, Status::backupFailed);
    EXPECT_EQ(readFile(path), twoServers);
}
