#include "Vemra/Shell/ProcessEntry.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    if (Vemra::selectsBridgeMode(argc, argv)) {
        // Bridge mode: AssistantServer::runBridge() ends the process with its
        // status, before any application object, store or window exists. It
        // arrives with the assistant server.
        std::fputs("Vemra: the assistant bridge is not part of this build.\n", stderr);
        return 1;
    }
    return Vemra::runApplication(argc, argv);
}
