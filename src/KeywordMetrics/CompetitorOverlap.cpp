/*
 * For each term ranking, records where the chosen competitors and the own app appear, keeps the
 * rankings that enough competitors rank in, and sorts them. row scans one ranking's ids in result
 * order and keeps each watched id's first 1-based position. rows builds the competitor set once,
 * applies row to every ranking and stable-sorts with isBefore.
 */
#include "KeywordMetrics/CompetitorOverlap.h"

#include "Platform/Text.h"

#include <QSet>

#include <algorithm>

namespace KeywordMetrics {

// The minimum over the positions map, so the hash's iteration order does not matter. It is empty
// when no competitor ranks.
std::optional<int> CompetitorTermRow::bestPosition() const {
    std::optional<int> best;
    for (int position : positions) {
        if (!best || position < *best)
            best = position;
    }
    return best;
}

size_t qHash(const CompetitorTermRow &row, size_t seed) {
    // The positions map hashes independently of its order.
    size_t positionsHash = 0;
    // Summing the per-entry hashes makes the result the same whatever order the QHash iterates in.
    // A missing own position is hashed as -1 together with has_value, so it differs from a real
    // -1.
    for (auto it = row.positions.cbegin(); it != row.positions.cend(); ++it)
        positionsHash += qHashMulti(0, it.key(), it.value());
    return qHashMulti(seed, row.term, row.storefrontCode, row.fetchedAt, positionsHash,
                      row.ownPosition.value_or(-1), row.ownPosition.has_value(), row.depth);
}

namespace CompetitorOverlap {

std::optional<CompetitorTermRow> row(const TermRanking &ranking, const QSet<qint64> &competitors, qint64 ownID,
                                     int minimumCoverage) {
    if (competitors.isEmpty())
        return std::nullopt;
    // The own app is recorded in ownPosition, never in positions, so it is not counted among the
    // competitors to find.
    const qsizetype watchedCompetitors = competitors.size() - (competitors.contains(ownID) ? 1 : 0);
    QHash<qint64, int> positions;
    std::optional<int> ownPosition;
    for (qsizetype index = 0; index < ranking.rankedIDs.size(); ++index) {
        const qint64 id = ranking.rankedIDs[index];
        const int position = int(index + 1);
        if (id == ownID) {
            // Only the first occurrence of a repeated id counts.
            if (!ownPosition)
                ownPosition = position;
        } else if (competitors.contains(id) && !positions.contains(id)) {
            positions.insert(id, position);
        }
        // Stops once the own app and every other competitor are found; if the own app never
        // appears, the whole list is scanned.
        if (ownPosition && positions.size() == watchedCompetitors)
            break;
    }
    // A minimumCoverage of 0 or less still needs one competitor.
    if (positions.size() < std::max(minimumCoverage, 1))
        return std::nullopt;
    return CompetitorTermRow{ranking.term, ranking.storefrontCode, ranking.fetchedAt,
                             std::move(positions), ownPosition, ranking.depth()};
}

bool isBefore(const CompetitorTermRow &a, const CompetitorTermRow &b) {
    if (a.coverage() != b.coverage())
        return a.coverage() > b.coverage();
    // Rows built by row() always hold at least one position, so bestPosition has a value for them.
    const int bestA = *a.bestPosition();
    const int bestB = *b.bestPosition();
    if (bestA != bestB)
        return bestA < bestB;
    return Platform::Text::scalarOrderLess(a.term, b.term);
}

QList<CompetitorTermRow> rows(const QList<TermRanking> &rankings, const QList<qint64> &competitorIDs,
                              qint64 ownID, int minimumCoverage) {
    const QSet<qint64> competitors(competitorIDs.begin(), competitorIDs.end());
    QList<CompetitorTermRow> kept;
    for (const TermRanking &ranking : rankings)
        if (auto found = row(ranking, competitors, ownID, minimumCoverage))
            kept.append(std::move(*found));
    // Stable, so rows tied on all three keys (the same term in different storefronts) keep their
    // input order.
    std::stable_sort(kept.begin(), kept.end(), &isBefore);
    return kept;
}

} // namespace CompetitorOverlap
} // namespace KeywordMetrics
