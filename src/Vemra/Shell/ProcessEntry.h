#pragma once
// The process entry: the choice between the assistant bridge and the
// application, and the application mode itself.
#include <QStringList>

namespace Vemra {

// The command-line switch of the assistant bridge.
inline constexpr const char *bridgeArgument = "--mcp";

// True when an argument after the program path is exactly "--mcp" (whole
// text, case-sensitive). The program path itself is never compared.
bool selectsBridgeMode(const QStringList &arguments);
bool selectsBridgeMode(int argc, const char *const *argv);

// Sets the application and organisation names of the running process.
void registerApplicationIdentity();

// Application mode: one instance per user, the assembly, the scenes and the
// event loop. Returns the process exit status.
int runApplication(int argc, char **argv);

} // namespace Vemra
