#include "Vemra/Shell/Application.h"

#include "Platform/UserDefaults.h"
#include "Platform/Clock.h"
#include "Vemra/Metrics/HintCacheStore.h"
#include "Vemra/Store/ModelContainer.h"

#include <QApplication>

namespace Vemra {

void registerApplicationIdentity() {
    QCoreApplication::setApplicationName(QStringLiteral("Vemra"));
    QCoreApplication::setOrganizationName(QStringLiteral("velquarisoft"));
    QCoreApplication::setOrganizationDomain(QStringLiteral("velquarisoft.com"));
    QCoreApplication::setApplicationVersion(QStringLiteral(VEMRA_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("com.velquarisoft.Vemra"));
}

MainWindow::MainWindow(QWidget *parent) : QMainWindow(parent) {
    setObjectName(QStringLiteral("main"));
    setWindowTitle(QStringLiteral("Vemra"));
    resize(1100, 720);
}

int runApplication() {
    Platform::UserDefaults::standard().registerDefaults(Platform::UserDefaults::applicationDefaults());
    // The store, built once before any service; kept for the life of the process.
    auto [container, isInMemory] = ModelContainer::makeAppContainer();
    const StoreState storeState(isInMemory);
    // The persistent autocomplete cache drops answers older than seven days at launch.
    HintCacheStore hintCache(container->mainContext());
    hintCache.purge(Platform::Clock::system()->now());
    MainWindow window;
    window.show();
    return QApplication::exec();
}

} // namespace Vemra
