#pragma once
// The window "main": its frame, menu and (with the main-window views) its
// content. Closing it deletes it; the scenes build a new one when it is
// opened again, over the same services.
#include "Vemra/Shell/VemraEnvironment.h"

#include <QMainWindow>

namespace Vemra {

class AppCommands;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1040;
    static constexpr int defaultHeight = 680;

    MainWindow(const VemraEnvironment &environment, const AppCommands &commands, QWidget *parent = nullptr);

    const VemraEnvironment &environment() const { return m_environment; }

private:
    VemraEnvironment m_environment;
};

} // namespace Vemra
