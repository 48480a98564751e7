#pragma once
// The system tray panel: a frameless popup of fixed width over a
// MenuBarContent controller. It draws what the controller says and forwards
// its four actions; it keeps no state beyond what it shows.
//
// From top to bottom, 8 px apart and inset by 12 px, 300 px wide on Base:
// the database warning (only on a temporary store), the header (the wordmark
// "vemra." in Fraunces 15 semibold italic, Ink; the status line in caption,
// Muted, at the trailing edge), the movers (app names in caption, Muted, only
// with two or more groups; rows 28 px high: term in body emphasis, Ink,
// truncated; the storefront's flag in caption; the positions in numeric, Ink;
// the rank change), while the moves cannot be read a warning that what shows
// may be out of date, a divider, and the footer (Refresh, secondary; Open
// Vemra, primary; both sharing the free width; the "…" menu at its ideal
// size). A change of the movers fades the section in, easing out over 0.25 s.
//
// Object names (automation and tests): "trayPanel", "trayPanel.warning" with
// its "trayPanel.warning.text", "trayPanel.wordmark", "trayPanel.status", "trayPanel.movers",
// "trayPanel.empty", "trayPanel.readError", "trayPanel.group" (app names), "trayPanel.row" with its
// "term", "flag" and "positions" labels and its "delta" (a RankDelta, read
// by its accessible name), "trayPanel.divider", "trayPanel.refresh",
// "trayPanel.open", "trayPanel.more" and the menu actions
// "trayPanel.settings" and "trayPanel.quit".
#include <QWidget>

class QMenu;
class QToolButton;
class QVBoxLayout;

namespace Vemra {

class MenuBarContent;
class StyledButton;
class TextLabel;
class WarningBanner;
struct Mover;

class MenuBarContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;
    static constexpr int inset = 12;
    static constexpr int rowHeight = 28;
    static constexpr int moversFadeMs = 250;

    explicit MenuBarContentView(MenuBarContent &content, QWidget *parent = nullptr);

    // Shows the panel next to `anchor` (a point on screen, such as the tray
    // icon or the pointer), inside the screen's available area.
    void popUp(const QRect &anchor);

    StyledButton *refreshButton() const { return m_refresh; }
    StyledButton *openButton() const { return m_open; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_moreMenu; }
    WarningBanner *databaseWarning() const { return m_warning; }
    WarningBanner *readError() const { return m_readError; }

signals:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    void rebuildMovers();
    QWidget *makeRow(const Mover &mover);
    void fitHeight();

    MenuBarContent &m_content;
    WarningBanner *m_warning = nullptr;
    WarningBanner *m_readError = nullptr;
    TextLabel *m_status = nullptr;
    QWidget *m_movers = nullptr;
    QVBoxLayout *m_moversLayout = nullptr;
    QString m_shownMovers;   // what the movers section shows now (see rebuildMovers)
    StyledButton *m_refresh = nullptr;
    StyledButton *m_open = nullptr;
    QToolButton *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
};

} // namespace Vemra
