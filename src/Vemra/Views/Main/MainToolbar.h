#pragma once
// The main window's toolbar: at the leading edge the sidebar button (hides
// and shows the sidebar; "sidebar.left") and the app switcher (only with two
// or more apps: the selected app's name in headline Ink with a small
// "chevron.down", "Choose an app" while none of them is selected; its menu
// lists the apps oldest first, a check on the selected one), then at the
// trailing edge the "More" menu (only with a
// selected app: "Discover keywords…", "Add keywords in bulk…", a divider,
// "Markets…"), the "Detail" toggle (Ctrl+Alt+D; disabled, and its shortcut
// with it, unless the detail can be shown) and the refresh button (Ctrl+R).
//
// The toolbar keeps no state: MainView hands it a State whenever something
// changes, and it reports the user's choices as signals.
//
// RefreshToolbarButton checks every stored keyword now (a full run). While the
// runner works it shows a small spinner and "<completed> / <total>" in
// caption Ink and is disabled, so neither a click nor Ctrl+R starts a second run.
//
// Object names: "mainToolbar", "mainToolbar.sidebar", "mainToolbar.switcher", "mainToolbar.switcherMenu",
// "mainToolbar.more", "mainToolbar.moreMenu", "mainToolbar.discover",
// "mainToolbar.bulkAdd", "mainToolbar.markets", "mainToolbar.detail",
// "mainToolbar.refresh".
#include "Vemra/Store/RecordTypes.h"

#include <QToolBar>
#include <QToolButton>

#include <optional>

class QMenu;
class QTimer;

namespace Vemra {

class TrackingRunner;

class RefreshToolbarButton : public QToolButton {
    Q_OBJECT
public:
    explicit RefreshToolbarButton(TrackingRunner &runner, QWidget *parent = nullptr);

    // The button's action (its text, icon, Ctrl+R and enabled state).
    QAction *action() const { return m_action; }
    static QString helpText();

    // The press: a full refresh of every stored keyword (paused ones included;
    // the runner drops those itself). Not awaited.
    void refreshAll();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    void render();

    TrackingRunner &m_runner;
    QAction *m_action;
    QTimer *m_spin;
    int m_angle = 0;
};

class MainToolbar : public QToolBar {
    Q_OBJECT
public:
    struct AppEntry {
        PersistentID id = 0;
        QString name;
    };
    struct State {
        QList<AppEntry> apps;
        std::optional<PersistentID> selectedAppID;
        bool hasApp = false;
        bool canToggleDetail = false;
        bool isDetailVisible = false;
    };

    explicit MainToolbar(TrackingRunner &runner, QWidget *parent = nullptr);

    void setState(const State &state);
    const State &state() const { return m_state; }

    // The detail toggle's help text for a state.
    static QString detailHelp(bool canToggleDetail, bool isDetailVisible);
    // Whether the sidebar shows now (the sidebar button's help follows it).
    void setSidebarShown(bool shown);
    QToolButton *sidebarButton() const { return m_sidebar; }

    QToolButton *switcher() const { return m_switcher; }
    QMenu *switcherMenu() const { return m_switcherMenu; }
    bool showsSwitcher() const;
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_moreMenu; }
    bool showsMore() const;
    QAction *detailAction() const { return m_detail; }
    RefreshToolbarButton *refreshButton() const { return m_refresh; }

signals:
    void appChosen(Vemra::PersistentID appID);
    void toggleSidebar();
    void toggleDetail();
    void discoverKeywords();
    void addKeywords();
    void editMarkets();

protected:
    // The toolbar paints its own Surface background: its labels are in the
    // scheme's Ink whatever lies behind it or whichever palette the style reads.
    void paintEvent(QPaintEvent *event) override;

private:
    void renderSwitcher();
    void applyColours();

    State m_state;
    QToolButton *m_sidebar;
    QToolButton *m_switcher;
    QAction *m_switcherAction;
    QMenu *m_switcherMenu;
    QToolButton *m_more;
    QAction *m_moreAction;
    QMenu *m_moreMenu;
    QAction *m_detail;
    RefreshToolbarButton *m_refresh;
};

} // namespace Vemra
