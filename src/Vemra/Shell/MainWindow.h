#pragma once
// The window "main": its frame, its menu and its content (MainView).
// Closing it deletes it; the scenes build a new one when it is opened again,
// over the same services. Its size and place are the scenes' (Scenes.h); when
// its content widens it (the detail column opening) past its screen's right
// edge, it moves left to stay on that screen.
#include "Vemra/Views/Environment/VemraEnvironment.h"

#include <QMainWindow>

namespace Vemra {

class AppCommands;
class MainView;

class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    static constexpr int defaultWidth = 1040;
    static constexpr int defaultHeight = 680;

    MainWindow(const VemraEnvironment &environment, const AppCommands &commands, QWidget *parent = nullptr);

    const VemraEnvironment &environment() const { return m_environment; }
    MainView *view() const { return m_view; }

signals:
    // The window accepted a close and is about to go.
    void closed();

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    VemraEnvironment m_environment;
    MainView *m_view = nullptr;
};

} // namespace Vemra
