#include "Vemra/Shell/Application.h"

#include "Platform/AppPaths.h"
#include "Vemra/Shell/Scenes.h"
#include "Vemra/Shell/SingleInstance.h"
#include "Vemra/Shell/TerminationSignals.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Views/Settings/SettingsView.h"
#include "VemraMCP/MCPSocketServer.h"

#ifdef VEMRA_AUTOMATION
#include "Vemra/Shell/Automation/AutomationServer.h"
#endif

#include <QApplication>

#include <cstdio>

namespace Vemra {

void registerApplicationIdentity() {
    QCoreApplication::setApplicationName(QString::fromLatin1(applicationName));
    QCoreApplication::setOrganizationName(QStringLiteral("velquarisoft"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velquarisoft.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEMRA_VERSION));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(desktopFileName));
}

int runApplication() {
    // The scenes decide when a closed window ends the application (Scenes.h).
    QApplication::setQuitOnLastWindowClosed(false);
    // Logout's SIGTERM (and SIGINT, SIGHUP) quit like "Quit Vemra"; one that
    // arrives while the application is still being built waits in the pipe.
    TerminationSignals terminationSignals;

    // The application folder, private to the user (VemraApp tightens an older, open one).
    Platform::AppPaths::ensureApplicationFolder();

    // One instance per user: a later start hands over to the running one.
    const bool byBridge = SingleInstance::takeBridgeStartMark();
    SingleInstance instance(Platform::AppPaths::applicationFolder());
    if (instance.acquire() == SingleInstance::Role::secondary) {
        if (instance.notifyPrimary(!byBridge))
            return 0;
        std::fputs("Vemra: Vemra is already running but does not answer. Quit it and try again.\n", stderr);
        return 1;
    }

    VemraApp app;
    Scenes scenes(app);
    scenes.setSettingsTabFactory(&SettingsView::makeTab);
    QObject::connect(&instance, &SingleInstance::showRequested, &scenes, [&scenes] { scenes.openMainWindow(true); });
    scenes.quitOnTerminationSignals(terminationSignals);

#ifdef VEMRA_AUTOMATION
    // Test builds only: the channel through which whole-application tests drive the widgets.
    std::unique_ptr<AutomationServer> automation = AutomationServer::startFromEnvironment();
#endif

    // A start by the assistant bridge opens the window without taking the focus.
    scenes.openMainWindow(!byBridge);
    QApplication::exec();
    // Assistant messages still waiting to be read or encoded are dropped, and
    // the one under way (up to 16 MiB) is waited for: no thread of the pool
    // works on while the application is taken down and the process ends.
    VemraMCP::MCPSocketServer::pool().clear();
    VemraMCP::MCPSocketServer::pool().waitForDone();
    return 0;
}

} // namespace Vemra
