/*
 * Maps each onboarding step to its translated title, subtitle, primary button title and
 * usage-event name. It also turns a raw integer back into a step by its index in the fixed step
 * list. Every text is looked up under the "OnboardingView" translation context, so it shares
 * translations with the sheet's own strings.
 */
#include "Vemra/Views/Onboarding/OnboardingStep.h"

#include <QCoreApplication>

namespace Vemra::OnboardingSteps {

namespace {
QString tr(const char *text) { return QCoreApplication::translate("OnboardingView", text); }
} // namespace

std::optional<OnboardingStep> fromRawValue(int raw) {
    // Checked against the array size, so 0–3 map by index: 2 gives keywords, and -1 or 4 give
    // none.
    if (raw < 0 || raw >= int(all.size()))
        return std::nullopt;
    return all[std::size_t(raw)];
}

QString title(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::app: return tr("Which app are we watching?");
    case OnboardingStep::market: return tr("Which country's App Store?");
    case OnboardingStep::keywords: return tr("What should it rank for?");
    case OnboardingStep::permissions: return tr("Two last questions.");
    }
    // Reached only for a value outside the four enumerators, such as one made by a cast; the
    // result is then an empty string.
    return {};
}

QString subtitle(OnboardingStep step, bool hasSystemTray) {
    switch (step) {
    case OnboardingStep::app: return tr("Search by name, or paste an App Store link.");
    case OnboardingStep::market:
        return tr("Rankings differ per country. Pick the one that matters most \u2014 you can add more later.");
    case OnboardingStep::keywords:
        return tr("The words from your own title are ticked. Vemra also checked what people search for \u2014 add "
                  "whatever fits, or type your own.");
    case OnboardingStep::permissions:
        // Without a tray, the app runs only while its window is open, so the text says that
        // instead of naming the tray.
        if (!hasSystemTray)
            return tr("Vemra only tracks while it runs, which on this desktop means while its window is open.");
        return tr("Vemra only tracks while it runs, which is why it lives in the system tray.");
    }
    return {};
}

std::optional<QString> primaryButtonTitle(OnboardingStep step) {
    switch (step) {
    case OnboardingStep::app: return std::nullopt;
    case OnboardingStep::market: return tr("Continue");
    case OnboardingStep::keywords: return tr("Start tracking");
    case OnboardingStep::permissions: return tr("Done");
    }
    return std::nullopt;
}

QString analyticsName(OnboardingStep step) {
    switch (step) {
    // These names are fixed ASCII and not translated, so the usage event carries the same name in
    // every language.
    case OnboardingStep::app: return QStringLiteral("app");
    case OnboardingStep::market: return QStringLiteral("market");
    case OnboardingStep::keywords: return QStringLiteral("keywords");
    case OnboardingStep::permissions: return QStringLiteral("permissions");
    }
    return {};
}

} // namespace Vemra::OnboardingSteps
