/*
 * Creates keywords with a normalised term and a lower-cased storefront code, and reads their
 * related snapshots and events through a ModelContext, keyed by the keyword's persistent id. Each
 * read passes on the context's StoreResult, so a failed read reaches the caller instead of an
 * empty answer.
 */
#include "Vemra/Store/Keyword.h"

#include "Vemra/Store/ModelContext.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace Vemra {

Keyword::Keyword(const QString &term_, const QString &storefrontCode_, QDateTime createdAt_, bool isPaused_)
    : term(RankingEngine::KeywordNormalizer::normalize(term_)),
      storefrontCode(Platform::Text::lowercasedFull(storefrontCode_)),
      createdAt(std::move(createdAt_)),
      isPaused(isPaused_) {}

// A keyword that has not been inserted still has persistent id 0, so these reads look up id 0.
StoreResult<std::vector<RankSnapshot>> Keyword::snapshots(const ModelContext &context) const {
    return context.snapshots(persistentID);
}

StoreResult<std::vector<RankEvent>> Keyword::events(const ModelContext &context) const {
    return context.events(persistentID);
}

StoreResult<std::optional<RankSnapshot>> Keyword::latestSnapshot(const ModelContext &context) const {
    return context.latestSnapshot(persistentID);
}

// Only the date and position of each stored position are kept, in the order the context returns
// them.
StoreResult<QList<RankingEngine::RankObservation>> Keyword::observations(const ModelContext &context) const {
    return context.positions(persistentID).map([](std::vector<StoredPosition> stored) {
        QList<RankingEngine::RankObservation> result;
        result.reserve(qsizetype(stored.size()));
        for (const StoredPosition &position : stored)
            result.append({position.date, position.position});
        return result;
    });
}

StoreResult<bool> Keyword::hasRecentEvent(const ModelContext &context, const QDateTime &now) const {
    return context.latestEvent(persistentID).map([&now](std::optional<RankEvent> latest) {
        // The comparison is strict. With now at 12:00 on day 2, an event at exactly 12:00 on day 1
        // is not recent, while one at 12:01 is. No event at all also gives false.
        return latest && latest->at > now.addSecs(-86400);
    });
}

} // namespace Vemra
