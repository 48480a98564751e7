#pragma once
// A keyword's rank over time: one dated position per check, and the history
// queries every view and tool shares (the baseline and the change in places).
// Pure values and functions.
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

// Places gained from `baseline` to `newest` (positive = climbed). Nothing
// unless the baseline is strictly older and both checks found the app.
std::optional<qint64> placesGained(const RankObservation &baseline, const RankObservation &newest);

// The change since a cut-off: the newest check (the first in list order among
// equal dates) against the baseline at `notAfter`, as placesGained(). Nothing
// without checks or without a baseline.
std::optional<qint64> changeSince(const QList<RankObservation> &observations, const QDateTime &notAfter);

} // namespace RankHistory

} // namespace RankingEngine
