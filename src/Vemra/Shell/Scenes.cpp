/*
 * Builds and connects the application's scenes: the tray panel over a MenuBarContent controller,
 * the tray icon, the main window and the settings window, all fed from one VemraEnvironment that
 * adds the tray's availability. The constructor creates the commands, panel and tray and wires
 * their signals and the AppCommands actions to the methods here. The main and settings windows are
 * created only on first opening and held through QPointer, so a deleted window reads as null and
 * is rebuilt on the next opening. Quitting sets m_quitting and ends the event loop through a
 * queued call instead of closing windows.
 */
#include "Vemra/Shell/Scenes.h"


#include "Vemra/Shell/AppCommands.h"
#include "Vemra/Shell/AppIcon.h"
#include "Vemra/Shell/MainWindow.h"
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Shell/MenuBarContentView.h"
#include "Vemra/Shell/SettingsWindow.h"
#include "Vemra/Shell/SystemTray.h"
#include "Vemra/Shell/TerminationSignals.h"
#include "Vemra/Shell/TrayAvailability.h"
#include "Vemra/Shell/VemraApp.h"
#include "Vemra/Shell/WindowFrame.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Look/Appearance.h"

#include <QApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QEvent>
#include <QMenuBar>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QThread>

namespace Vemra {

namespace {

// A click on the tray icon while the panel is open first closes the panel
// (a click outside a popup); the same click must not open it again.
constexpr qint64 reopenGuardMs = 250;

// Notes when the panel hides, for the guard above.
class HideWatcher : public QObject {
public:
    HideWatcher(QElapsedTimer &timer, QObject *parent) : QObject(parent), m_timer(timer) {}
    // Restarts the timer on every Hide event and passes the event on unfiltered, so the panel
    // still receives it.
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Hide)
            m_timer.start();
        return QObject::eventFilter(watched, event);
    }

private:
    QElapsedTimer &m_timer;
};

// A minimized window is restored with showNormal(); any other is shown as it is, then raised and
// given the focus.
void bringToFront(QWidget *window) {
    if (window->isMinimized())
        window->showNormal();
    else
        window->show();
    window->raise();
    window->activateWindow();
}

} // namespace

Scenes::Scenes(VemraApp &app, QObject *parent) : Scenes(app, std::make_unique<TrayAvailability>(), parent) {}

Scenes::Scenes(VemraApp &app, std::unique_ptr<TrayAvailability> tray, QObject *parent)
    : QObject(parent), m_app(app), m_trayAvailability(std::move(tray)) {
    // Computed once here so the panel gets the same environment, tray check included, as the
    // windows built later.
    const VemraEnvironment environment = this->environment();
    QApplication::setWindowIcon(applicationIcon());
    // applicationIcon() is read again on each scheme change.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this,
            [] { QApplication::setWindowIcon(applicationIcon()); });
    m_commands = std::make_unique<AppCommands>(m_app.updater());

    // The tray panel over the same runner and store as every other scene.
    m_panelContent = std::make_unique<MenuBarContent>(*environment.runner, *environment.storeState,
                                                      environment.container->mainContext(), m_app.clock());
    m_panel = std::make_unique<MenuBarContentView>(*m_panelContent);
    environment.attach(m_panel.get());
    m_commands->addShortcutsTo(m_panel.get());
    // Each hide of the panel, by an outside click or by togglePanelAtTray, restarts m_panelHidden
    // for the reopen guard.
    m_panel->installEventFilter(new HideWatcher(m_panelHidden, this));
    connect(m_panel.get(), &MenuBarContentView::openMainWindowRequested, this, [this] { openMainWindow(true); });
    connect(m_panel.get(), &MenuBarContentView::settingsRequested, this, &Scenes::openSettings);
    connect(m_panel.get(), &MenuBarContentView::quitRequested, this, &Scenes::requestQuit);

    m_tray = std::make_unique<SystemTray>(*m_commands);
    connect(m_tray.get(), &SystemTray::panelRequested, this, &Scenes::togglePanelAtTray);
    connect(m_tray.get(), &SystemTray::openMainWindowRequested, this, [this] { openMainWindow(true); });

    connect(m_commands->about(), &QAction::triggered, this, &Scenes::showAbout);
    connect(m_commands->settings(), &QAction::triggered, this, &Scenes::openSettings);
    connect(m_commands->showPanel(), &QAction::triggered, this, &Scenes::showPanelFromMenu);
    connect(m_commands->quit(), &QAction::triggered, this, &Scenes::quit);
    connect(&m_app.updater().controller(), &UpdateBackend::checkFinished, this, &Scenes::presentUpdateResult);

    connect(m_trayAvailability.get(), &TrayAvailability::availabilityChanged, this, &Scenes::trayAvailabilityChanged);
    // The frame as it is when the application ends, whichever way it ends.
    connect(qApp, &QCoreApplication::aboutToQuit, this, &Scenes::saveMainWindowFrame);
}

// The frame is saved before the windows are deleted, because saveMainWindowFrame reads
// m_mainWindow; deleting a null QPointer does nothing.
Scenes::~Scenes() {
    saveMainWindowFrame();
    delete m_mainWindow;
    delete m_settings;
}

VemraEnvironment Scenes::environment() const {
    VemraEnvironment environment = m_app.environment();
    // The closure holds a QPointer, so once the TrayAvailability is gone it answers false instead
    // of reading freed memory.
    environment.systemTrayAvailable = [tray = QPointer<TrayAvailability>(m_trayAvailability.get())] {
        return tray && tray->isAvailable();
    };
    return environment;
}

// Triggering the action routes every quit path through the one connection to quit().
void Scenes::requestQuit() { m_commands->quit()->trigger(); }

void Scenes::quit() {
    // Once set, mainWindowClosed and trayAvailabilityChanged neither request another quit nor
    // reopen the window while the loop winds down.
    m_quitting = true;
    TerminationSignals::noteQuitUnderWay();
    endEventLoop();
}

void Scenes::endEventLoop() {
    // QCoreApplication::quit() would first close every window and give up when
    // one refuses (the first-run sheet does until its flow ends). exit() ends
    // the loop, and every loop nested in it (a save panel's), whatever is open.
    // It is called from the loop: delivered by a processEvents() before the
    // loop runs, it waits for the loop.
    QMetaObject::invokeMethod(
        this,
        [this] {
            if (QThread::currentThread()->loopLevel() == 0)
                endEventLoop();
            else
                QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

void Scenes::quitOnTerminationSignals(TerminationSignals &source) {
    connect(&source, &TerminationSignals::received, this, &Scenes::requestQuit);
}

// Saved first, so the frame is kept even when this close ends the application.
void Scenes::mainWindowClosed() {
    saveMainWindowFrame();
    if (m_quitting)
        return;
    // Without a tray a closed window would leave an invisible process behind.
    m_trayAvailability->recheck();
    if (!m_trayAvailability->isAvailable()) {
        requestQuit();
        return;
    }
    // Following is on only while the window is closed; openMainWindow turns it off again.
    m_trayAvailability->setFollowing(true);
}

void Scenes::trayAvailabilityChanged(bool available) {
    if (available) {
        m_tray->icon()->show();
        return;
    }
    // The tray was Vemra's only presence: the window comes back.
    if (!m_quitting && !(m_mainWindow && m_mainWindow->isVisible()))
        openMainWindow(false);
}

MainWindow *Scenes::mainWindow() const { return m_mainWindow; }

SettingsWindow *Scenes::settingsWindow() const { return m_settings; }

MainWindow *Scenes::openMainWindow(bool activate) {
    // The closed connection is made once, for the window just built.
    if (!m_mainWindow) {
        m_mainWindow = new MainWindow(environment(), *m_commands);
        placeMainWindow(m_mainWindow);
        connect(m_mainWindow, &MainWindow::closed, this, &Scenes::mainWindowClosed);
    }
    m_trayAvailability->setFollowing(false);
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
    // The guard at work: a click on the icon while the panel is open hides it as an outside click,
    // starting m_panelHidden; the same click then arrives here with the panel hidden and under 250
    // ms elapsed, so it is dropped. An invalid timer means the panel has not hidden yet.
    if (m_panelHidden.isValid() && m_panelHidden.elapsed() < reopenGuardMs)
        return;
    QRect anchor = m_tray->iconGeometry();
    // With no icon geometry reported, the pointer position serves as a 1 by 1 anchor.
    if (!anchor.isValid())
        anchor = QRect(QCursor::pos(), QSize(1, 1));
    showPanel(anchor);
}

void Scenes::showPanelFromMenu() {
    if (m_mainWindow && m_mainWindow->isVisible()) {
        // Under the right end of the window's menu bar.
        const QMenuBar *bar = m_mainWindow->menuBar();
        // With a 900 px bar the anchor's x is 900 - 150 - 8 = 742 in bar coordinates; it spans the
        // bar's height so the panel's placement can take the whole bar into account.
        const QPoint corner = bar->mapToGlobal(QPoint(bar->width() - MenuBarContentView::panelWidth / 2 - 8, 0));
        showPanel(QRect(corner, QSize(1, bar->height())));
    } else {
        showPanel(QRect(QCursor::pos(), QSize(1, 1)));
    }
}

void Scenes::placeMainWindow(MainWindow *window) {
    const QByteArray stored = m_app.defaults().value(QString::fromLatin1(frameKey)).toByteArray();
    // Bytes that restoreGeometry rejects fall back to the default size, as an absent frame does.
    if (stored.isEmpty() || !window->restoreGeometry(stored)) {
        // A first window: the default size, as far as the screen it opens on allows.
        window->resize(WindowFrame::fittedSize(QSize(MainWindow::defaultWidth, MainWindow::defaultHeight),
                                               WindowFrame::primaryScreen()));
        return;
    }
    if (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))
        return;   // the window system fits those to their screen
    // A restored frame may lie on a screen no longer attached; fitted moves or shrinks it onto the
    // screens there are now.
    const QRect fitted = WindowFrame::fitted(window->geometry(), WindowFrame::screens());
    if (fitted != window->geometry())
        window->setGeometry(fitted);
}

void Scenes::saveMainWindowFrame() {
    if (m_mainWindow)
        m_app.defaults().setValue(QString::fromLatin1(frameKey), m_mainWindow->saveGeometry());
}

SettingsWindow *Scenes::openSettings() {
    if (!m_settings) {
        // The tab factory is read only here, so a factory set later takes effect once this window
        // is closed, deleted by WA_DeleteOnClose, and built again.
        m_settings = new SettingsWindow(environment(), *m_commands, m_settingsTabs);
        m_settings->setAttribute(Qt::WA_DeleteOnClose);
    }
    bringToFront(m_settings);
    return m_settings;
}

void Scenes::showAbout() {
    // m_mainWindow may be null here, leaving the box without a parent window.
    auto *box = ConfirmationBox::notice(
        tr("Vemra %1").arg(QCoreApplication::applicationVersion()),
        tr("Tracks where your iOS apps rank in App Store search, keeps the whole history on this computer and "
           "alerts you when a rank moves."),
        m_mainWindow);
    box->setObjectName(QStringLiteral("about"));
    box->setWindowTitle(tr("About Vemra"));
    box->setIcon(applicationIcon().pixmap(64, 64));
    box->open();
}

void Scenes::presentUpdateResult(const UpdateCheckResult &result) {
    ConfirmationBox *box = nullptr;
    switch (result.outcome) {
    case UpdateCheckResult::Outcome::updateAvailable: {
        box = new ConfirmationBox(tr("Vemra %1 is available.").arg(result.latestVersion),
                                  tr("You have version %1. The download page opens in your browser.")
                                      .arg(result.currentVersion),
                                  tr("Open Download Page"), ConfirmationBox::Action::primary, m_mainWindow);
        box->setCancelText(tr("Later"));
        // The URL is copied out so the lambda does not keep a reference to `result`, which the box
        // outlives.
        const QUrl page = result.downloadPage;
        connect(box, &ConfirmationBox::confirmed, this, [page] { QDesktopServices::openUrl(page); });
        break;
    }
    case UpdateCheckResult::Outcome::upToDate:
        box = ConfirmationBox::notice(tr("You're up to date."),
                                      tr("Vemra %1 is the newest version.").arg(result.currentVersion), m_mainWindow);
        break;
    case UpdateCheckResult::Outcome::failed:
        box = ConfirmationBox::notice(tr("Vemra could not check for updates."),
                                      tr("Check your connection and try again later."), m_mainWindow);
        break;
    }
    // The same object name and title serve all three outcomes.
    box->setObjectName(QStringLiteral("updateResult"));
    box->setWindowTitle(tr("Check for Updates"));
    box->open();
}

} // namespace Vemra
