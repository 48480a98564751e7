#pragma once
// The "keywords_added" usage event, built in this one place: "count", the
// number of keywords created, and "source", the road they were added by.
#include "Vemra/Analytics/AnalyticsEventName.h"

#include "Analytics/AnalyticsEvent.h"

#include <QString>

namespace Vemra {

// One usage event: its kind and its parameters.
struct UsageEvent {
    AnalyticsEventName name;
    Analytics::AnalyticsParams params;
};

enum class KeywordsAddedSource {
    manual,                // the add-keywords sheet and the quick-add bar ("manual")
    discovery,             // the research tab, the suggested-keywords sheet, the detail column ("discovery")
    competitors,           // the competitors tab ("competitors")
    competitorInspector,   // the competitor listing inspector ("competitor_inspector")
    onboarding,            // onboarding's keywords step ("onboarding")
    assistant,             // the assistant's track_keywords ("assistant")
};

QString wireName(KeywordsAddedSource source);

// "keywords_added" with "count" (integer) and "source" (text).
UsageEvent keywordsAddedEvent(qint64 count, KeywordsAddedSource source);

} // namespace Vemra
