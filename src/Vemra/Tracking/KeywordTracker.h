#pragma once
// Starting to track search terms: the one way every road creates keywords
// (the add-keywords sheet, the quick-add bar, research, onboarding, the
// competitor views and the assistant).
//
// track() reads the app again (an app that is gone gets nothing), normalises
// each term (blank ones dropped, each term once per market) and, in one unit
// of work:
//  - skips a term the app already tracks in that market (exact text, counting
//    keywords created earlier in the call) and lists it as already tracked;
//  - creates the others: unpaused, dated now, in the order asked;
//  - deletes the app's open (not dismissed) suggestions of every asked term in
//    its market, created or already tracked: a tracked term is never also an
//    open suggestion (promote() does the writing). A dismissed one stays, so
//    the user's "no" outlives a keyword deleted later.
// Then it saves. When a read or the save fails nothing at all is stored and
// the outcome carries the error for the caller to report its own way; no
// event and no check follow. Otherwise, when it created keywords, it sends
// "keywords_added" with the caller's source and starts their first rank check,
// exactly those keywords, without waiting for it.
//
// Callers keep only what is theirs: the source of the event and how they show
// the outcome. Main thread only.
#include "Vemra/Analytics/KeywordsAddedEvent.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/StoreError.h"
#include "Vemra/Store/StoreResult.h"
#include "Vemra/Tracking/TermInMarket.h"

#include "Platform/Clock.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace Vemra {

class AnalyticsService;
class ModelContext;
class StoreWriter;
struct TrackedApp;
class TrackingRunner;

struct TrackOutcome {
    enum class Failure { read, save };

    std::vector<Keyword> created;                // stored, in the order asked
    std::vector<TermInMarket> alreadyTracked;    // normalised, in the order asked
    std::optional<Failure> failure;              // set: nothing was stored
    StoreError error;                            // why, when failure is set
    // The first check of `created`, started and running on its own; awaiting
    // it waits for its end. Null when nothing was created.
    std::shared_ptr<QCoro::Task<void>> firstCheck;

    bool stored() const { return !failure; }
    // The terms of alreadyTracked, each once, in order.
    QStringList alreadyTrackedTerms() const;
    QList<PersistentID> createdIDs() const;
};

// What KeywordTracker::promote did, in the order asked.
struct Promotion {
    std::vector<Keyword> created;
    std::vector<TermInMarket> alreadyTracked;
};

class KeywordTracker {
public:
    // Starts the first rank check of new keywords (the application: the
    // tracking runner's refresh of exactly them). Empty: no check is started.
    using FirstCheck = std::function<QCoro::Task<void>(QList<PersistentID>)>;
    static FirstCheck checksBy(TrackingRunner &runner);

    // `analytics` may be null (no event). `context` and `analytics` must outlive the tracker.
    KeywordTracker(ModelContext &context, FirstCheck firstCheck, AnalyticsService *analytics,
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());
    // The first check through the runner.
    KeywordTracker(ModelContext &context, TrackingRunner &runner, AnalyticsService *analytics,
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());

    // The terms, each in its own market.
    TrackOutcome track(PersistentID appID, const std::vector<TermInMarket> &terms, KeywordsAddedSource source) const;
    // Every term in every market, market by market in the order given.
    TrackOutcome track(PersistentID appID, const QStringList &terms, const QStringList &marketCodes,
                       KeywordsAddedSource source) const;

    // The writing of track(): each term becomes a tracked keyword of the app in
    // its storefront (created at `now`, not paused) unless the app tracks it
    // there already (exact text, counting keywords created earlier in the
    // call). Either way the app's open (not dismissed) suggestions of exactly
    // that term in that storefront are deleted. Terms are taken as given
    // (normalised, each pair once); every read comes before the first write,
    // and nothing is saved: the caller saves `writer` or drops it.
    static StoreResult<Promotion> promote(const std::vector<TermInMarket> &terms, const TrackedApp &app,
                                          const ModelContext &context, StoreWriter &writer, const QDateTime &now);

private:
    ModelContext &m_context;
    FirstCheck m_firstCheck;
    AnalyticsService *m_analytics;
    std::shared_ptr<Platform::Clock> m_clock;
};

} // namespace Vemra
