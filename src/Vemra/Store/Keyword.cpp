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

std::vector<RankSnapshot> Keyword::snapshots(const ModelContext &context) const {
    return context.snapshots(persistentID);
}

std::vector<RankEvent> Keyword::events(const ModelContext &context) const { return context.events(persistentID); }

std::optional<RankSnapshot> Keyword::latestSnapshot(const ModelContext &context) const {
    return context.latestSnapshot(persistentID);
}

std::optional<qint64> Keyword::latestPosition(const ModelContext &context) const {
    const auto latest = latestSnapshot(context);
    return latest ? latest->position : std::nullopt;
}

QList<RankingEngine::RankObservation> Keyword::observations(const ModelContext &context) const {
    QList<RankingEngine::RankObservation> result;
    for (const StoredPosition &stored : context.positions(persistentID))
        result.append({stored.date, stored.position});
    return result;
}

bool Keyword::hasRecentEvent(const ModelContext &context, const QDateTime &now) const {
    const auto latest = context.latestEvent(persistentID);
    return latest && latest->at > now.addSecs(-86400);
}

} // namespace Vemra
