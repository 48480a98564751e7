#pragma once
// The settings views as the settings window (Shell/SettingsWindow.h) hosts
// them: the window asks for each tab's content once while it is built.
//
//   scenes.setSettingsTabFactory(&SettingsView::makeTab);
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Settings/SettingsTab.h"

namespace Vemra::SettingsView {

// The General, Data or Assistants tab over the application's environment.
QWidget *makeTab(SettingsTab tab, const VemraEnvironment &environment);

} // namespace Vemra::SettingsView
