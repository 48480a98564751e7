/*
 * Gives GoogleTest PrintTo overloads for RankEvent, RankObservation and FetchJob, so a failed
 * expectation shows kind names, ISO dates, positions and terms instead of raw bytes. GoogleTest
 * finds them by argument-dependent lookup, so they must stay in the RankingEngine namespace.
 */
#pragma once
// Readable GoogleTest output for the values of this module.
#include "RankingEngine/FetchPlanner.h"
#include "RankingEngine/RankObservation.h"
#include "RankingEngine/RankRules.h"

#include <optional>
#include <ostream>

namespace RankingEngine {

inline std::ostream &printPosition(std::ostream &os, const std::optional<qint64> &position)
{
    // An absent position prints as "none", which keeps "unranked" apart from any number.
    return position ? os << *position : os << "none";
}

inline void PrintTo(const RankEvent &event, std::ostream *os)
{
    *os << event.kind.rawValue().toStdString() << '(';
    printPosition(*os, event.from) << "->";
    printPosition(*os, event.to) << ')';
}

inline void PrintTo(const RankObservation &observation, std::ostream *os)
{
    *os << observation.date.toString(Qt::ISODate).toStdString() << " @";
    printPosition(*os, observation.position);
}

inline void PrintTo(const FetchJob &job, std::ostream *os)
{
    *os << "('" << job.term.toStdString() << "', '" << job.storefrontCode.toStdString() << "')";
}

} // namespace RankingEngine
