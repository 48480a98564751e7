/*
 * Answers history queries over an unsorted list of dated checks by linear scans: latest() picks
 * the newest entry a predicate accepts, baseline() and changeSince() build on it, and
 * placesGained() subtracts positions.
 */
#include "RankingEngine/RankObservation.h"

namespace RankingEngine::RankHistory {

namespace {

// The first observation with the latest date among those accepted by `keep`.
template <typename Keep>
const RankObservation *latest(const QList<RankObservation> &observations, Keep keep)
{
    const RankObservation *best = nullptr;
    for (const RankObservation &observation : observations) {
        if (!keep(observation))
            continue;
        // The strict comparison keeps the earlier entry on a date tie, which gives the
        // first-in-list-order rule.
        if (!best || observation.date > best->date)
            best = &observation;
    }
    // Null when the list is empty or the predicate accepts nothing.
    return best;
}

} // namespace

std::optional<RankObservation> baseline(const QList<RankObservation> &observations, const QDateTime &notAfter)
{
    const RankObservation *found =
        latest(observations, [&](const RankObservation &observation) { return observation.date <= notAfter; });
    if (!found)
        return std::nullopt;
    return *found;
}

std::optional<qint64> placesGained(const RankObservation &baseline, const RankObservation &newest)
{
    // When the cut-off is at or after the newest check, the baseline is that check or one of the
    // same date, so there is no change to report.
    if (!(baseline.date < newest.date) || !baseline.position || !newest.position)
        return std::nullopt;
    // A lower number is better, so a baseline of 12 and a newest of 7 give +5, and a fall from 7
    // to 12 gives -5.
    return *baseline.position - *newest.position;
}

std::optional<qint64> changeSince(const QList<RankObservation> &observations, const QDateTime &notAfter)
{
    const RankObservation *newest = latest(observations, [](const RankObservation &) { return true; });
    if (!newest)
        return std::nullopt;
    const std::optional<RankObservation> base = baseline(observations, notAfter);
    if (!base)
        return std::nullopt;
    return placesGained(*base, *newest);
}

} // namespace RankingEngine::RankHistory
