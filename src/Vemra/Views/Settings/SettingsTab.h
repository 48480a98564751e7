#pragma once
// The tabs of the settings window and the seam through which the window gets
// their content from the settings views (SettingsView::makeTab).
#include <QWidget>

#include <functional>

namespace Vemra {

struct VemraEnvironment;

enum class SettingsTab { general, data, assistants };

// Makes the content of one tab over the application's environment.
using SettingsTabFactory = std::function<QWidget *(SettingsTab tab, const VemraEnvironment &environment)>;

} // namespace Vemra
