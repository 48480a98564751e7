/*
 * Shows the main window, checks its title and object name, and saves a grab of it beside the test
 * executable.
 */
#include "Vemra/Shell/Application.h"

#include <QApplication>
#include <gtest/gtest.h>

TEST(Shell, MainWindowIsTitledVemra) {
    Vemra::MainWindow window;
    window.show();
    EXPECT_EQ(window.windowTitle(), "Vemra");
    EXPECT_EQ(window.objectName(), "main");
    const QImage shot = window.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    shot.save(QCoreApplication::applicationDirPath() + "/main-window.png");
}
