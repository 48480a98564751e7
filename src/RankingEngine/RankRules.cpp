/*
 * Classifies the step from a keyword's previous check to the current one as a first ranking, a
 * drop-out, a crossing of the 10 or 50 border, or a plain large move. Crossings are tested in a
 * fixed priority, so a changed position yields at most one event, while a first ranking may add
 * one entry event.
 */
#include "RankingEngine/RankRules.h"

namespace RankingEngine::RankRules {

namespace {

constexpr qint64 top10 = 10;
constexpr qint64 top50 = 50;

bool entered(qint64 border, qint64 previous, qint64 current)
{
    // With an entry minimum of 2, going from 11 to 10 crosses the border but gains one place and
    // stays quiet; 12 to 10 counts.
    return previous > border && current <= border && previous - current >= thresholdEntryMinimumMove;
}

bool left(qint64 border, qint64 previous, qint64 current)
{
    // From 10, position 12 is still within the band and stays quiet; 13 leaves the top 10.
    return previous <= border && current > border + thresholdExitBand;
}

} // namespace

QList<RankEvent> events(const PreviousPosition &previous, std::optional<qint64> current)
{
    // The first check of a keyword never produces an event.
    if (!previous)
        return {};
    const std::optional<qint64> &before = *previous;

    // Previously unranked: only a new position within the first 100 reports firstRanked, plus one
    // entry event for the tightest border it lies inside.
    if (!before) {
        if (!current || *current > reportableListEdgePosition)
            return {};
        QList<RankEvent> result{{RankEventKind::firstRanked, std::nullopt, current}};
        if (*current <= top10)
            result.append({RankEventKind::enteredTop10, std::nullopt, current});
        else if (*current <= top50)
            result.append({RankEventKind::enteredTop50, std::nullopt, current});
        return result;
    }

    const qint64 p = *before;
    if (!current) {
        if (p <= reportableListEdgePosition)
            return {{RankEventKind::droppedOut, p, std::nullopt}};
        return {};
    }

    const qint64 c = *current;
    auto event = [&](RankEventKind kind) { return QList<RankEvent>{{kind, p, c}}; };
    if (p == c)
        return {};
    // The top 10 is tested first, so 60 to 5 reports only enteredTop10.
    if (entered(top10, p, c))
        return event(RankEventKind::enteredTop10);
    if (left(top10, p, c))
        return event(RankEventKind::leftTop10);
    if (entered(top50, p, c))
        return event(RankEventKind::enteredTop50);
    if (left(top50, p, c))
        return event(RankEventKind::leftTop50);
    const qint64 distance = p > c ? p - c : c - p;
    // A move of 5 or more counts unless both ends lie beyond 50: 30 to 20 is reported, 80 to 60 is
    // not.
    if (distance >= notableMoveThreshold && !(p > notableMoveMaxPosition && c > notableMoveMaxPosition))
        return event(RankEventKind::moved);
    return {};
}

} // namespace RankingEngine::RankRules
