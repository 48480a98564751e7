#pragma once
// What every scene root hands down to the views below it: the store, the App
// Store client and the services the application object owns. Views read what
// they need from it and never construct services; the objects are shared,
// never copied, and live for the whole process.
//
// attach() is applied to each scene root (the main window, the tray panel,
// the settings window): the first time any of them is shown, the launch task
// runs (the daily scheduler starts, then the analytics session); later
// showings start nothing more.
#include "Vemra/Views/Environment/LoginItemAccess.h"

#include "AppStoreClient/AppStoreSearching.h"

#include <functional>
#include <memory>

class QWidget;

namespace Vemra {

class AnalyticsService;
class AssistantServer;
class CompetitorScanner;
class DiscoveryService;
class MetricsService;
class ModelContainer;
class NotificationService;
class StoreState;
class TrackingRunner;
class TrackingScheduler;

struct VemraEnvironment {
    ModelContainer *container = nullptr;
    // The tracking client, as every view's App Store client.
    std::shared_ptr<AppStoreClient::AppStoreSearching> appStore;
    TrackingRunner *runner = nullptr;
    TrackingScheduler *scheduler = nullptr;
    NotificationService *notifications = nullptr;
    DiscoveryService *discovery = nullptr;
    MetricsService *metrics = nullptr;
    CompetitorScanner *competitorScanner = nullptr;
    AnalyticsService *analytics = nullptr;
    StoreState *storeState = nullptr;
    // The assistant server: its status, start() and stop() (AssistantServer.h).
    AssistantServer *assistants = nullptr;

    // Launch at login (the shell's is the desktop's autostart entry).
    LoginItemAccess loginItem;

    // The launch task of the application object.
    std::function<void()> launchTask;
    // Whether the desktop shows tray icons now (the scenes follow it); null
    // where nobody asked, which counts as no tray.
    std::function<bool()> systemTrayAvailable;
    bool hasSystemTray() const { return systemTrayAvailable && systemTrayAvailable(); }

    // Makes `root` run the launch task when it is first shown.
    void attach(QWidget *root) const;
};

} // namespace Vemra
