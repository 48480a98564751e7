#pragma once
// Where a discovered term came from. The raw values are stored in keyword
// suggestions ("title", "description", "autocomplete", "competitorTitle"); a
// text that is none of them makes no case.
#include <QHashFunctions>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace KeywordDiscovery {

enum class CandidateSource { title, description, autocomplete, competitorTitle };

// The four cases in declaration order.
QList<CandidateSource> allCandidateSources();
QString rawValue(CandidateSource source);
// The case whose raw value is exactly `raw` (case-sensitive), if any.
std::optional<CandidateSource> candidateSource(const QString &raw);

inline size_t qHash(CandidateSource source, size_t seed = 0) { return ::qHash(int(source), seed); }

using CandidateSources = QSet<CandidateSource>;

} // namespace KeywordDiscovery
