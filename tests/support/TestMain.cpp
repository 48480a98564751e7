// The main of every test executable. Before Qt starts, HOME and the XDG folders
// (the runtime folder too) point into a temporary folder of the process, so no
// test can touch the user's own settings, data or session; then a QApplication
// on the offscreen platform gives the tests an event loop.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "support/LogCapture.h"

int main(int argc, char **argv) {
    QTemporaryDir home(QDir::tempPath() + QStringLiteral("/vemra-test-home-XXXXXX"));
    if (!home.isValid())
        return 2;
    const QByteArray root = home.path().toUtf8();
    qputenv("HOME", root);
    qputenv("XDG_CONFIG_HOME", root + "/.config");
    qputenv("XDG_DATA_HOME", root + "/.local/share");
    qputenv("XDG_CACHE_HOME", root + "/.cache");
    qputenv("XDG_STATE_HOME", root + "/.local/state");
    // A runtime folder of its own (owner only), never the user's session one.
    const QString runtime = home.filePath(QStringLiteral("runtime"));
    if (!QDir().mkpath(runtime) ||
        !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
        return 2;
    qputenv("XDG_RUNTIME_DIR", runtime.toUtf8());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Tests never reach a notification service or the system bus of the machine.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + root + "/no-session-bus");
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", "unix:path=" + root + "/no-system-bus");

    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("VemraTests"));
    QCoreApplication::setOrganizationName(QStringLiteral("velquarisoft"));
    TestSupport::LogCapture::installGlobalHandler();

    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
