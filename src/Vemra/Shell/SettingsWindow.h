#pragma once
// The settings window. Its tabs (General, Data, Assistants) arrive with the
// settings views; it reads everything from the environment it is given.
#include "Vemra/Shell/VemraEnvironment.h"

#include <QWidget>

class QTabWidget;

namespace Vemra {

class AppCommands;

class SettingsWindow : public QWidget {
    Q_OBJECT
public:
    SettingsWindow(const VemraEnvironment &environment, const AppCommands &commands, QWidget *parent = nullptr);

    QTabWidget *tabs() const { return m_tabs; }

private:
    VemraEnvironment m_environment;
    QTabWidget *m_tabs;
};

} // namespace Vemra
