/*
 * Connects the discovery pipeline to the store, one request at a time. beginRequest() stamps each
 * request with a new generation in a shared RequestState. The hook lambdas capture that state and
 * this object, fetch the tracked app again on every call, and write through their own StoreWriter,
 * saving at once. Failed saves and reads are logged and flagged in the state rather than ending
 * the run. Once the pipeline's coroutine returns, finished() turns those flags into the outcome's
 * message. App runs also set and clear the storefront's unfinished mark around their first stored
 * rows and their final retiring pass.
 */
#include "Vemra/Discovery/DiscoveryRun.h"

#include "Platform/Log.h"
#include "Platform/Text.h"
#include "Vemra/Discovery/KeywordText.h"
#include "Vemra/Discovery/SuggestionStore.h"
#include "Vemra/Tracking/TopAppsWriter.h"

#include <QCoreApplication>

namespace Vemra {

using KeywordDiscovery::KeywordCandidate;

namespace {

// At most this many partner words are paired with the seed in the combine hook; stored keyword
// terms come first and the words of the name and subtitle after, so ten stored keywords leave no
// room for name words.
constexpr int combinationPartners = 8;
// Passed to KeywordText::combinations as its limit for the pairs built from the seed and the
// partners.
constexpr int combinationLimit = 8;

} // namespace

// Held through a shared_ptr by every hook of one request, so it outlives
// makeAppHooks()/makeSeedHooks() for as long as the pipeline keeps the hooks.
struct DiscoveryRun::RequestState {
    quint64 generation = 0;
    QString storefrontCode;
    bool finalDelivered = false;   // the final candidate list was handed over
    // Once set, this flag and readFailed stay set for the rest of the request. They pick
    // finished()'s message and keep the completed hook from clearing the unfinished mark.
    bool saveFailed = false;
    bool readFailed = false;
};

// `client` is copied into m_client, not moved, because m_pipeline is built from the same parameter
// afterwards.
DiscoveryRun::DiscoveryRun(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                           KeywordDiscovery::DiscoveryOptions options, std::shared_ptr<Platform::Clock> clock)
    : m_context(context), m_client(client), m_clock(std::move(clock)), m_pipeline(client, options) {}

// Translated under the "DiscoveryService" context, so the service and the run share one
// translation of each sentence.
QString DiscoveryRun::saveFailedText() {
    return QCoreApplication::translate("DiscoveryService", "The suggestions could not be saved.");
}

QString DiscoveryRun::readFailedText() {
    return QCoreApplication::translate("DiscoveryService", "The suggestions could not be read.");
}

// Every call increments m_generation, so hooks of older requests see a mismatch: request one gets
// 1, request two gets 2, and request one's interim hook then compares 1 != 2 and writes nothing.
std::shared_ptr<DiscoveryRun::RequestState> DiscoveryRun::beginRequest(const QString &storefrontCode) {
    auto state = std::make_shared<RequestState>();
    state->generation = ++m_generation;
    state->storefrontCode = storefrontCode;
    return state;
}

// Only flags the state; the message reaches the outcome later, through finished().
void DiscoveryRun::readFailed(const StoreError &error, RequestState &state) const {
    qCCritical(Platform::Log::discovery()).noquote()
        << QStringLiteral("Suggestions could not be read: %1").arg(error.localizedDescription());
    state.readFailed = true;
}

// A failed fetch flags a read failure. An app that was deleted (fetch succeeds but holds nothing)
// returns nullopt without flagging anything.
std::optional<TrackedApp> DiscoveryRun::liveApp(PersistentID appID, RequestState &state) const {
    auto app = m_context.fetch<TrackedApp>(appID);
    if (!app.ok()) {
        readFailed(app.error(), state);
        return std::nullopt;
    }
    return std::move(*app);
}

// On failure, logs the writer's error and flags the state. The false result makes callers skip
// what follows: mergeCandidates() reports 0 rows, and the completed hook leaves the unfinished
// mark.
bool DiscoveryRun::save(StoreWriter &writer, RequestState &state) {
    if (writer.save())
        return true;
    qCCritical(Platform::Log::discovery()).noquote()
        << QStringLiteral("Suggestions could not be saved: %1").arg(writer.error().localizedDescription());
    state.saveFailed = true;
    return false;
}

DiscoveryRun::Outcome DiscoveryRun::finished(Outcome outcome, const RequestState &state,
                                             const Platform::CancellationToken &token) const {
    // A run whose rows could not be kept, or whose stored rows could not be
    // read, says so instead of "nothing new" or nothing.
    if ((state.saveFailed || state.readFailed) && !token.isCancelled() &&
        (!outcome.message || *outcome.message == KeywordDiscovery::DiscoveryPipeline::nothingNewMessage()))
        outcome.message = state.saveFailed ? saveFailedText() : readFailedText();
    // A cancelled run keeps its own message. When both flags are set, the save failure's sentence
    // wins.
    return outcome;
}

// ---- app discovery ---------------------------------------------------------------

KeywordDiscovery::AppDiscoveryHooks DiscoveryRun::appHooks(PersistentID appID, const QString &storefrontCode) {
    // Starts a new request, so interim snapshots from hooks handed out earlier stop being written.
    return makeAppHooks(appID, beginRequest(storefrontCode));
}

KeywordDiscovery::AppDiscoveryHooks DiscoveryRun::makeAppHooks(PersistentID appID,
                                                               std::shared_ptr<RequestState> state) {
    KeywordDiscovery::AppDiscoveryHooks hooks;
    // A gone app yields nullopt, while unreadable competitors yield an empty list with the read
    // failure flagged.
    hooks.competitors = [this, appID, state]() -> std::optional<QList<AppStoreClient::AppSummary>> {
        const auto app = liveApp(appID, *state);
        if (!app)
            return std::nullopt;
        auto competitors = app->competitorSummaries(m_context);
        if (!competitors.ok()) {
            readFailed(competitors.error(), *state);
            return QList<AppStoreClient::AppSummary>{};
        }
        return std::move(*competitors);
    };
    // Keeps a snapshot (interim or final) without retiring anything: rows only
    // come and change while the run goes on. The storefront counts as
    // unfinished from the first rows stored until the run has retired with
    // every save and read of it done.
    const auto keep = [this, appID, state](const QList<KeywordCandidate> &candidates) {
        const auto app = liveApp(appID, *state);
        if (!app)
            return;
        StoreWriter writer = m_context.writer();
        const auto synced = SuggestionStore::sync(candidates, *app, state->storefrontCode, false, m_context, writer,
                                                  m_clock->now());
        // When the writer itself failed, the error is left to save(), which then fails and flags a
        // save failure. Any other error is a read failure and nothing is saved.
        if (!synced.ok() && !writer.failed()) {
            readFailed(synced.error(), *state);
            return;
        }
        // Marks the storefront only when this snapshot actually changed rows, before saving, so
        // the mark is set even if the save then fails.
        if (m_unfinished && writer.hasChanges())
            m_unfinished->begin(app->adamID, state->storefrontCode);
        save(writer, *state);
    };
    hooks.interim = [this, state, keep](const QList<KeywordCandidate> &candidates) {
        if (state->finalDelivered || state->generation != m_generation)
            return;   // late: the final list (or a later request) has the say
        keep(candidates);
    };
    hooks.discovered = [state, keep](const QList<KeywordCandidate> &candidates) {
        // Set before keep() runs, so an interim snapshot arriving afterwards is dropped even if
        // this final write fails.
        state->finalDelivered = true;
        keep(candidates);
    };
    // Merged as discovered terms (no source); returns the count of rows created.
    hooks.expanded = [this, appID, state](const QList<KeywordCandidate> &candidates) {
        return mergeCandidates(appID, *state, candidates, std::nullopt);
    };
    // The whole list is in: what neither the final list nor the expansion holds retires.
    hooks.completed = [this, appID, state](const QList<KeywordCandidate> &discovered,
                                           const QList<KeywordCandidate> &expanded) {
        const auto app = liveApp(appID, *state);
        if (!app)
            return;
        StoreWriter writer = m_context.writer();
        const auto retired =
            SuggestionStore::retire({discovered, expanded}, *app, state->storefrontCode, m_context, writer);
        if (!retired.ok() && !writer.failed()) {
            readFailed(retired.error(), *state);
            return;
        }
        // The mark is cleared only when this retiring save succeeded and no earlier hook of the
        // request flagged anything. For example, a failed interim save earlier in the run keeps
        // the mark even if this save succeeds.
        if (!save(writer, *state) || !m_unfinished)
            return;
        // A run that could not store or read everything it found (the final
        // list among it) leaves the storefront to be discovered again.
        if (!state->saveFailed && !state->readFailed)
            m_unfinished->finish(app->adamID, state->storefrontCode);
    };
    return hooks;
}

// Returns the rows merge() reports only after a successful save. If merge creates 3 rows and the
// save fails, the result is 0 and saveFailed is set.
int DiscoveryRun::mergeCandidates(PersistentID appID, RequestState &state, const QList<KeywordCandidate> &candidates,
                                  const std::optional<QString> &source) {
    const auto app = liveApp(appID, state);
    if (!app)
        return 0;
    StoreWriter writer = m_context.writer();
    const auto created =
        SuggestionStore::merge(candidates, *app, state.storefrontCode, source, m_context, writer, m_clock->now());
    if (!created.ok() && !writer.failed()) {
        readFailed(created.error(), state);
        return 0;
    }
    return save(writer, state) ? *created : 0;
}

// Fetches the app before calling the pipeline, so a gone or unreadable app ends with an empty
// Outcome. finished() still runs so that a read failure gets its sentence.
QCoro::Task<DiscoveryRun::Outcome> DiscoveryRun::runApp(PersistentID appID, AppStoreClient::Storefront storefront,
                                                        int budget, ProgressReport onProgress,
                                                        Platform::CancellationToken token) {
    auto state = beginRequest(storefront.code());
    const auto app = liveApp(appID, *state);
    if (!app)
        co_return finished(Outcome{}, *state, token);
    // Named, not temporaries of the co_await expression: GCC 12 may destroy such temporaries twice.
    KeywordDiscovery::AppDiscoveryHooks hooks = makeAppHooks(appID, state);
    // The pipeline identifies the app by its App Store adamID, not by the store's PersistentID.
    const qint64 adamID = app->adamID;
    Outcome outcome =
        co_await m_pipeline.runApp(adamID, storefront, budget, std::move(hooks), std::move(onProgress), token);
    co_return finished(std::move(outcome), *state, token);
}

// ---- seed search -----------------------------------------------------------------

KeywordDiscovery::SeedSearchHooks DiscoveryRun::seedHooks(const QString &seed, PersistentID appID,
                                                          const QString &storefrontCode) {
    // Like appHooks(), each call starts a new request with its own state.
    return makeSeedHooks(seed, appID, beginRequest(storefrontCode));
}

KeywordDiscovery::SeedSearchHooks DiscoveryRun::makeSeedHooks(const QString &seed, PersistentID appID,
                                                              std::shared_ptr<RequestState> state) {
    KeywordDiscovery::SeedSearchHooks hooks;
    // The searched term itself is the user's and is marked so (merged first, so
    // that an offered variant of it lands on the searched row); the rest is
    // what autocomplete offers around it, merged like any discovered term.
    hooks.expanded = [this, appID, state, seed](const QList<KeywordCandidate> &candidates) {
        QList<KeywordCandidate> searched;
        QList<KeywordCandidate> offered;
        for (const KeywordCandidate &candidate : candidates)
            (Platform::Text::canonicallyEqual(candidate.term, seed) ? searched : offered).append(candidate);
        int created = 0;
        // The split keeps an empty `searched` list from becoming a merge call, which would still
        // fetch the app and save.
        if (!searched.isEmpty())
            created += mergeCandidates(appID, *state, searched, QString::fromLatin1(SuggestionStore::searchSource));
        return created + mergeCandidates(appID, *state, offered, std::nullopt);
    };
    // Returns nullopt only when the app is gone. A failed read or a missing stored entry gives an
    // empty list without flagging the state.
    hooks.storedTopAppTitles = [this, appID, state](const QString &term) -> std::optional<QStringList> {
        if (!liveApp(appID, *state))
            return std::nullopt;
        QStringList titles;
        const auto stored = TopAppsWriter::existing(term, state->storefrontCode, m_context);
        if (stored.ok() && *stored) {
            for (const TopAppEntry &entry : (*stored)->entries)
                titles.append(entry.name);
        }
        return titles;   // empty: none stored (or unreadable), ask for the search page
    };
    // The ranking is stored whether or not the app still exists; when TopAppsWriter::store returns
    // false, the writer's pending changes are discarded instead of saved. The result tells whether
    // the app is still there.
    hooks.rankingFetched = [this, appID, state](const AppStoreClient::SearchRanking &ranking) {
        StoreWriter writer = m_context.writer();
        if (TopAppsWriter::store(ranking, m_context, writer))
            save(writer, *state);
        else
            writer.discard();
        return liveApp(appID, *state).has_value();
    };
    // The phrases come from the top apps' titles, built by KeywordText::titleCandidates from the
    // seed and the app's own name. An empty list merges nothing.
    hooks.mine = [this, appID, state, seed](const QStringList &titles) {
        const auto app = liveApp(appID, *state);
        if (!app)
            return 0;
        const QList<KeywordCandidate> candidates = KeywordText::titleCandidates(titles, seed, app->name);
        if (candidates.isEmpty())
            return 0;
        return mergeCandidates(appID, *state, candidates, std::nullopt);
    };
    // Unreadable stored keywords are flagged, but the combination still goes ahead with words from
    // the app's name alone.
    hooks.combine = [this, appID, state, seed]() {
        const auto app = liveApp(appID, *state);
        if (!app)
            return 0;
        QStringList partners;
        const auto keywords = app->keywords(m_context);
        if (keywords.ok()) {
            for (const Keyword &keyword : *keywords)
                partners.append(keyword.term);
        } else {
            readFailed(keywords.error(), *state);
        }
        // Adds the words of the name, or of "name subtitle" when a subtitle exists, after the
        // stored keyword terms.
        partners += KeywordText::words(app->subtitle ? app->name + QLatin1Char(' ') + *app->subtitle : app->name);
        // Keeps the first combinationPartners entries, so stored keywords take precedence over
        // name words.
        partners = partners.mid(0, combinationPartners);
        const QList<KeywordCandidate> candidates = KeywordText::combinations(
            seed, partners, KeywordText::brandTokens(app->name, app->developer), combinationLimit);
        if (candidates.isEmpty())
            return 0;
        // Rows from these pairs are tagged with the combination source.
        return mergeCandidates(appID, *state, candidates, QString::fromLatin1(SuggestionStore::combinationSource));
    };
    return hooks;
}

// Unlike runApp(), this does not check the app first; each hook checks it when called. `token` and
// `cutOff` go to the pipeline unchanged.
QCoro::Task<DiscoveryRun::Outcome> DiscoveryRun::runSeed(QString seed, PersistentID appID,
                                                         AppStoreClient::Storefront storefront,
                                                         ProgressReport onProgress, Platform::CancellationToken token,
                                                         Platform::CancellationToken cutOff) {
    auto state = beginRequest(storefront.code());
    KeywordDiscovery::SeedSearchHooks hooks = makeSeedHooks(seed, appID, state);
    Outcome outcome =
        co_await m_pipeline.runSeed(seed, storefront, std::move(hooks), std::move(onProgress), token, cutOff);
    co_return finished(std::move(outcome), *state, token);
}

} // namespace Vemra
