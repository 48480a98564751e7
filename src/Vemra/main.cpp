#include "Vemra/Shell/Application.h"

#include <QApplication>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    Vemra::registerApplicationIdentity();
    return Vemra::runApplication();
}
