#include "Platform/Allocator.h"
#include "Vemra/Shell/Application.h"
#include "VemraMCP/AssistantSetup.h"
#include "VemraMCP/MCPBridge.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

int main(int argc, char *argv[]) {
    Platform::tuneAllocator();
    // "--mcp" anywhere after the program path: the assistant bridge, decided
    // before any application object, store or window exists. It needs no display.
    if (VemraMCP::AssistantSetup::selectsBridge(argc, argv)) {
        Vemra::registerApplicationIdentity();   // the bridge reads the application's settings
        const int status = VemraMCP::bridgeMain(argc, argv);
        std::fflush(nullptr);
        // The thread copying standard input may still wait for input: end now.
        ::_exit(status);
    }
    QApplication app(argc, argv);
    Vemra::registerApplicationIdentity();
    return Vemra::runApplication();
}
