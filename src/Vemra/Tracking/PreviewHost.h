#pragma once
// The design-time preview host is recognised by one environment variable; the
// services that must stay quiet there (notifications, the daily scheduler, the
// login item, onboarding) ask this check at every use.
//
// Nothing on Linux sets that variable, so here the check is inert: it answers
// false unless someone sets the variable by hand (the tests do, to see that
// each service stays quiet).
namespace Vemra {

// True exactly when "XCODE_RUNNING_FOR_PREVIEWS" is set to "1".
bool isRunningForPreviews();

} // namespace Vemra
