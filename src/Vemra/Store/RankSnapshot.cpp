/*
 * Builds rank snapshots and unpacks their stored result list.
 */
#include "Vemra/Store/RankSnapshot.h"

#include "Vemra/Store/PackedResultList.h"

namespace Vemra {

RankSnapshot::RankSnapshot(QDateTime fetchedAt_, std::optional<qint64> position_, qint64 totalResults_,
                           std::optional<QByteArray> resultIDs_)
    : fetchedAt(std::move(fetchedAt_)),
      position(position_),
      totalResults(totalResults_),
      resultIDs(std::move(resultIDs_)) {}

// An absent packed list reads as empty. A present one is unpacked, and any trailing partial id is
// ignored.
QList<qint64> RankSnapshot::resultList() const { return resultIDs ? unpackResultIDs(*resultIDs) : QList<qint64>(); }

} // namespace Vemra
