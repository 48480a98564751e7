#pragma once
// The application mode of the process entry (main.cpp chooses it when the
// process is not the assistant bridge).
namespace Vemra {

// Sets the application and organisation names of the running process.
void registerApplicationIdentity();

// Runs the application on the QApplication that main() created: one instance
// per user, the assembly of the services, the scenes and the event loop.
// Returns the process exit status.
int runApplication();

} // namespace Vemra
