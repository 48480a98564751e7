#include "Vemra/Shell/Scenes.h"

#include "Vemra/Shell/AppCommands.h"
#include "Vemra/Shell/AppIcon.h"
#include "Vemra/Shell/MainWindow.h"
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Shell/MenuBarContentView.h"
#include "Vemra/Shell/SettingsWindow.h"
#include "Vemra/Shell/SystemTray.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Look/Appearance.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

namespace Vemra {

namespace {

// A click on the tray icon while the panel is open first closes the panel
// (a click outside a popup); the same click must not open it again.
constexpr qint64 reopenGuardMs = 250;

// Notes when the panel hides, for the guard above.
class HideWatcher : public QObject {
public:
    HideWatcher(QElapsedTimer &timer, QObject *parent) : QObject(parent), m_timer(timer) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide)
            m_timer.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer &m_timer;
};

void bringToFront(QWidget *window) {
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

Scenes::Scenes(VemraApp &app, QObject *parent) : QObject(parent), m_app(app) {
    const VemraEnvironment environment = m_app.environment();
    QApplication::setWindowIcon(applicationIcon());
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            [] { QApplication::setWindowIcon(applicationIcon()); });
    m_commands = std::make_unique<AppCommands>(m_app.updater());

    // The tray panel over the same runner and store as every other scene.
    m_panelContent = std::make_unique<MenuBarContent>(*environment.runner, *environment.storeState,
                                                      environment.container->mainContext(), m_app.clock());
    m_panel = std::make_unique<MenuBarContentView>(*m_panelContent);
    environment.attach(m_panel.get());
    m_commands->addShortcutsTo(m_panel.get());
    m_panel->installEventFilter(new HideWatcher(m_panelHidden, this));
    connect(m_panel.get(), &MenuBarContentView::openMainWindowRequested, this, [this] { openMainWindow(true); });
    connect(m_panel.get(), &MenuBarContentView::settingsRequested, this, &Scenes::openSettings);
    connect(m_panel.get(), &MenuBarContentView::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);

    m_tray = std::make_unique<SystemTray>(*m_commands);
    connect(m_tray.get(), &SystemTray::panelRequested, this, &Scenes::togglePanelAtTray);
    connect(m_tray.get(), &SystemTray::openMainWindowRequested, this, [this] { openMainWindow(true); });

    connect(m_commands->about(), &QAction::triggered, this, &Scenes::showAbout);
    connect(m_commands->settings(), &QAction::triggered, this, &Scenes::openSettings);
    connect(m_commands->showPanel(), &QAction::triggered, this, &Scenes::showPanelFromMenu);
    connect(m_commands->quit(), &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(&m_app.updater().controller(), &UpdateBackend::checkFinished, this, &Scenes::presentUpdateResult);
}

Scenes::~Scenes() {
    delete m_mainWindow;
    delete m_settings;
}

MainWindow *Scenes::mainWindow() const { return m_mainWindow; }

SettingsWindow *Scenes::settingsWindow() const { return m_settings; }

MainWindow *Scenes::openMainWindow(bool activate) {
    if (!m_mainWindow)
        m_mainWindow = new MainWindow(m_app.environment(), *m_commands);
    if (activate) {
        bringToFront(m_mainWindow);
    } else if (!m_mainWindow->isVisible()) {
        // Shown without taking the focus from what the user is doing.
        m_mainWindow->setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_mainWindow->show();
        m_mainWindow->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    return m_mainWindow;
}

void Scenes::showPanel(const QRect &anchor) { m_panel->popUp(anchor); }

void Scenes::togglePanelAtTray() {
    if (m_panel->isVisible()) {
        m_panel->hide();
        return;
    }
    if (m_panelHidden.isValid() && m_panelHidden.elapsed() < reopenGuardMs)
        return;
    QRect anchor = m_tray->iconGeometry();
    if (!anchor.isValid())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    showPanel(anchor);
}

void Scenes::showPanelFromMenu() {
    if (m_mainWindow && m_mainWindow->isVisible()) {
        // Under the right end of the window's menu bar.
        const QMenuBar *bar = m_mainWindow->menuBar();
        const QPoint corner = bar->mapToGlobal(QPoint(bar->width() - MenuBarContentView::panelWidth / 2 - 8, 0));
        showPanel(QRect(corner, QSize(1, bar->height())));
    } else {
        showPanel(QRect(QCursor::pos(), QSize(1, 1)));
    }
}

SettingsWindow *Scenes::openSettings() {
    if (!m_settings) {
        m_settings = new SettingsWindow(m_app.environment(), *m_commands, m_settingsTabs);
        m_settings->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringToFront(m_settings);
    return m_settings;
}

void Scenes::showAbout() {
    auto *box = new QMessageBox(QMessageBox::NoIcon, tr("About Vemra"),
                                tr("Vemra %1").arg(QCoreApplication::applicationVersion()), QMessageBox::Ok,
                                m_mainWindow);
    box->setObjectName(QStringLiteral("about"));
    box->setIconPixmap(applicationIcon().pixmap(64, 64));
    box->setInformativeText(tr("Tracks where your iOS apps rank in App Store search, keeps the whole history on "
                               "this computer and alerts you when a rank moves."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void Scenes::presentUpdateResult(const UpdateCheckResult &result) {
    auto *box = new QMessageBox(m_mainWindow);
    box->setObjectName(QStringLiteral("updateResult"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowTitle(tr("Check for Updates"));
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::updateAvailable: {
        box->setText(tr("Vemra %1 is available.").arg(result.latestVersion));
        box->setInformativeText(tr("You have version %1. The download page opens in your browser.")
                                    .arg(result.currentVersion));
        QPushButton *open = box->addButton(tr("Open Download Page"), QMessageBox::AcceptRole);
        box->addButton(tr("Later"), QMessageBox::RejectRole);
        box->setDefaultButton(open);
        const QUrl page = result.downloadPage;
        connect(open, &QPushButton::clicked, box, [page] { QDesktopServices::openUrl(page); });
        break;
    }
    case UpdateCheckResult::Outcome::upToDate:
        box->setText(tr("You're up to date."));
        box->setInformativeText(tr("Vemra %1 is the newest version.").arg(result.currentVersion));
        box->addButton(QMessageBox::Ok);
        break;
    case UpdateCheckResult::Outcome::failed:
        box->setText(tr("Vemra could not check for updates."));
        box->setInformativeText(tr("Check your connection and try again later."));
        box->addButton(QMessageBox::Ok);
        break;
    }
    box->open();
}

} // namespace Vemra
