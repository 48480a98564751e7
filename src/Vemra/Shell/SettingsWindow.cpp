#include "Vemra/Shell/SettingsWindow.h"

#include "Vemra/Shell/AppCommands.h"

#include <QKeySequence>
#include <QShortcut>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Vemra {

SettingsWindow::SettingsWindow(const VemraEnvironment &environment, const AppCommands &commands, QWidget *parent)
    : QWidget(parent, Qt::Window), m_environment(environment), m_tabs(new QTabWidget(this)) {
    setObjectName(QStringLiteral("settings"));
    setWindowTitle(tr("Vemra Settings"));
    m_tabs->setObjectName(QStringLiteral("settings.tabs"));
    m_tabs->setDocumentMode(true);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tabs);
    resize(560, 420);

    commands.addShortcutsTo(this);
    auto *close = new QShortcut(QKeySequence::Close, this);
    connect(close, &QShortcut::activated, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    m_environment.attach(this);
}

} // namespace Vemra
