/*
 * Maps each settings tab to a newly built view over the application's environment, handing each
 * view only the services it uses.
 */
#include "Vemra/Views/Settings/SettingsView.h"

#include "Vemra/Views/Settings/AssistantSettings.h"
#include "Vemra/Views/Settings/AssistantSettingsView.h"
#include "Vemra/Views/Settings/DataSettingsView.h"
#include "Vemra/Views/Settings/GeneralSettingsView.h"

namespace Vemra::SettingsView {

// Each call allocates a new widget without a parent, so the caller takes ownership; the assistants
// tab registers whatever path AssistantServer::executablePath() gives.
QWidget *makeTab(SettingsTab tab, const VemraEnvironment &environment) {
    switch (tab) {
    case SettingsTab::general: return new GeneralSettingsView(environment.notifications, environment.analytics, environment.loginItem);
    case SettingsTab::data: return new DataSettingsView(environment);
    case SettingsTab::assistants:
        return new AssistantSettingsView(std::make_unique<AssistantSettings>(
            environment.assistants, VemraMCP::AssistantSetup(AssistantServer::executablePath())));
    }
    // Only for a value outside the three tabs.
    return nullptr;
}

} // namespace Vemra::SettingsView
