#pragma once
// One check of one keyword: when the result list was fetched, where the app
// stood (absent = not ranked), how many results were announced, and the whole
// result list in packed form (absent when empty or pruned).
#include "Vemra/Store/RecordTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>

#include <optional>

namespace Vemra {

struct RankSnapshot {
    PersistentID persistentID = 0;

    QDateTime fetchedAt = QDateTime::currentDateTimeUtc();
    std::optional<qint64> position;
    qint64 totalResults = 0;
    std::optional<QByteArray> resultIDs;   // packed result list
    PersistentID keywordID = 0;            // the owning Keyword; 0 = none

    RankSnapshot() = default;
    RankSnapshot(QDateTime fetchedAt, std::optional<qint64> position, qint64 totalResults,
                 std::optional<QByteArray> resultIDs);

    // The unpacked result list (empty when absent).
    QList<qint64> resultList() const;

    VEMRA_RECORD_IDENTITY(RankSnapshot)
};

} // namespace Vemra
