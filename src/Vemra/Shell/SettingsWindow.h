#pragma once
// The settings window: a fixed 460 × 640 frame on Base holding three tabs, in
// this order, each labelled with its title and symbol: "General" ("gearshape"),
// "Data" ("tray.full"), "Assistants" ("sparkles"). The first tab shows when the
// window opens; the choice is not kept. Ctrl+W and Escape close the window;
// the application's shortcuts work in it.
//
// The tabs' pages come from the settings views through one seam, a
// SettingsTabFactory: the window asks it once per tab while it is built and
// owns what it returns. Without a factory (or for a tab it returns nothing
// for) the tab's page stays empty.
//
// Object names: "settings" (the window), "settings.tabs" (the tab bar),
// "settings.general", "settings.data", "settings.assistants" (the pages that
// hold what the factory made).
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Settings/SettingsTab.h"

#include <QWidget>

class QStackedWidget;
class QTabBar;

namespace Vemra {

class AppCommands;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int frameWidth = 460;
    static constexpr int frameHeight = 640;

    SettingsWindow(const VemraEnvironment &environment, const AppCommands &commands,
                   const SettingsTabFactory &makeTab = {}, QWidget *parent = nullptr);

    static QString title(SettingsTab tab);
    static QString symbolName(SettingsTab tab);

    QTabBar *tabBar() const { return m_tabBar; }
    // The page of a tab (what the factory made lies inside it).
    QWidget *page(SettingsTab tab) const;
    SettingsTab currentTab() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    VemraEnvironment m_environment;
    QTabBar *m_tabBar;
    QStackedWidget *m_pages;
};

} // namespace Vemra
