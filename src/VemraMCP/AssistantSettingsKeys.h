#pragma once
// The user-defaults key of assistant access, spelt here once for the
// application (its server and settings tab) and the "--mcp" bridge.
#include <QLatin1StringView>

namespace VemraMCP::AssistantSettingsKeys {

// Whether assistants may use the application: a Boolean; absent or not a
// Boolean reads as off.
inline constexpr QLatin1StringView enabled("assistants.enabled");

} // namespace VemraMCP::AssistantSettingsKeys
