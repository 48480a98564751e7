// `cmake --install` of this build folder into a scratch prefix: the files a
// desktop needs, checked by the desktop's own validators (desktop-file-validate,
// appstreamcli), and the installed copy run on Qt's offscreen platform and
// driven through its automation channel: its autostart entry and its assistant
// command name the installed executable, not the build folder's, and SIGTERM
// ends it as Quit Vemra does.
#include "Vemra/Shell/AppIcon.h"
#include "Vemra/Shell/Application.h"
#include "Vemra/Shell/LoginItem.h"
#include "Vemra/Shell/Scenes.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "VemraMCP/AssistantSetup.h"

#include "support/AutomationClient.h"
#include "support/RunTask.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Vemra;

namespace {

struct Outcome {
    int exitCode = -1;
    QString output;   // standard output and error
};

Outcome run(const QString &program, const QStringList &arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForStarted(60'000))
        return {-1, program + ": " + process.errorString()};
    process.waitForFinished(300'000);
    const QString output = QString::fromLocal8Bit(process.readAll());
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, output};
}

// The value of `key` in a desktop entry's text, as written.
QString entryValue(const QString &text, const QString &key) {
    for (const QString &line : text.split('\n'))
        if (line.startsWith(key + '='))
            return line.mid(key.size() + 1);
    return {};
}

QString readAll(const QString &path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

TEST(InstalledCopy, InstallsAsADesktopApplicationAndTheInstalledCopyNamesItself) {
#ifndef VEMRA_AUTOMATION
    GTEST_SKIP() << "built without the automation channel (configure with -DVEMRA_AUTOMATION=ON)";
#endif
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    // A space in the prefix: the desktop entry's Exec must quote it.
    const QString prefix = scratch.filePath("Vemra Prefix");
    const Outcome install =
        run(QStringLiteral(VEMRA_CMAKE_COMMAND), {"--install", QStringLiteral(VEMRA_BUILD_DIR), "--prefix", prefix});
    ASSERT_EQ(install.exitCode, 0) << install.output.toStdString();

    const QString executable = QFileInfo(prefix + "/bin/vemra").canonicalFilePath();
    ASSERT_TRUE(QFileInfo(executable).isExecutable()) << executable.toStdString();
    const QString entryPath = prefix + "/share/applications/com.velquarisoft.Vemra.desktop";
    const QString metainfoPath = prefix + "/share/metainfo/com.velquarisoft.Vemra.metainfo.xml";
    for (const int side : applicationIconSides) {
        const QString icon = prefix + QStringLiteral("/share/icons/hicolor/%1x%1/apps/com.velquarisoft.Vemra.png").arg(side);
        EXPECT_EQ(QImage(icon).size(), QSize(side, side)) << icon.toStdString();
    }

    // The desktop's validators find nothing to say.
    const Outcome desktopCheck = run("desktop-file-validate", {entryPath});
    EXPECT_EQ(desktopCheck.exitCode, 0) << desktopCheck.output.toStdString();
    EXPECT_EQ(desktopCheck.output.trimmed(), "");
    const Outcome metainfoCheck = run("appstreamcli", {"validate", "--no-net", "--explain", metainfoPath});
    EXPECT_EQ(metainfoCheck.exitCode, 0) << metainfoCheck.output.toStdString();

    // The entry starts the installed executable and matches its windows and tray icon.
    const QString entry = readAll(entryPath);
    EXPECT_EQ(entryValue(entry, "Exec"), LoginItem::quoteExecArgument(prefix + "/bin/vemra")) << entry.toStdString();
    EXPECT_EQ(entryValue(entry, "Icon"), "com.velquarisoft.Vemra");
    EXPECT_EQ(entryValue(entry, "StartupWMClass"), QString::fromLatin1(applicationName));
    EXPECT_EQ(QFileInfo(entryPath).completeBaseName(), QString::fromLatin1(desktopFileName));

    // The installed copy, in a home of its own.
    const QString home = scratch.filePath("home");
    QDir().mkpath(home + "/runtime");
    QFile::setPermissions(home + "/runtime", QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    {
        QSettings settings(home + "/.config/velquarisoft/Vemra.conf", QSettings::IniFormat);
        settings.setValue(ViewSettingsKeys::onboardingCompleted, true);
        settings.setValue(TrackingSettingsKeys::autoRefreshEnabled, false);
    }
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"LC_ALL", "LANGUAGE", "QT_QPA_PLATFORMTHEME", "XDG_CURRENT_DESKTOP", "SESSION_MANAGER",
                             "WAYLAND_DISPLAY", "DISPLAY", "APPIMAGE"})
        env.remove(name);
    env.insert("HOME", home);
    env.insert("XDG_CONFIG_HOME", home + "/.config");
    env.insert("XDG_DATA_HOME", home + "/.local/share");
    env.insert("XDG_CACHE_HOME", home + "/.cache");
    env.insert("XDG_STATE_HOME", home + "/.local/state");
    env.insert("XDG_RUNTIME_DIR", home + "/runtime");
    env.insert("LANG", "en_US.UTF-8");
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home + "/no-session-bus");
    env.insert("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + home + "/no-system-bus");
    env.insert("VEMRA_APPSTORE_SEARCH_URL", "http://127.0.0.1:9");
    env.insert("VEMRA_APPSTORE_LOOKUP_URL", "http://127.0.0.1:9");
    env.insert("VEMRA_AUTOMATION_SOCKET", home + "/automation.sock");
    QProcess app;
    app.setProcessEnvironment(env);
    app.start(executable, {});
    ASSERT_TRUE(app.waitForStarted(20'000)) << app.errorString().toStdString();
    TestSupport::AutomationClient ui;
    ASSERT_TRUE(ui.connectTo(home + "/automation.sock", 60'000)) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.waitFor("main", "visible", 60'000)) << ui.lastError().toStdString();

    ASSERT_TRUE(ui.ok({"key", "main", "Ctrl+,"})) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.waitFor("settings", "visible")) << ui.lastError().toStdString();
    ASSERT_TRUE(ui.click("general.launchAtLogin")) << ui.lastError().toStdString();
    EXPECT_TRUE(ui.waitFor("general.loginStatus", "text=Enabled")) << ui.lastError().toStdString();
    const QString autostart = readAll(home + "/.config/autostart/com.velquarisoft.Vemra.desktop");
    EXPECT_EQ(entryValue(autostart, "Exec"), LoginItem::quoteExecArgument(executable)) << autostart.toStdString();

    const QJsonObject command = ui.request({"property", "assistants.copyCommand", "copyText"});
    EXPECT_EQ(command.value("value").toString(), VemraMCP::AssistantSetup(executable).claudeCodeCommand())
        << ui.lastError().toStdString();

    // What logging out sends: an orderly end, as through Quit Vemra, which
    // also writes the window's frame.
    app.terminate();
    ASSERT_TRUE(TestSupport::spinUntil([&] { return app.state() == QProcess::NotRunning; }));
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0) << app.readAllStandardError().toStdString();
    EXPECT_TRUE(QSettings(home + "/.config/velquarisoft/Vemra.conf", QSettings::IniFormat)
                    .contains(QString::fromLatin1(Scenes::frameKey)));
}

} // namespace
