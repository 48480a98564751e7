#pragma once
// One discovery request for one tracked app in one storefront, with its result
// left in the store as keyword suggestions. The App Store side is the
// discovery pipeline (KeywordDiscovery::DiscoveryPipeline); this class fills
// the pipeline's hooks from the store:
//  - app discovery: the app's competitors as stored; each interim snapshot of
//    the discoverer and its final list synced without retiring; the
//    expansion merged; then, with the whole list known, one retiring pass over
//    what neither the final list nor the expansion holds. Rows thus only come
//    and change while the run goes on, and a run that is cancelled, fails or
//    is cut short retires nothing;
//  - seed search: the searched term itself merged as "search" (the user's);
//    the rest of the expansion merged like any discovered term; the seed's
//    stored top-app list (however old) or the search page fetched and stored;
//    the phrases of the top apps' names merged; the seed paired with the app's
//    own words and merged as "combination".
//
// Every hook fetches the app again by its id (the pipeline waited for the App
// Store before calling it) and writes nothing when the app is gone. Each hook
// is one unit of work, saved at once; a failed save is logged and, when the
// run has no other sentence, ends as "The suggestions could not be saved."; a
// failed read likewise ends as "The suggestions could not be read." (never as
// "nothing new").
//
// An app discovery marks its storefront unfinished (UnfinishedDiscoveries,
// when given) once it has stored its first rows, and clears the mark once it
// has retired, provided none of its saves or reads failed: a discovery that
// ends early, or whose final list (or any other part) was not stored, leaves
// the mark. Interim snapshots that arrive after the final list of their
// request (or belong to an earlier request) are dropped, so they never
// overwrite the final list's scores or bring back rows it no longer holds.
//
// Main thread only; the run must outlive its requests, and serves one request
// at a time.
#include "KeywordDiscovery/DiscoveryPipeline.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Vemra/Discovery/UnfinishedDiscoveries.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Store/TrackedApp.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Vemra {

class DiscoveryRun {
public:
    using Outcome = KeywordDiscovery::DiscoveryOutcome;
    using ProgressReport = KeywordDiscovery::DiscoveryPipeline::ProgressReport;

    DiscoveryRun(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                 KeywordDiscovery::DiscoveryOptions options,
                 std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());

    // An app discovery with at most `budget` expansion queries. An app that is
    // gone ends it with counts 0 and no sentence.
    QCoro::Task<Outcome> runApp(PersistentID appID, AppStoreClient::Storefront storefront, int budget,
                                ProgressReport onProgress = {}, Platform::CancellationToken token = {});
    // A search around the normalised, non-empty `seed`. Cancelling `token`
    // drops the expansion's answers; cancelling `cutOff` (a time bound) stops
    // the search as well but keeps the answers that arrived.
    QCoro::Task<Outcome> runSeed(QString seed, PersistentID appID, AppStoreClient::Storefront storefront,
                                 ProgressReport onProgress = {}, Platform::CancellationToken token = {},
                                 Platform::CancellationToken cutOff = {});

    // Where app discoveries note the storefronts they left unfinished.
    void setUnfinished(std::shared_ptr<UnfinishedDiscoveries> unfinished) { m_unfinished = std::move(unfinished); }

    // The store side of one request (each call starts a new request: hooks of
    // an earlier one no longer write interim snapshots).
    KeywordDiscovery::AppDiscoveryHooks appHooks(PersistentID appID, const QString &storefrontCode);
    KeywordDiscovery::SeedSearchHooks seedHooks(const QString &seed, PersistentID appID, const QString &storefrontCode);

    const KeywordDiscovery::DiscoveryPipeline &pipeline() const { return m_pipeline; }
    const std::shared_ptr<AppStoreClient::AppStoreSearching> &client() const { return m_client; }

    // "The suggestions could not be saved."
    static QString saveFailedText();
    // "The suggestions could not be read."
    static QString readFailedText();

private:
    struct RequestState;

    std::shared_ptr<RequestState> beginRequest(const QString &storefrontCode);
    KeywordDiscovery::AppDiscoveryHooks makeAppHooks(PersistentID appID, std::shared_ptr<RequestState> state);
    KeywordDiscovery::SeedSearchHooks makeSeedHooks(const QString &seed, PersistentID appID,
                                                    std::shared_ptr<RequestState> state);
    // The app, or nothing when it is gone or cannot be read (noted in `state`).
    std::optional<TrackedApp> liveApp(PersistentID appID, RequestState &state) const;
    void readFailed(const StoreError &error, RequestState &state) const;
    bool save(StoreWriter &writer, RequestState &state);
    // Merges into the app's suggestions and saves; the rows created (0 when the
    // app is gone or nothing could be kept).
    int mergeCandidates(PersistentID appID, RequestState &state,
                        const QList<KeywordDiscovery::KeywordCandidate> &candidates,
                        const std::optional<QString> &source);
    Outcome finished(Outcome outcome, const RequestState &state, const Platform::CancellationToken &token) const;

    ModelContext &m_context;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_client;
    std::shared_ptr<Platform::Clock> m_clock;
    KeywordDiscovery::DiscoveryPipeline m_pipeline;
    std::shared_ptr<UnfinishedDiscoveries> m_unfinished;
    quint64 m_generation = 0;
};

} // namespace Vemra
