/*
 * Builds stored rank events and derives their kind and movement from the stored fields. The
 * kind-typed constructor delegates to the text one, so both store the kind by its raw name.
 */
#include "Vemra/Store/RankEvent.h"

namespace Vemra {

RankEvent::RankEvent(QDateTime at_, QString kindRawValue_, std::optional<qint64> fromPosition_,
                     std::optional<qint64> toPosition_, bool notified_)
    : at(std::move(at_)),
      kindRawValue(std::move(kindRawValue_)),
      fromPosition(fromPosition_),
      toPosition(toPosition_),
      notified(notified_) {}

RankEvent::RankEvent(QDateTime at_, RankingEngine::RankEventKind kind_, std::optional<qint64> fromPosition_,
                     std::optional<qint64> toPosition_, bool notified_)
    : RankEvent(std::move(at_), kind_.rawValue(), fromPosition_, toPosition_, notified_) {}

RankingEngine::RankEventKind RankEvent::kind() const {
    // A stored name that matches no kind falls back to moved rather than failing the read.
    return RankingEngine::RankEventKind::fromRawValue(kindRawValue).value_or(RankingEngine::RankEventKind::moved);
}

std::optional<qint64> RankEvent::delta() const {
    if (!fromPosition || !toPosition)
        return std::nullopt;
    // Positive when the app climbed: moving from 12 to 5 gives 7.
    return *fromPosition - *toPosition;
}

} // namespace Vemra
