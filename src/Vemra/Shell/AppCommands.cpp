/*
 * Builds the application's five commands as QActions owned by this object, gives them the platform
 * menu roles and shortcuts, and keeps "Check for Updates…" enabled in step with the updater.
 * fillApplicationMenu and addShortcutsTo hand the same action objects to menus and windows rather
 * than copies. An event filter on the application instance adds "Quit Vemra" to each plain window,
 * dialog or sheet as it is shown, so Ctrl+Q reaches whichever window is in front.
 */
#include "Vemra/Shell/AppCommands.h"

#include "Vemra/Shell/UpdaterService.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QMenu>
#include <QWidget>

namespace Vemra {

namespace {

// The object name is what lookups by name match, such as the automation channel's paths; the
// parent owns and deletes the action.
QAction *makeAction(const QString &text, const char *name, QObject *parent) {
    auto *action = new QAction(text, parent);
    action->setObjectName(QString::fromLatin1(name));
    return action;
}

} // namespace

AppCommands::AppCommands(UpdaterService &updater, QObject *parent)
    : QObject(parent),
      m_about(makeAction(tr("About Vemra"), "action.about", this)),
      m_checkForUpdates(makeAction(tr("Check for Updates…"), "action.checkForUpdates", this)),
      m_settings(makeAction(tr("Settings…"), "action.settings", this)),
      m_showPanel(makeAction(tr("Show Status Panel"), "action.showPanel", this)),
      m_quit(makeAction(tr("Quit Vemra"), "action.quit", this)) {
    m_about->setMenuRole(QAction::AboutRole);
    m_settings->setMenuRole(QAction::PreferencesRole);
    m_settings->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma));
    m_quit->setMenuRole(QAction::QuitRole);
    m_quit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    m_quit->setShortcutContext(Qt::ApplicationShortcut);
    // Every object's events pass through eventFilter once it is installed on the application
    // instance. Without an instance, windows get Quit only through addShortcutsTo.
    if (QCoreApplication *application = QCoreApplication::instance())
        application->installEventFilter(this);
    // Present and greyed out while no check can start.
    m_checkForUpdates->setEnabled(updater.canCheckForUpdates());
    // The action is the connection's context, so the connection ends with the action. The lambda
    // reads the updater's current state instead of taking a signal argument.
    connect(&updater, &UpdaterService::canCheckForUpdatesChanged, m_checkForUpdates,
            [this, &updater] { m_checkForUpdates->setEnabled(updater.canCheckForUpdates()); });
    connect(m_checkForUpdates, &QAction::triggered, &updater, &UpdaterService::checkForUpdates);
}

void AppCommands::fillApplicationMenu(QMenu *menu) const {
    menu->addAction(m_about);
    menu->addAction(m_checkForUpdates);
    menu->addSeparator();
    menu->addAction(m_settings);
    menu->addAction(m_showPanel);
    menu->addSeparator();
    menu->addAction(m_quit);
}

void AppCommands::addShortcutsTo(QWidget *window) const {
    window->addAction(m_settings);
    window->addAction(m_quit);
}

bool AppCommands::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::Show || !watched->isWidgetType())
        return false;
    auto *widget = static_cast<QWidget *>(watched);
    // A window that already carries Quit, for example through addShortcutsTo, is skipped so the
    // action is not added twice.
    if (!widget->isWindow() || widget->actions().contains(m_quit))
        return false;
    // Windows and dialogs; a popup (a menu) would list the action, a tool
    // window (a floating toolbar) too, and one that lists its actions in its
    // context menu would offer it there.
    const Qt::WindowType type = widget->windowType();
    if ((type == Qt::Window || type == Qt::Dialog || type == Qt::Sheet) &&
        widget->contextMenuPolicy() != Qt::ActionsContextMenu)
        widget->addAction(m_quit);
    // Returns false in every case, so the Show event still reaches the widget.
    return false;
}

} // namespace Vemra
