#pragma once
// The App Store side of one discovery request, without the store: an app
// discovery (read the app's page, discover candidates, expand up to three of
// them letter by letter) and a seed search (expand one term, read the names
// of the apps that rank for it, build variations). Whatever touches stored
// rows is the caller's: the pipeline hands candidates, top-app lists and
// titles to hooks at the moments the rows are to be written, and reads the
// competitors and a stored top-app list through hooks when it needs them.
//
// A run never throws. Failures end as counts and an optional sentence in the
// outcome; what the hooks stored before stays. Cancelling `token` stops a run
// at its next check; it then returns the counts so far and no sentence.
// Everything runs on the main thread, hooks and progress reports included
// (called synchronously, in the order the run reaches them). The pipeline
// must outlive its runs.
#include "AppStoreClient/AppStoreSearching.h"
#include "KeywordDiscovery/DiscoveryTypes.h"
#include "KeywordDiscovery/KeywordCandidate.h"
#include "KeywordDiscovery/KeywordDiscoverer.h"
#include "KeywordDiscovery/TermExpander.h"
#include "Platform/Cancellation.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <exception>
#include <functional>
#include <memory>
#include <optional>

namespace KeywordDiscovery {

struct DiscoveryOutcome {
    int candidates = 0;         // candidates the discoverer returned (app discovery)
    int expanded = 0;           // rows the expansion created
    int fromCompetitors = 0;    // rows made from the top apps' names (seed search)
    int fromCombinations = 0;   // rows made by the combination step (seed search)
    std::optional<QString> message;   // for the user, when nothing was found or the run failed

    int total() const { return candidates + expanded + fromCompetitors + fromCombinations; }
    friend bool operator==(const DiscoveryOutcome &, const DiscoveryOutcome &) = default;
};

// The store side of an app discovery. Unset hooks do nothing (and count 0).
struct AppDiscoveryHooks {
    // The listings of the app's chosen competitors, asked for after the lookup;
    // nothing when the app is gone, which ends the request (counts 0, no message).
    std::function<std::optional<QList<AppStoreClient::AppSummary>>()> competitors;
    // Each snapshot the discoverer reports: keep the candidates without retiring others.
    std::function<void(const QList<KeywordCandidate> &)> interim;
    // The discoverer's final list: keep it, still without retiring others.
    std::function<void(const QList<KeywordCandidate> &)> discovered;
    // The expansion's candidates: merge them; gives the number of rows created.
    std::function<int(const QList<KeywordCandidate> &)> expanded;
    // The whole list is known: the discoverer's final list and the expansion's
    // candidates (empty without expansion). Retire what neither holds. Only a
    // run that was not cancelled gets here; one that failed or was cut short
    // never does, so it retires nothing.
    std::function<void(const QList<KeywordCandidate> &discovered, const QList<KeywordCandidate> &expanded)>
        completed;
};

// The store side of a seed search. Unset hooks do nothing (and count 0).
struct SeedSearchHooks {
    // The expansion's candidates: merge them as searched terms; rows created.
    std::function<int(const QList<KeywordCandidate> &)> expanded;
    // The names of the seed's stored top apps in the market, however old: a
    // non-empty list is used as it is (no request); an empty one (none stored,
    // or a list without entries) makes the run ask for the search page;
    // nothing means the app is gone and the step counts 0. Unset: nothing stored.
    std::function<std::optional<QStringList>(const QString &seed)> storedTopAppTitles;
    // The search page fetched for the seed: store its top apps; false when the
    // app is gone (the step then counts 0).
    std::function<bool(const AppStoreClient::SearchRanking &)> rankingFetched;
    // The names of the seed's top apps (at most 10): mine and merge them; rows created.
    std::function<int(const QStringList &titles)> mine;
    // Pair the seed with the app's own words; rows created.
    std::function<int()> combine;
};

class DiscoveryPipeline {
public:
    // (requests done, requests planned, stage), as far as the run knows them.
    using ProgressReport = std::function<void(int done, int planned, const DiscoveryStage &stage)>;

    // Seeds of an app discovery's expansion step.
    static constexpr int expansionSeeds = 3;

    DiscoveryPipeline(std::shared_ptr<AppStoreClient::AppStoreSearching> client, DiscoveryOptions options = {});

    // Reads the app's listing (one lookup), discovers candidates with the
    // competitors, then expands up to three of them with at most `budget`
    // autocomplete queries, and hands over the whole list once both are in.
    // Reports (0, 1, lookingUp), then (done, total, asking) per discoverer
    // report (both never decreasing), then (done, planned, expanding the first
    // seed) before and after each expansion query.
    QCoro::Task<DiscoveryOutcome> runApp(qint64 adamID, AppStoreClient::Storefront storefront, int budget,
                                         AppDiscoveryHooks hooks, ProgressReport onProgress = {},
                                         Platform::CancellationToken token = {}) const;

    // Expands the normalised, non-empty `seed` (27 queries), then reads the names
    // of its top apps (a stored list, else one search page) and builds
    // variations. Reports (0, 27, expanding), (n, 27, expanding) per query, then
    // (0, 0, mining) and (0, 0, combining). `cutOff` ends the search like
    // `token` does, except that the expansion's answers that arrived are still
    // handed to the hook (a time bound keeps what arrived; a caller who cancels
    // wants nothing more).
    QCoro::Task<DiscoveryOutcome> runSeed(QString seed, AppStoreClient::Storefront storefront, SeedSearchHooks hooks,
                                          ProgressReport onProgress = {}, Platform::CancellationToken token = {},
                                          Platform::CancellationToken cutOff = {}) const;

    // The sentence of a failed lookup or discovery: none for a cancellation, a
    // fixed sentence for each DiscoveryError, the App Store client's user text
    // for anything else.
    static std::optional<QString> message(std::exception_ptr error, bool cancelled);
    // "The App Store has no details for this app in <country> right now."
    static QString noDetailsMessage(const AppStoreClient::Storefront &storefront);
    // "The App Store suggests nothing new around that term. Try a shorter one."
    static QString nothingNewMessage();

    const KeywordDiscoverer &discoverer() const { return m_discoverer; }
    const TermExpander &expander() const { return m_expander; }

private:
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_client;
    KeywordDiscoverer m_discoverer;
    TermExpander m_expander;
};

} // namespace KeywordDiscovery
