/*
 * Maps each CandidateSource case to the raw text stored in keyword suggestions, and maps that text
 * back. The reverse lookup only tries the cases in allCandidateSources and compares each one's
 * rawValue, so a new case has to be added to both the list and the switch before it can
 * round-trip.
 */
#include "KeywordDiscovery/CandidateSource.h"

namespace KeywordDiscovery {

QList<CandidateSource> allCandidateSources() {
    return {CandidateSource::title, CandidateSource::description, CandidateSource::autocomplete,
            CandidateSource::competitorTitle};
}

QString rawValue(CandidateSource source) {
    switch (source) {
    case CandidateSource::title: return QStringLiteral("title");
    case CandidateSource::description: return QStringLiteral("description");
    case CandidateSource::autocomplete: return QStringLiteral("autocomplete");
    case CandidateSource::competitorTitle: return QStringLiteral("competitorTitle");
    }
    // Reached only by a value outside the four enumerators, such as one cast from an int; it gives
    // an empty string.
    return {};
}

std::optional<CandidateSource> candidateSource(const QString &raw) {
    for (const CandidateSource source : allCandidateSources())
        if (rawValue(source) == raw)
            return source;
    return std::nullopt;
}

} // namespace KeywordDiscovery
