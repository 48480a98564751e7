/*
 * Declares the usage-event kinds, an array that lists all of them for iteration, and the function
 * giving each its wire name.
 */
#pragma once
// The application's usage-event kinds and their wire names.
#include <QString>

namespace Vemra {

// Order carries no meaning on the wire: wireName() maps each enumerator by case, so reordering
// changes no sent name.
enum class AnalyticsEventName {
    appOpen,
    appAdded,
    keywordsAdded,
    refreshCompleted,
    discoveryCompleted,
    suggestionsAnalyzed,
    competitorScanCompleted,
    keywordChecked,
    suggestionDismissed,
    alertDelivered,
    marketsChanged,
    exportCSV,
    tabSelected,
    settingsChanged,
    onboardingFinished,
};

// Holds each enumerator once, in declaration order; a kind added to the enum but not here is
// skipped by any loop over this array.
inline constexpr AnalyticsEventName allAnalyticsEventNames[] = {
    AnalyticsEventName::appOpen,           AnalyticsEventName::appAdded,
    AnalyticsEventName::keywordsAdded,     AnalyticsEventName::refreshCompleted,
    AnalyticsEventName::discoveryCompleted, AnalyticsEventName::suggestionsAnalyzed,
    AnalyticsEventName::competitorScanCompleted, AnalyticsEventName::keywordChecked,
    AnalyticsEventName::suggestionDismissed, AnalyticsEventName::alertDelivered,
    AnalyticsEventName::marketsChanged,    AnalyticsEventName::exportCSV,
    AnalyticsEventName::tabSelected,       AnalyticsEventName::settingsChanged,
    AnalyticsEventName::onboardingFinished,
};

QString wireName(AnalyticsEventName name);

} // namespace Vemra
