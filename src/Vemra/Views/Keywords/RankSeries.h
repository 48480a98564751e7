#pragma once
// A keyword's check history as drawable points: one point per ranked check,
// optionally from a cut-off on, numbered into segments so that a check in
// which the app did not rank breaks the line instead of being bridged.
#include "RankingEngine/RankObservation.h"

#include <QDateTime>
#include <QList>

#include <optional>

namespace Vemra {

struct RankPoint {
    qint64 id = 0;        // index of the observation in the date-sorted input (every observation counts)
    qint64 segment = 0;   // the unbroken run of ranked checks; the first point is in segment 0
    QDateTime date;
    qint64 position = 0;  // 1-based

    friend bool operator==(const RankPoint &, const RankPoint &) = default;
};

// The points in date order (a stable sort: equal dates keep their order).
// Observations before `since` are dropped (one dated exactly at it stays);
// an unranked check raises the segment of the next ranked one by 1, unless
// no point has been kept yet.
QList<RankPoint> rankPoints(QList<RankingEngine::RankObservation> observations,
                            std::optional<QDateTime> since = std::nullopt);
// The smallest position among the points.
std::optional<qint64> bestPosition(const QList<RankPoint> &points);

} // namespace Vemra
