/*
 * Maps each usage-event kind to the snake_case name sent over the wire. The switch lists every
 * enumerator, so the empty string after it is returned only for a value outside the enumeration.
 */
#include "Vemra/Analytics/AnalyticsEventName.h"

namespace Vemra {

QString wireName(AnalyticsEventName name) {
    switch (name) {
    case AnalyticsEventName::appOpen: return QStringLiteral("app_open");
    case AnalyticsEventName::appAdded: return QStringLiteral("app_added");
    case AnalyticsEventName::keywordsAdded: return QStringLiteral("keywords_added");
    case AnalyticsEventName::refreshCompleted: return QStringLiteral("refresh_completed");
    case AnalyticsEventName::discoveryCompleted: return QStringLiteral("discovery_completed");
    case AnalyticsEventName::suggestionsAnalyzed: return QStringLiteral("suggestions_analyzed");
    case AnalyticsEventName::competitorScanCompleted: return QStringLiteral("competitor_scan_completed");
    case AnalyticsEventName::keywordChecked: return QStringLiteral("keyword_checked");
    case AnalyticsEventName::suggestionDismissed: return QStringLiteral("suggestion_dismissed");
    case AnalyticsEventName::alertDelivered: return QStringLiteral("alert_delivered");
    case AnalyticsEventName::marketsChanged: return QStringLiteral("markets_changed");
    // Written "export_csv" as one word, so the names are not a mechanical split of the enumerator
    // at each capital letter.
    case AnalyticsEventName::exportCSV: return QStringLiteral("export_csv");
    case AnalyticsEventName::tabSelected: return QStringLiteral("tab_selected");
    case AnalyticsEventName::settingsChanged: return QStringLiteral("settings_changed");
    case AnalyticsEventName::onboardingFinished: return QStringLiteral("onboarding_finished");
    }
    // Callers get an empty name for an out-of-range value rather than an error.
    return {};
}

} // namespace Vemra
