// The main of every test executable. Before Qt starts, HOME and the XDG folders
// point into a temporary folder of the process, so no test can touch the user's
// own settings or data; then a QApplication on the offscreen platform gives the
// tests an event loop.
#include <QApplication>
#include <QDir>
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
