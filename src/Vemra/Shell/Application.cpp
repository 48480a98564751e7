#include "Vemra/Shell/Application.h"

#include "Platform/UserDefaults.h"

#include <QApplication>

namespace Vemra {

void registerApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Vemra"));
    QCoreApplication::setOrganizationName(QStringLiteral("velquarisoft"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velquarisoft.com"));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velquarisoft.Vemra"));
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Vemra"));
    resize(1100, 720);
}

int runApplication() {
    Platform::UserDefaults::standard().registerDefaults(Platform::UserDefaults::applicationDefaults());
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace Vemra
