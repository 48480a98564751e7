// The Assistants tab: the access switch against the server's state, and
// Claude Desktop's set-up on a temporary HOME.
#include "Vemra/Views/Settings/AssistantSettings.h"
#include "Vemra/Views/Settings/AssistantSettingsView.h"
#include "Vemra/Views/Settings/SettingsForm.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "Vemra/Assistant/AssistantServer.h"
#include "VemraMCP/AssistantSettingsKeys.h"

#include "../ViewTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace Vemra;
using ViewTest::child;

namespace {

const QString executable = QStringLiteral("/opt/Vemra/bin/vemra");

// HOME and the configuration folder in a temporary folder while the test runs.
class AssistantSettingsTest : public ViewTest::ViewFixture {
protected:
    // Saves HOME and XDG_CONFIG_HOME before pointing both into the temporary folder, so the
    // standard locations read in makeSettings resolve under it; the first test checks that the
    // model's config path equals configPath().
    void SetUp() override {
        ViewFixture::SetUp();
        previousHome = qgetenv("HOME");
        previousConfig = qgetenv("XDG_CONFIG_HOME");
        qputenv("HOME", home.path().toUtf8());
        qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    }
    // Restores the saved variables before the base tear-down; the temporary folders themselves go
    // when their destructors run.
    void TearDown() override {
        qputenv("HOME", previousHome);
        qputenv("XDG_CONFIG_HOME", previousConfig);
        ViewFixture::TearDown();
    }
    // Builds a new model on each call from the current HOME, with the application folders replaced
    // by one folder inside it, so only desktop entries a test writes there are looked at in that
    // list.
    std::unique_ptr<AssistantSettings> makeSettings(const QString &path = executable) {
        AssistantSettings::Locations locations = AssistantSettings::Locations::standard();
        locations.applicationFolders = {home.filePath("applications")};
        return std::make_unique<AssistantSettings>(server.get(), VemraMCP::AssistantSetup(path), defaults, locations);
    }
    // The client's settings file under the temporary configuration folder; the backup path below
    // is this path with a suffix added.
    QString configPath() const { return home.filePath(".config/Claude/claude_desktop_config.json"); }
    QString backupPath() const { return configPath() + ".vemra-backup"; }
    // Creates the parent folders first, since each test starts with an empty HOME; a failed ASSERT
    // here returns only from this helper, not from the calling test.
    void writeConfig(const QByteArray &bytes) {
        QDir().mkpath(QFileInfo(configPath()).absolutePath());
        QFile file(configPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    // A missing or unreadable file reads as empty bytes, the same as an empty file; tests that
    // must tell these apart also use QFileInfo::exists.
    static QByteArray read(const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Members are built in declaration order, which the later ones need: defaults and socketPath
    // use folder, and server uses socketPath.
    QTemporaryDir home;
    QByteArray previousHome;
    QByteArray previousConfig;
    // Holds the defaults file and the socket, apart from the temporary HOME.
    QTemporaryDir folder;
    Platform::UserDefaults defaults{folder.filePath("defaults.ini")};
    // The real server on a socket of this test (its tools are never called here).
    QString socketPath = folder.filePath("mcp.sock");
    // The model takes server.get() when makeSettings runs, so a test that replaces this pointer
    // must do so before it makes its settings.
    std::unique_ptr<AssistantServer> server =
        std::make_unique<AssistantServer>(AssistantTools{}, socketPath);
};

} // namespace

// With no configuration folder and no desktop entry, the model reports the client missing; the
// view then hides the add button and the badge and shows the reason, even with access switched on.
TEST_F(AssistantSettingsTest, WithoutClaudesFolderItIsNotInstalled) {
    auto settings = makeSettings();
    EXPECT_EQ(settings->locations().configPath, configPath());
    EXPECT_FALSE(settings->isClaudeDesktopPresent());
    EXPECT_EQ(settings->resultLine(), "Claude Desktop is not installed on this computer.");

    AssistantSettingsView view(std::move(settings));
    view.model().setEnabled(true);
    showWindow(view, {460, 640});
    EXPECT_TRUE(view.addButton()->isHidden());
    EXPECT_TRUE(child<PillBadge>(view, "assistants.added")->isHidden());
    EXPECT_EQ(child<TextLabel>(view, "assistants.result")->text(), "Claude Desktop is not installed on this computer.");

    // A desktop entry is enough to count as installed.
    QDir().mkpath(home.filePath("applications"));
    // Presence is asked again after the view exists: the entry written now is enough for the same
    // model to report the client present.
    QFile entry(home.filePath("applications/claude-desktop.desktop"));
    ASSERT_TRUE(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nName=Claude\n");
    entry.close();
    EXPECT_TRUE(view.model().isClaudeDesktopPresent());
}

// Only the configuration folder exists: adding writes exactly what the setup builds from no
// earlier content, and with no old bytes there is no backup.
TEST_F(AssistantSettingsTest, AFolderWithoutAFileGetsAFileWithOnlyVemraAndNoBackup) {
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    AssistantSettingsView view(makeSettings());
    view.model().setEnabled(true);
    showWindow(view, {460, 640});
    ASSERT_FALSE(view.addButton()->isHidden());
    // Before any add the result label is hidden, so only the button shows.
    EXPECT_FALSE(child<TextLabel>(view, "assistants.result")->isVisibleTo(&view));
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    EXPECT_EQ(read(configPath()), VemraMCP::AssistantSetup(executable).claudeDesktopConfig(std::nullopt));
    EXPECT_FALSE(QFileInfo::exists(backupPath()));
    EXPECT_TRUE(view.addButton()->isHidden());
    EXPECT_FALSE(child<PillBadge>(view, "assistants.added")->isHidden());
    EXPECT_EQ(child<TextLabel>(view, "assistants.result")->text(),
              "Added. Quit and reopen Claude Desktop, then ask it about your rankings.");
}

// Each case writes its own bytes and removes any backup from the case before, so the backup
// checked here is the one this add made.
TEST_F(AssistantSettingsTest, OtherServersAndKeysStayAndTheOldBytesAreBackedUp) {
    const QByteArray cases[] = {
        "{\"globalShortcut\": \"Ctrl+Space\", \"mcpServers\": {\"files\": {\"command\": \"npx\"}}}",
        "",        // an empty file: an empty backup
        " \n\t",   // blanks only
    };
    for (const QByteArray &old : cases) {
        writeConfig(old);
        QFile::remove(backupPath());
        auto settings = makeSettings();
        // loadState reads the file before the first check; after the add the model reports the new
        // state without another load.
        settings->loadState();
        EXPECT_FALSE(settings->isInClaudeDesktop());
        settings->addToClaudeDesktop();
        EXPECT_TRUE(settings->isInClaudeDesktop());
        ASSERT_TRUE(QFileInfo::exists(backupPath()));
        // The backup keeps the old bytes exactly, empty and blank-only files included.
        EXPECT_EQ(read(backupPath()), old);
        const QByteArray merged = read(configPath());
        // The written file must match the setup's own merge of the old bytes and be recognised by
        // isInstalled, tying the model's writing to its reading.
        EXPECT_EQ(merged, settings->setup().claudeDesktopConfig(old));
        EXPECT_TRUE(settings->setup().isInstalled(merged));
        // Empty and blank files have no keys to keep, so only the case with content checks that
        // the other key and the other server survived.
        if (!old.trimmed().isEmpty()) {
            EXPECT_TRUE(merged.contains("\"globalShortcut\": \"Ctrl+Space\""));
            EXPECT_TRUE(merged.contains("\"files\""));
        }
        // Shown again, the tab reads the file and shows "Added".
        auto again = makeSettings();
        again->loadState();
        EXPECT_TRUE(again->isInClaudeDesktop());
    }
}

// Three contents the add will not merge: text that is not JSON, a servers entry that is a list,
// and an array at the top; each stays byte for byte, gets no backup and gives the read-failure
// line.
TEST_F(AssistantSettingsTest, AFileItCannotReadOrUnderstandIsLeftAlone) {
    const QByteArray cases[] = {
        "not json at all",
        "{\"mcpServers\": [\"a list\"]}",
        "[1, 2, 3]",
    };
    for (const QByteArray &old : cases) {
        writeConfig(old);
        auto settings = makeSettings();
        settings->addToClaudeDesktop();
        EXPECT_EQ(read(configPath()), old);
        EXPECT_FALSE(QFileInfo::exists(backupPath()));
        EXPECT_FALSE(settings->isInClaudeDesktop());
        EXPECT_EQ(settings->resultLine(), "Claude Desktop's settings file could not be read, so Vemra left it "
                                          "alone. Use \u201CCopy JSON\u201D and add it by hand.");
    }

    // Something that exists but cannot be read as a file (here a folder in its place).
    QFile::remove(configPath());
    // Making a folder at the file's own path leaves a path that exists yet cannot be read as a
    // file.
    ASSERT_TRUE(QDir().mkpath(configPath()));
    auto settings = makeSettings();
    settings->addToClaudeDesktop();
    EXPECT_TRUE(QFileInfo(configPath()).isDir());
    // The folder stays empty: the add neither writes into it nor replaces it.
    EXPECT_TRUE(QDir(configPath()).isEmpty());
    EXPECT_FALSE(QFileInfo::exists(backupPath()));
    // Both accessors give the same text here; resultLine is optional, hence the arrow below.
    EXPECT_EQ(settings->claudeDesktopMessage(), settings->resultLine());
    EXPECT_TRUE(settings->resultLine()->startsWith("Claude Desktop's settings file could not be read"));
}

TEST_F(AssistantSettingsTest, AFileWithoutPermissionsIsLeftAlone) {
    // Mode 000 does not stop the superuser from reading, so the failure would not happen there.
    if (::geteuid() == 0)
        GTEST_SKIP() << "the superuser reads files of mode 000 (the folder case covers an unreadable file)";
    writeConfig("{\"mcpServers\": {}}");
    QFile::setPermissions(configPath(), {});
    auto settings = makeSettings();
    settings->addToClaudeDesktop();
    // Permissions go back to owner read and write before the check, so read() can open the file.
    QFile::setPermissions(configPath(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(read(configPath()), QByteArray("{\"mcpServers\": {}}"));
    EXPECT_FALSE(QFileInfo::exists(backupPath()));
    EXPECT_TRUE(settings->resultLine()->startsWith("Claude Desktop's settings file could not be read"));
}

// A folder at the backup path makes the backup fail; the settings file then keeps its old bytes
// and the line reports a write failure rather than a read failure.
TEST_F(AssistantSettingsTest, AFailedBackupWritesNothing) {
    writeConfig("{}");
    ASSERT_TRUE(QDir().mkpath(backupPath()));   // nothing can be written there
    auto settings = makeSettings();
    settings->addToClaudeDesktop();
    EXPECT_EQ(read(configPath()), QByteArray("{}"));
    EXPECT_FALSE(settings->isInClaudeDesktop());
    EXPECT_EQ(settings->resultLine(),
              "Vemra could not write Claude Desktop's settings. Use \u201CCopy JSON\u201D and add it by hand.");
}

// "Added." stands under the row only while the file names Vemra: once the file
// can no longer be read (or is gone), the tab offers the button again and
// says nothing was added.
TEST_F(AssistantSettingsTest, TheAddedLineShowsOnlyWhileTheAddStands) {
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    AssistantSettingsView view(makeSettings());
    view.model().setEnabled(true);
    showWindow(view, {460, 640});
    auto *result = child<TextLabel>(view, "assistants.result");
    EXPECT_FALSE(result->isVisibleTo(&view));
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    ASSERT_TRUE(view.model().isInClaudeDesktop());
    EXPECT_TRUE(result->text().startsWith("Added."));

    // After a successful add, the file is first replaced by unreadable text, then removed; in both
    // cases the tab must offer the button again.
    const std::optional<QByteArray> afterwards[] = {QByteArray("not json any more"), std::nullopt /* removed */};
    for (const auto &bytes : afterwards) {
        SCOPED_TRACE(bytes ? "unreadable" : "removed");
        // Each round removes the file first; in the removed case nothing is written back.
        QFile::remove(configPath());
        if (bytes)
            writeConfig(*bytes);
        // Hiding and showing stands for the tab coming into view again, which makes it read the
        // file afresh.
        view.hide();
        view.show();   // the tab comes into view again
        EXPECT_FALSE(view.model().isInClaudeDesktop());
        EXPECT_FALSE(view.addButton()->isHidden());
        EXPECT_TRUE(child<PillBadge>(view, "assistants.added")->isHidden());
        // The label may still be visible with other text, so only a visible "Added." line fails.
        EXPECT_FALSE(result->isVisibleTo(&view) && result->text().startsWith("Added."));
        EXPECT_FALSE(view.model().resultLine().value_or(QString()).startsWith("Added."));
    }

    // Adding again to the unreadable file says why nothing was added.
    writeConfig("not json any more");
    QTest::mouseClick(view.addButton(), Qt::LeftButton);
    EXPECT_TRUE(result->text().startsWith("Claude Desktop's settings file could not be read"));
    view.hide();
    view.show();
    EXPECT_TRUE(result->text().startsWith("Claude Desktop's settings file could not be read"));
}

// Access starts off: the toggle is unchecked and the connect section hidden.
TEST_F(AssistantSettingsTest, TheSwitchStartsAndStopsTheServer) {
    AssistantSettingsView view(makeSettings());
    showWindow(view, {460, 640});
    auto *toggle = view.toggle();
    auto *connect = child(view, "assistants.connect");
    EXPECT_FALSE(toggle->isChecked());
    EXPECT_TRUE(connect->isHidden());

    // One click stores true and starts the server; while it runs the status label is hidden.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(defaults.storedBool(VemraMCP::AssistantSettingsKeys::enabled), true);
    EXPECT_EQ(server->status(), AssistantStatus::running);
    EXPECT_FALSE(connect->isHidden());
    EXPECT_TRUE(child<TextLabel>(view, "assistants.status")->isHidden());

    // A second click stores false, stops the server and hides the connect section again.
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(defaults.storedBool(VemraMCP::AssistantSettingsKeys::enabled), false);
    EXPECT_EQ(server->status(), AssistantStatus::off);
    EXPECT_TRUE(connect->isHidden());
}

// Another server started first on the same socket path holds it, so this test's server, once
// switched on, reports servedElsewhere; the connect section still shows.
TEST_F(AssistantSettingsTest, AnotherCopyServingIsShownAndConnectStays) {
    AssistantServer other(AssistantTools{}, socketPath);
    other.start();
    ASSERT_EQ(other.status(), AssistantStatus::running);
    AssistantSettingsView view(makeSettings());
    showWindow(view, {460, 640});
    QTest::mouseClick(view.toggle(), Qt::LeftButton);
    EXPECT_EQ(server->status(), AssistantStatus::servedElsewhere);
    EXPECT_EQ(child<TextLabel>(view, "assistants.status")->text(),
              "Another copy of Vemra on this computer is answering assistants. Quit it to use this one.");
    EXPECT_FALSE(child(view, "assistants.connect")->isHidden());
}

TEST_F(AssistantSettingsTest, WithoutADatabaseTheSwitchCannotChange) {
    // Replaced with no tools before makeSettings reads the pointer; the toggle then shows the
    // stored true but is disabled, so the click below leaves the stored value as it was.
    server = std::make_unique<AssistantServer>(std::nullopt, socketPath);
    defaults.setValue(VemraMCP::AssistantSettingsKeys::enabled, true);
    AssistantSettingsView view(makeSettings());
    showWindow(view, {460, 640});
    auto *toggle = view.toggle();
    EXPECT_TRUE(toggle->isChecked());   // the stored value
    EXPECT_FALSE(toggle->isEnabled());
    EXPECT_TRUE(child(view, "assistants.connect")->isHidden());
    EXPECT_FALSE(child(view, "assistants.example")->isVisibleTo(&view));
    EXPECT_EQ(child<TextLabel>(view, "assistants.status")->text(),
              "Not available while Vemra runs without its database.");
    QTest::mouseClick(toggle, Qt::LeftButton);
    EXPECT_EQ(defaults.storedBool(VemraMCP::AssistantSettingsKeys::enabled), true);
}

// From a path under a temporary mount folder, the add button shows but is disabled, next to a
// notice; both copy buttons still carry that path with --mcp.
TEST_F(AssistantSettingsTest, FromAnAppImageMountTheButtonWaitsButTheCopiesWork) {
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    AssistantSettingsView view(makeSettings("/tmp/.mount_VemraAb12Cd/usr/bin/vemra"));
    view.model().setEnabled(true);
    showWindow(view, {460, 640});
    EXPECT_FALSE(child<TextLabel>(view, "assistants.translocated")->isHidden());
    EXPECT_FALSE(view.addButton()->isHidden());
    EXPECT_FALSE(view.addButton()->isEnabled());
    auto *command = child<CopyButton>(view, "assistants.copyCommand");
    EXPECT_TRUE(command->isEnabled());
    EXPECT_EQ(command->copyText(), "claude mcp add --scope user vemra -- /tmp/.mount_VemraAb12Cd/usr/bin/vemra --mcp");
    EXPECT_TRUE(child<CopyButton>(view, "assistants.copyJSON")->copyText().contains("\"--mcp\""));
}

TEST_F(AssistantSettingsTest, Screenshots) {
    QDir().mkpath(QFileInfo(configPath()).absolutePath());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        // The scheme override is shared appearance state, set before each view is made.
        Appearance::shared().setSchemeOverride(scheme);
        const QString suffix = scheme == ColorScheme::light ? "light" : "dark";
        defaults.setValue(VemraMCP::AssistantSettingsKeys::enabled, true);
        AssistantSettingsView view(makeSettings());
        showWindow(view, {460, 640});
        EXPECT_TRUE(ViewTest::laidOutWhole(view));
        EXPECT_FALSE(view.model().isInClaudeDesktop());
        ViewTest::saveScreenshot(view, "settings-assistants-" + suffix);

        view.model().addToClaudeDesktop();
        // Lets the view take in the model's change before its layout and text are checked.
        QCoreApplication::processEvents();
        EXPECT_TRUE(ViewTest::laidOutWhole(view));
        EXPECT_TRUE(view.model().isInClaudeDesktop());
        ASSERT_TRUE(view.model().resultLine());
        EXPECT_TRUE(ViewTest::showsText(view, *view.model().resultLine()));
        ViewTest::saveScreenshot(view, "settings-assistants-added-" + suffix);
        // Removing the file and its backup makes the next scheme start from the not-added state.
        QFile::remove(configPath());
        QFile::remove(backupPath());
    }
}
