/*
 * Builds the main window: its title and default size, the application menu and shortcuts taken
 * from the app commands, and a MainView over the window's own VemraEnvironment as its central
 * widget. The window then attaches itself to that environment. A close emits closed only once it
 * has been accepted. A resize forced by the content's new minimum width slides the window left so
 * its frame stays on the screen.
 */
#include "Vemra/Shell/MainWindow.h"

#include "Vemra/Shell/AppCommands.h"
#include "Vemra/Views/Main/MainView.h"

#include <QCloseEvent>
#include <QMenuBar>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

namespace Vemra {

MainWindow::MainWindow(const VemraEnvironment &environment, const AppCommands &commands, QWidget *parent)
    : QMainWindow(parent), m_environment(environment) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(tr("Vemra"));
    // An accepted close destroys the window, so anything holding a pointer to it must let go when
    // closed() fires.
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultWidth, defaultHeight);

    QMenu *application = menuBar()->addMenu(tr("&Vemra"));
    application->setObjectName(QStringLiteral("menu.application"));
    application->menuAction()->setObjectName(QStringLiteral("menu.application.title"));
    commands.fillApplicationMenu(application);
    commands.addShortcutsTo(this);

    // The toolbar, the banners, the sidebar, the keyword column and the detail column.
    m_view = new MainView(m_environment, MainView::areaViews());
    setCentralWidget(m_view);

    m_environment.attach(this);
}

void MainWindow::closeEvent(QCloseEvent *event) {
    // The base class decides whether the close is accepted; an ignored close keeps the window and
    // emits nothing.
    QMainWindow::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void MainWindow::resizeEvent(QResizeEvent *event) {
    QMainWindow::resizeEvent(event);
    // Grown to its content's new minimum, not by the user's hand.
    const bool grownByContent = event->oldSize().isValid() && event->size().width() > event->oldSize().width() &&
                                width() == minimumWidth();
    // Only an automatic widening of a visible, normal window on a known screen is corrected; user
    // drags, maximized and full-screen states are left alone.
    if (!grownByContent || !isVisible() || (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) ||
        !screen())
        return;
    const QRect available = screen()->availableGeometry();
    const QRect frame = frameGeometry();
    // Taking the smaller overhang keeps the left edge on screen. With available right 1919, frame
    // right 1999 and frame left 400, the overhang is min(80, 400) = 80, so the window moves 80
    // left. With frame left 30 it moves only 30.
    const int overhang = std::min(frame.right() - available.right(), frame.left() - available.left());
    if (overhang > 0)
        move(x() - overhang, y());
}

} // namespace Vemra
