#include "Vemra/Shell/Application.h"

#include "Platform/AppPaths.h"
#include "Vemra/Shell/Scenes.h"
#include "Vemra/Shell/SingleInstance.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Views/Main/MainView.h"
#include "Vemra/Views/Settings/SettingsView.h"

#ifdef VEMRA_AUTOMATION
#include "Vemra/Shell/Automation/AutomationServer.h"
#endif

#include <QApplication>

#include <cstdio>

namespace Vemra {

void registerApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Vemra"));
    QCoreApplication::setOrganizationName(QStringLiteral("velquarisoft"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velquarisoft.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEMRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velquarisoft.Vemra"));
}

int runApplication() {
    // The tray keeps the application running when its last window closes.
    QApplication::setQuitOnLastWindowClosed(false);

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
    MainView::installAreaViews();
    QObject::connect(&instance, &SingleInstance::showRequested, &scenes, [&scenes] { scenes.openMainWindow(true); });

#ifdef VEMRA_AUTOMATION
    // Test builds only: the channel through which whole-application tests drive the widgets.
    std::unique_ptr<AutomationServer> automation = AutomationServer::startFromEnvironment();
#endif

    // A start by the assistant bridge opens the window without taking the focus.
    scenes.openMainWindow(!byBridge);
    QApplication::exec();
    return 0;
}

} // namespace Vemra
