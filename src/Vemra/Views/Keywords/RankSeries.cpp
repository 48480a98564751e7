/*
 * Turns a keyword's rank observations into drawable points and finds the best rank among them.
 * rankPoints sorts by date, skips unranked checks while noting that one happened, and tags each
 * kept point with a segment number; bestPosition then scans those points.
 */
#include "Vemra/Views/Keywords/RankSeries.h"

#include <algorithm>

namespace Vemra {

QList<RankPoint> rankPoints(QList<RankingEngine::RankObservation> observations, std::optional<QDateTime> since) {
    std::stable_sort(observations.begin(), observations.end(),
                     [](const auto &a, const auto &b) { return a.date < b.date; });
    QList<RankPoint> points;
    qint64 segment = 0;
    bool gapOpen = false;
    for (qsizetype i = 0; i < observations.size(); ++i) {
        const RankingEngine::RankObservation &observation = observations[i];
        if (!observation.position) {
            gapOpen = true;
            continue;
        }
        // While points is still empty, a gap never raises the segment. For example, unranked then
        // ranked then ranked gives segments 0 and 0.
        if (gapOpen && !points.isEmpty())
            ++segment;
        // The gap closes here, before the since check, so a ranked check that is dropped still
        // ends it.
        gapOpen = false;
        if (since && observation.date < *since)
            continue;
        // id is i, so it counts unranked and dropped observations as well.
        points.append({qint64(i), segment, observation.date, *observation.position});
    }
    return points;
}

std::optional<qint64> bestPosition(const QList<RankPoint> &points) {
    if (points.isEmpty())
        return std::nullopt;
    // min_element keeps the first of equal positions, but only the value is returned.
    return std::min_element(points.begin(), points.end(),
                            [](const RankPoint &a, const RankPoint &b) { return a.position < b.position; })
        ->position;
}

} // namespace Vemra
