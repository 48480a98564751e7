// Launch at login as an XDG autostart entry, on a temporary XDG_CONFIG_HOME.
#include "Vemra/Shell/LoginItem.h"

#include "support/LogCapture.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using Vemra::LoginItem;

namespace {

// Points XDG_CONFIG_HOME at `path` while it lives.
class ConfigHome {
public:
    // Reads the old value before writing the new one, so the destructor can put it back when the
    // guard leaves scope.
    explicit ConfigHome(const QString &path) : m_previous(qgetenv("XDG_CONFIG_HOME")) {
        qputenv("XDG_CONFIG_HOME", path.toUtf8());
    }
    ~ConfigHome() { qputenv("XDG_CONFIG_HOME", m_previous); }

private:
    // The value XDG_CONFIG_HOME had before this guard set it, written back by the destructor.
    QByteArray m_previous;
};

// Member order matters: dir is declared first, so its path exists when home and entry are built
// from it, and home is destroyed, restoring the variable, before dir removes the folder.
class LoginItemTest : public ::testing::Test {
public:
    QTemporaryDir dir;
    ConfigHome home{dir.path()};
    // The path LoginItem::entryPath() must give under the temporary config home, as the first test
    // checks.
    QString entry = dir.path() + "/autostart/com.velquarisoft.Vemra.desktop";

    // Makes the autostart folder first, since a fresh config home has none; a failed ASSERT here
    // ends only this helper, not the calling test.
    void write(const QByteArray &text) {
        QDir().mkpath(dir.path() + "/autostart");
        QFile file(entry);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
};

TEST_F(LoginItemTest, OnWritesTheEntryAndOffRemovesIt) {
    EXPECT_EQ(LoginItem::entryPath(), entry);
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::statusText(), "Off");

    // Enabling writes an entry for the running test binary, whose path the Exec check below
    // expects.
    ASSERT_TRUE(LoginItem::setEnabled(true));
    ASSERT_TRUE(QFile::exists(entry));
    EXPECT_TRUE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::statusText(), "Enabled");
    QFile file(entry);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith("[Desktop Entry]\nType=Application\nName=Vemra\n")) << text.toStdString();
    // The expected text wraps the path in bare quotes, which holds only while that path has no
    // character quoteExecArgument escapes.
    EXPECT_TRUE(text.contains("\nExec=\"" + QCoreApplication::applicationFilePath() + "\"\n")) << text.toStdString();
    EXPECT_TRUE(LoginItem::setEnabled(true));   // again: same file

    ASSERT_TRUE(LoginItem::setEnabled(false));
    EXPECT_FALSE(QFile::exists(entry));
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::statusText(), "Off");
    EXPECT_TRUE(LoginItem::setEnabled(false));   // nothing to remove is no failure
}

// Each case overwrites the same file, so every status read sees that case's text alone; none of
// them reads as enabled.
TEST_F(LoginItemTest, EntriesWrittenByOthersMapToTheFourStates) {
    const QByteArray exec = "Exec=" + LoginItem::quoteExecArgument(QCoreApplication::applicationFilePath()).toUtf8();
    struct Case {
        QByteArray text;
        LoginItem::Status status;
        QString statusText;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nType=Application\n" + exec + "\nHidden=true\n", LoginItem::Status::switchedOff,
         "Switched off in your desktop's startup settings"},
        {"[Desktop Entry]\n" + exec + "\nX-GNOME-Autostart-enabled=false\n", LoginItem::Status::switchedOff,
         "Switched off in your desktop's startup settings"},
        {"[Desktop Entry]\nExec=\"/nowhere/vemra\"\n", LoginItem::Status::notFound, "Not registered"},
        {"[Desktop Entry]\nName=Vemra\n", LoginItem::Status::unknown, "Unknown"},
        {"not an entry at all", LoginItem::Status::unknown, "Unknown"},
        {"[Other Group]\n" + exec + "\n", LoginItem::Status::unknown, "Unknown"},
    };
    for (const Case &c : cases) {
        write(c.text);
        EXPECT_EQ(LoginItem::status(), c.status) << c.text.toStdString();
        EXPECT_EQ(LoginItem::statusText(), c.statusText) << c.text.toStdString();
        EXPECT_FALSE(LoginItem::isEnabled());
    }
}

// Each case is checked both ways, so quoting and then parsing gives the path back: one backslash
// is doubled by the quoting and doubled again by the entry's escape level, ending as four, and %
// becomes %%.
TEST_F(LoginItemTest, ExecPathsAreQuotedAsDesktopEntriesRequire) {
    struct Case {
        QString path;
        QString value;   // as written after "Exec="
    };
    const Case cases[] = {
        {"/opt/Vemra/vemra", R"("/opt/Vemra/vemra")"},
        {"/home/ann/My Apps/vemra", R"("/home/ann/My Apps/vemra")"},
        {R"(/tmp/a"b/vemra)", R"("/tmp/a\\"b/vemra")"},
        {"/tmp/$HOME/`x`/vemra", R"("/tmp/\\$HOME/\\`x\\`/vemra")"},
        {R"(/tmp/back\slash/vemra)", R"("/tmp/back\\\\slash/vemra")"},
        {"/tmp/100%/vemra", R"("/tmp/100%%/vemra")"},
        {"/tmp/new\nline/vemra", R"("/tmp/new\nline/vemra")"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(LoginItem::quoteExecArgument(c.path), c.value) << c.path.toStdString();
        EXPECT_EQ(LoginItem::firstExecArgument(c.value), c.path) << c.value.toStdString();
    }
    // Without quotes, the first argument ends at the first blank.
    EXPECT_EQ(LoginItem::firstExecArgument("/usr/bin/vemra --flag"), "/usr/bin/vemra");
    // An opening quote that is never closed yields an empty string.
    EXPECT_EQ(LoginItem::firstExecArgument(R"("/unterminated)"), "");
}

TEST_F(LoginItemTest, AProgramPathWithBlanksAndQuotesIsFoundAgain) {
    // An entry for a program whose path needs every kind of quoting reads back as enabled.
    const QString folder = dir.path() + "/bin dir/it's \"$here\"";
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString program = folder + "/vemra";
    // The copy makes the program really exist at the awkward path, so the enabled status depends
    // on entryText's quoting reading back to that path.
    ASSERT_TRUE(QFile::copy(QCoreApplication::applicationFilePath(), program));
    write(LoginItem::entryText(program));
    EXPECT_EQ(LoginItem::status(), LoginItem::Status::enabled);
}

// A plain test with no fixture: the config home points under /proc, where the autostart folder
// cannot be made, so enabling fails, logs one critical line, and leaves no entry to read.
TEST(LoginItem, AFolderThatCannotBeWrittenGivesFalseAndOneLogLine) {
    // /proc refuses new folders for every user, root included.
    ConfigHome home("/proc/vemra-no-such-config");
    TestSupport::LogCapture log;
    EXPECT_FALSE(LoginItem::setEnabled(true));
    EXPECT_EQ(log.count("loginItem"), 1);
    ASSERT_EQ(log.lines("loginItem").size(), 1u);
    EXPECT_EQ(log.lines("loginItem").front().level, QtCriticalMsg);
    EXPECT_TRUE(log.lines("loginItem").front().text.startsWith("Login item could not be changed: "));
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::statusText(), "Off");
}

TEST_F(LoginItemTest, AnEntryThatCannotBeRemovedGivesFalseAndOneLogLine) {
    // An entry the user cannot remove: here a folder standing where the file would be.
    ASSERT_TRUE(QDir().mkpath(entry + "/kept"));
    TestSupport::LogCapture log;
    EXPECT_FALSE(LoginItem::setEnabled(false));
    EXPECT_EQ(log.count("loginItem"), 1);
    EXPECT_TRUE(QDir(entry).exists());
}

TEST_F(LoginItemTest, ThePreviewHostTouchesNothingAndReadsOff) {
    write(LoginItem::entryText(QCoreApplication::applicationFilePath()));
    // With this variable set, LoginItem reads Off and refuses to change anything, even though an
    // enabled entry exists on disk.
    qputenv("XCODE_RUNNING_FOR_PREVIEWS", "1");
    EXPECT_FALSE(LoginItem::isEnabled());
    EXPECT_EQ(LoginItem::statusText(), "Off");
    EXPECT_FALSE(LoginItem::setEnabled(false));
    EXPECT_TRUE(QFile::exists(entry));
    // The checks above are non-fatal, so this always runs and keeps the variable from leaking into
    // later tests.
    qunsetenv("XCODE_RUNNING_FOR_PREVIEWS");
    EXPECT_TRUE(LoginItem::isEnabled());
}

} // namespace
