#pragma once
// The one writer of measured difficulty and popularity into the rows of one app
// that carry a term in a storefront (its keywords and its suggestions alike),
// and the reader of the app's own store facts from its listing.
//
// Terms and codes are matched exactly in their stored form (normalised term,
// lower-case code); one call stamps one instant on every row it writes.
// A measurement is one unit of work on the store: its writes (and those its
// caller adds through writer()) are committed by save(), or dropped together.
#include "AppStoreClient/AppStoreSearching.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/RecordTypes.h"

#include <QHash>
#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Vemra {

class RankingCache;

class KeywordMeasurement {
public:
    KeywordMeasurement(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                       RankingCache *rankingCache, std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());

    // Writes the score into the app's matching keywords and suggestions; an absent
    // score writes nothing. Does not save.
    void applyDifficulty(std::optional<qint64> score, const QString &term, const QString &storefrontCode,
                         PersistentID appID);
    // Writes each term's popularity into the app's matching rows, then saves.
    // An empty map returns at once.
    void applyPopularity(const QHash<QString, int> &values, const QString &storefrontCode, PersistentID appID);
    // Reads the app's listing: factsCheckedAt always, the subtitle when the listing
    // has one, the genres only when none are stored. Never throws; writes nothing
    // when the app is gone after the lookup or the lookup fails.
    QCoro::Task<void> refreshFacts(PersistentID appID, Platform::CancellationToken token = {});
    // Saves when something changed; a failure is logged (and the unit's changes
    // are dropped). True when nothing failed.
    bool save();
    // The unit of work of this measurement, for writes its caller adds to it.
    StoreWriter &writer() { return m_writer; }

    RankingCache *rankingCache() const { return m_rankingCache; }

private:
    ModelContext &m_context;
    StoreWriter m_writer;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    RankingCache *m_rankingCache;
    std::shared_ptr<Platform::Clock> m_clock;
};

} // namespace Vemra
