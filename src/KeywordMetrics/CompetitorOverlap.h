#pragma once
// Which of the chosen competitors rank for stored terms, where the own app
// ranks, and which terms are gaps (competitors rank, the own app does not).
#include "KeywordMetrics/TermRanking.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace KeywordMetrics {

struct CompetitorTermRow {
    QString term;
    QString storefrontCode;
    QDateTime fetchedAt;
    QHash<qint64, int> positions;   // competitor App Store id -> 1-based position
    std::optional<int> ownPosition;
    qsizetype depth = 0;

    QString id() const { return storefrontCode + QLatin1Char('|') + term; }
    qsizetype coverage() const { return positions.size(); }
    std::optional<int> bestPosition() const;
    bool isGap() const { return !ownPosition && coverage() > 0; }

    friend bool operator==(const CompetitorTermRow &, const CompetitorTermRow &) = default;
};

size_t qHash(const CompetitorTermRow &row, size_t seed = 0);

namespace CompetitorOverlap {

// One row per ranking that at least max(minimumCoverage, 1) competitors rank in,
// sorted by coverage (highest first), best position (smallest first), then term.
QList<CompetitorTermRow> rows(const QList<TermRanking> &rankings, const QList<qint64> &competitorIDs,
                              qint64 ownID, int minimumCoverage);

// The row of one ranking, when at least max(minimumCoverage, 1) competitors rank in it.
std::optional<CompetitorTermRow> row(const TermRanking &ranking, const QSet<qint64> &competitorIDs, qint64 ownID,
                                     int minimumCoverage);

// The order of rows(): coverage (highest first), best position (smallest first), then term.
bool isBefore(const CompetitorTermRow &a, const CompetitorTermRow &b);

} // namespace CompetitorOverlap

} // namespace KeywordMetrics
