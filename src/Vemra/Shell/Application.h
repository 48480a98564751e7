#pragma once
// Process-wide identity of the application: names that QSettings and
// QStandardPaths resolve to, and the window of the application.
#include <QMainWindow>

namespace Vemra {

// Sets the application and organisation names of the running process.
void registerApplicationIdentity();

// Runs the application mode: builds the main window and enters the event loop.
// Returns the process exit status.
int runApplication();

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget *parent = nullptr);
};

} // namespace Vemra
