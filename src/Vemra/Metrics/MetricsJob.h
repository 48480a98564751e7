#pragma once
// One unit of measurement work for an app: refresh the popularity of its stale
// terms (optionally only the listed ones), analyse chosen suggestions, or read
// its store page into its facts. Equal when kind and every payload value are
// equal; lists compare in order, and no term list differs from an empty one.
#include "Vemra/Store/RecordTypes.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <optional>

namespace Vemra {

struct MetricsJob {
    enum class Kind { popularity, analyze, facts };

    Kind kind = Kind::facts;
    PersistentID appID = 0;
    std::optional<QStringList> terms;              // popularity: nil means every stale term
    QList<PersistentID> suggestionIDs;     // analyze

    static MetricsJob popularity(PersistentID appID, std::optional<QStringList> terms = std::nullopt) {
        return MetricsJob{Kind::popularity, appID, std::move(terms), {}};
    }
    static MetricsJob analyze(PersistentID appID, QList<PersistentID> suggestionIDs) {
        return MetricsJob{Kind::analyze, appID, std::nullopt, std::move(suggestionIDs)};
    }
    static MetricsJob facts(PersistentID appID) { return MetricsJob{Kind::facts, appID, std::nullopt, {}}; }

    friend bool operator==(const MetricsJob &, const MetricsJob &) = default;
};

inline size_t qHash(const MetricsJob &job, size_t seed = 0) {
    seed = qHashMulti(seed, int(job.kind), job.appID, job.terms.has_value());
    if (job.terms)
        seed = qHash(*job.terms, seed);
    for (const auto &id : job.suggestionIDs)
        seed = qHashMulti(seed, id);
    return seed;
}

} // namespace Vemra
