#pragma once
// The content of the settings window: three tabs, General ("gearshape"),
// Data ("tray.full") and Assistants ("sparkles"), in a fixed 460 × 640 frame;
// the first tab shows when the window opens and the choice is not kept.
//
// The settings window hosts it whole, or puts the three tabs into a tab
// widget of its own with addTabs().
#include <QWidget>

class QTabWidget;

namespace Vemra {

class AssistantAccess;
struct VemraEnvironment;

class SettingsView : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 460;
    static constexpr int height = 640;

    // `assistants`: the assistant server (null: the Assistants tab reads as off).
    explicit SettingsView(const VemraEnvironment &environment, AssistantAccess *assistants = nullptr,
                          QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }

    // Adds the General, Data and Assistants tabs, in this order, to `tabs`.
    static void addTabs(QTabWidget &tabs, const VemraEnvironment &environment, AssistantAccess *assistants);

private:
    QTabWidget *m_tabs;
};

} // namespace Vemra
