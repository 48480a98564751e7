#include "Vemra/Shell/MainWindow.h"

#include "Vemra/Shell/AppCommands.h"

#include <QMenuBar>

namespace Vemra {

MainWindow::MainWindow(const VemraEnvironment &environment, const AppCommands &commands, QWidget *parent)
    : QMainWindow(parent), m_environment(environment) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(tr("Vemra"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(defaultWidth, defaultHeight);

    QMenu *application = menuBar()->addMenu(tr("&Vemra"));
    application->setObjectName(QStringLiteral("menu.application"));
    application->menuAction()->setObjectName(QStringLiteral("menu.application.title"));
    commands.fillApplicationMenu(application);
    commands.addShortcutsTo(this);

    // The window's content (sidebar, keyword column, detail) arrives with the main-window views.
    auto *content = new QWidget(this);
    content->setObjectName(QStringLiteral("main.content"));
    setCentralWidget(content);

    m_environment.attach(this);
}

} // namespace Vemra
