#pragma once
// A keyword's rank over time: one dated position per check, and the two
// history queries every view and tool shares. Pure values and functions.
#include <QDateTime>
#include <QList>

#include <optional>

namespace RankingEngine {

// One check of one keyword.
struct RankObservation {
    QDateTime date;                   // the moment of the check
    std::optional<qint64> position;   // 1-based rank; absent when not ranked

    friend bool operator==(const RankObservation &, const RankObservation &) = default;
};

namespace RankHistory {

// The observation to compare against: among those dated at or before the
// cut-off, the latest one (the first in list order among equal dates).
std::optional<RankObservation> baseline(const QList<RankObservation> &observations, const QDateTime &notAfter);

// Places gained between the newest check and the newest check at least
// `seconds` older (positive = climbed). Nothing when there is no such older
// check or either of the two was not ranked.
std::optional<qint64> change(const QList<RankObservation> &observations, double seconds);

} // namespace RankHistory

} // namespace RankingEngine
