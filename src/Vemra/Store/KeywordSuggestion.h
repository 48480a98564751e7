#pragma once
// One keyword idea for one tracked app in one storefront: where discovery found
// it, its score, the measured popularity and difficulty, the app's position and
// three flags. Belongs to a TrackedApp; no unique key.
//
// sourcesRaw keeps raw source names, sorted ascending by code point and without
// duplicates ("autocomplete", "combination", "competitorTitle", "description",
// "research", "search", "title"); names outside the candidate sources survive
// every write.
#include "Vemra/Store/RecordTypes.h"

#include "KeywordDiscovery/CandidateSource.h"
#include "KeywordDiscovery/KeywordCandidate.h"
#include "KeywordMetrics/DifficultyBreakdown.h"

#include <QDateTime>
#include <QList>
#include <QStringList>

#include <optional>

namespace Vemra {

struct KeywordSuggestion {
    PersistentID persistentID = 0;

    QString term;                                  // normal form, set by the constructor
    QString storefrontCode = QStringLiteral("us");
    QStringList sourcesRaw;
    std::optional<qint64> autocompleteRank;
    double score = 0;
    QDateTime discoveredAt = QDateTime::currentDateTimeUtc();
    std::optional<qint64> difficulty;
    std::optional<qint64> popularity;
    std::optional<QDateTime> metricsUpdatedAt;
    std::optional<QDateTime> difficultyUpdatedAt;
    std::optional<QDateTime> popularityUpdatedAt;
    QList<qint64> difficultyParts;                 // rating strength, title match, maturity, breadth
    std::optional<qint64> position;
    std::optional<QDateTime> positionCheckedAt;
    bool isDismissed = false;
    bool isBrandLike = false;
    bool isStale = false;
    PersistentID appID = 0;                        // the owning TrackedApp; 0 = none

    KeywordSuggestion() = default;
    // A new suggestion, not yet inserted: the term in normal form, the code
    // lower-cased, sourcesRaw stored as given (callers pass it sorted).
    KeywordSuggestion(const QString &term, const QString &storefrontCode, QStringList sourcesRaw,
                      std::optional<qint64> autocompleteRank, double score, QDateTime discoveredAt,
                      bool isDismissed, bool isBrandLike);

    // One raw name per source, in the set's iteration order (callers sort before storing).
    static QStringList rawSources(const KeywordDiscovery::CandidateSources &sources);
    // The candidate sources named in sourcesRaw; other names are skipped.
    KeywordDiscovery::CandidateSources sources() const;
    // Present only with exactly four difficultyParts and a difficulty (the score).
    std::optional<KeywordMetrics::DifficultyBreakdown> difficultyBreakdown() const;

    bool isPositionChecked() const { return positionCheckedAt.has_value(); }
    bool hasMeasurements() const {
        return positionCheckedAt.has_value() || popularity.has_value() || difficulty.has_value();
    }

    // Folds a rediscovery in: sources united (sorted, no duplicates), the smaller
    // known autocomplete rank kept, discoveredAt set, isStale cleared.
    void merge(const QStringList &rawSources, std::optional<qint64> autocompleteRank, const QDateTime &discoveredAt);
    // Overwrites the discovery fields from a candidate: its sources replace every
    // candidate-source name (other names stay), rank (absent clears), score and
    // brand flag are taken, discoveredAt set. The term is not read.
    void update(const KeywordDiscovery::KeywordCandidate &candidate, const QDateTime &discoveredAt);

    VEMRA_RECORD_IDENTITY(KeywordSuggestion)
};

} // namespace Vemra
