#pragma once
// One search term tracked for one app in one storefront: the unit of rank
// tracking. Owns its rank snapshots and events (deleting the keyword deletes
// them). No unique key: the same term may be tracked twice.
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/StoreResult.h"

#include "RankingEngine/RankObservation.h"

#include <QDateTime>

#include <optional>
#include <vector>

namespace Vemra {

class ModelContext;
struct RankSnapshot;
struct RankEvent;

struct Keyword {
    PersistentID persistentID = 0;

    QString term;                                 // normal form, set by the constructor
    QString storefrontCode = QStringLiteral("us");
    QDateTime createdAt = QDateTime::currentDateTimeUtc();
    bool isPaused = false;
    std::optional<qint64> difficulty;
    std::optional<qint64> popularity;
    std::optional<QDateTime> metricsUpdatedAt;
    std::optional<QDateTime> difficultyUpdatedAt;
    std::optional<QDateTime> popularityUpdatedAt;
    PersistentID appID = 0;                       // the owning TrackedApp; 0 = none

    Keyword() = default;
    // A new keyword, not yet inserted: the term in normal form, the code lower-cased.
    Keyword(const QString &term, const QString &storefrontCode, QDateTime createdAt, bool isPaused);

    // Relations, read through the context (each read may fail: see StoreResult).
    StoreResult<std::vector<RankSnapshot>> snapshots(const ModelContext &context) const;   // relation order
    StoreResult<std::vector<RankEvent>> events(const ModelContext &context) const;         // relation order

    // The snapshot with the greatest fetchedAt; the first in relation order wins ties.
    StoreResult<std::optional<RankSnapshot>> latestSnapshot(const ModelContext &context) const;
    // One observation per snapshot, ascending time (relation order among equal times).
    StoreResult<QList<RankingEngine::RankObservation>> observations(const ModelContext &context) const;
    // Whether the latest event's time is strictly later than now − 86,400 s.
    StoreResult<bool> hasRecentEvent(const ModelContext &context,
                                     const QDateTime &now = QDateTime::currentDateTimeUtc()) const;

    VEMRA_RECORD_IDENTITY(Keyword)
};

} // namespace Vemra
