#pragma once
// The rank rules: which notable movements happened between a keyword's
// previous check and the new one. A pure function of two positions.
#include "RankingEngine/RankEventKind.h"

#include <QList>

#include <optional>

namespace RankingEngine {

// One movement found by the rules (the stored record adds a time, a keyword
// and a notified flag).
struct RankEvent {
    RankEventKind kind;
    std::optional<qint64> from;   // absent: not ranked before
    std::optional<qint64> to;     // absent: not ranked now

    friend bool operator==(const RankEvent &, const RankEvent &) = default;
};

namespace RankRules {

// A plain move must cover at least this many places ...
inline constexpr qint64 notableMoveThreshold = 5;
// ... and is ignored when both positions are beyond this one.
inline constexpr qint64 notableMoveMaxPosition = 50;
// First rankings and drop-outs are only reported at or above this position.
inline constexpr qint64 reportableListEdgePosition = 100;
// Entering the top 10 or top 50 needs a gain of at least this many places.
inline constexpr qint64 thresholdEntryMinimumMove = 2;
// Leaving the top 10 or top 50 needs the new position more than this many places beyond the border.
inline constexpr qint64 thresholdExitBand = 2;

// The earlier check: absent when the keyword was never checked; holding an
// absent position when the app was not ranked then.
using PreviousPosition = std::optional<std::optional<qint64>>;

// The events between the previous check and the current position (absent =
// not ranked now), in order; empty when nothing notable happened.
QList<RankEvent> events(const PreviousPosition &previous, std::optional<qint64> current);

} // namespace RankRules

} // namespace RankingEngine
