/*
 * Turns a keyword source into its wire text and builds the "keywords_added" usage event from a
 * count and that text; wireName is the one place each source's spelling is chosen.
 */
#include "Vemra/Analytics/KeywordsAddedEvent.h"

namespace Vemra {

QString wireName(KeywordsAddedSource source) {
    switch (source) {
    case KeywordsAddedSource::manual: return QStringLiteral("manual");
    case KeywordsAddedSource::discovery: return QStringLiteral("discovery");
    case KeywordsAddedSource::competitors: return QStringLiteral("competitors");
    case KeywordsAddedSource::competitorInspector: return QStringLiteral("competitor_inspector");
    case KeywordsAddedSource::onboarding: return QStringLiteral("onboarding");
    case KeywordsAddedSource::assistant: return QStringLiteral("assistant");
    }
    // A value outside the listed cases yields an empty string instead of a name.
    return {};
}

UsageEvent keywordsAddedEvent(qint64 count, KeywordsAddedSource source) {
    return {AnalyticsEventName::keywordsAdded,
            {{QStringLiteral("count"), count}, {QStringLiteral("source"), wireName(source)}}};
}

} // namespace Vemra
