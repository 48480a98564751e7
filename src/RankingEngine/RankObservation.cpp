#include "RankingEngine/RankObservation.h"

#include <cmath>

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
        if (!best || observation.date > best->date)
            best = &observation;
    }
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

std::optional<qint64> change(const QList<RankObservation> &observations, double seconds)
{
    const RankObservation *newest = latest(observations, [](const RankObservation &) { return true; });
    if (!newest)
        return std::nullopt;
    const QDateTime cutOff = newest->date.addMSecs(-std::llround(seconds * 1000.0));
    const std::optional<RankObservation> base = baseline(observations, cutOff);
    if (!base || !(base->date < newest->date))
        return std::nullopt;
    if (!base->position || !newest->position)
        return std::nullopt;
    return *base->position - *newest->position;
}

} // namespace RankingEngine::RankHistory
