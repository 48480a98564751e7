#pragma once
// The four steps of the first-run sheet, in their fixed order, with the texts
// the sheet shows for each: title, subtitle, the primary button's title (none
// on the app step: picking a result moves on) and the step's name in the
// "onboarding_finished" usage event.
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

enum class OnboardingStep { app = 0, market = 1, keywords = 2, permissions = 3 };

namespace OnboardingSteps {

inline constexpr std::array<OnboardingStep, 4> all = {OnboardingStep::app, OnboardingStep::market,
                                                      OnboardingStep::keywords, OnboardingStep::permissions};

inline int rawValue(OnboardingStep step) { return int(step); }
// The step of a raw value; none outside 0–3.
std::optional<OnboardingStep> fromRawValue(int raw);

QString title(OnboardingStep step);
// The permissions step names the system tray only where the desktop has one.
QString subtitle(OnboardingStep step, bool hasSystemTray);
std::optional<QString> primaryButtonTitle(OnboardingStep step);
QString analyticsName(OnboardingStep step);

} // namespace OnboardingSteps
} // namespace Vemra
