#pragma once
// The system tray panel: a frameless popup of fixed width over a
// MenuBarContent controller. It draws what the controller says and forwards
// its four actions; it keeps no state.
//
// Object names (automation and tests): "trayPanel", "trayPanel.warning",
// "trayPanel.wordmark", "trayPanel.status", "trayPanel.movers",
// "trayPanel.empty", "trayPanel.group" (app names), "trayPanel.row" with its
// "term", "flag", "positions" and "delta" labels, "trayPanel.refresh",
// "trayPanel.open", "trayPanel.more" and the menu actions
// "trayPanel.settings" and "trayPanel.quit".
#include <QPointer>
#include <QWidget>

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace Vemra {

class MenuBarContent;
struct Mover;

class MenuBarContentView : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 300;

    explicit MenuBarContentView(MenuBarContent &content, QWidget *parent = nullptr);

    // Shows the panel next to `anchor` (a point on screen, such as the tray
    // icon or the pointer), inside the screen's available area.
    void popUp(const QRect &anchor);

    QPushButton *refreshButton() const { return m_refresh; }
    QPushButton *openButton() const { return m_open; }
    QToolButton *moreButton() const { return m_more; }
    QMenu *moreMenu() const { return m_moreMenu; }

signals:
    void openMainWindowRequested();
    void settingsRequested();
    void quitRequested();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void changeEvent(QEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void render();
    QWidget *makeRow(const Mover &mover);
    void applyColours();

    MenuBarContent &m_content;
    QWidget *m_warning = nullptr;
    QLabel *m_warningText = nullptr;
    QLabel *m_wordmark = nullptr;
    QLabel *m_status = nullptr;
    QWidget *m_movers = nullptr;
    QWidget *m_divider = nullptr;
    QVBoxLayout *m_moversLayout = nullptr;
    QPushButton *m_refresh = nullptr;
    QPushButton *m_open = nullptr;
    QToolButton *m_more = nullptr;
    QMenu *m_moreMenu = nullptr;
};

} // namespace Vemra
