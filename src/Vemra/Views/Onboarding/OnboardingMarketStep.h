#pragma once
// The second step of the first-run sheet: the chosen app (icon 48, name,
// developer) on a card when there is one, the "Country" picker over every
// storefront of the table, and a note on what is checked. Choosing a country
// writes the flow's market and nothing else.
//
// Object names: "onboarding.marketStep", "onboarding.marketApp" (the card),
// "onboarding.marketAppName", "onboarding.marketAppDeveloper",
// "onboarding.marketPicker", "onboarding.marketNote".
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/Storefront.h"

#include <QWidget>

#include <optional>

namespace Vemra {

class OnboardingFlow;
class StorefrontPicker;

class OnboardingMarketStep : public QWidget {
    Q_OBJECT
public:
    OnboardingMarketStep(const std::optional<TrackedApp> &app, OnboardingFlow &flow, QWidget *parent = nullptr);

    StorefrontPicker *picker() const { return m_picker; }
    static QString note();

private:
    StorefrontPicker *m_picker;
};

} // namespace Vemra
