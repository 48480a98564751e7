/*
 * Runs the App Store half of the two discovery requests as QCoro coroutines. runApp looks up the
 * listing, reads the competitors hook, runs the KeywordDiscoverer, expands the best seeds through
 * the TermExpander, and passes results to the hooks in that order. runSeed expands a single seed,
 * gets top-app names from a hook or a search page, then calls the mine and combine hooks.
 * Exceptions from the client and the discoverer are caught and turned into a sentence by
 * message(). Progress goes through a local report lambda that does nothing when no callback is
 * set.
 */
#include "KeywordDiscovery/DiscoveryPipeline.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Platform/Log.h"

#include <QCoreApplication>

#include <algorithm>

namespace KeywordDiscovery {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;
using Platform::CancellationError;
using Platform::CancellationToken;

DiscoveryPipeline::DiscoveryPipeline(std::shared_ptr<AppStoreClient::AppStoreSearching> client,
                                     DiscoveryOptions options)
    : m_client(client), m_discoverer(client, options), m_expander(client) {}

std::optional<QString> DiscoveryPipeline::message(std::exception_ptr error, bool cancelled) {
    // A cancelled run gives no sentence, even when its error was something other than a
    // cancellation.
    if (cancelled || !error)
        return std::nullopt;
    // Rethrows so the exception's type picks the handler. CancellationError is caught before the
    // catch-all, which would otherwise give it a user text.
    try {
        std::rethrow_exception(error);
    } catch (const CancellationError &) {
        return std::nullopt;
    } catch (const DiscoveryError &e) {
        if (e.kind() == DiscoveryError::Kind::noSeeds)
            return QCoreApplication::translate(
                "DiscoveryPipeline", "This app's title and description gave no usable words. Add keywords by hand.");
        return QCoreApplication::translate(
            "DiscoveryPipeline", "The App Store did not answer, so there are no suggestions yet. Vemra tries again later.");
    } catch (...) {
        // Any other exception, App Store client errors included, gets the client's user-facing
        // text.
        return AppStoreClient::userFacingMessage(std::current_exception());
    }
}

QString DiscoveryPipeline::noDetailsMessage(const Storefront &storefront) {
    return QCoreApplication::translate("DiscoveryPipeline", "The App Store has no details for this app in %1 right now.")
        .arg(storefront.name());
}

QString DiscoveryPipeline::nothingNewMessage() {
    return QCoreApplication::translate("DiscoveryPipeline",
                                       "The App Store suggests nothing new around that term. Try a shorter one.");
}

QCoro::Task<DiscoveryOutcome> DiscoveryPipeline::runApp(qint64 adamID, Storefront storefront, int budget,
                                                        AppDiscoveryHooks hooks, ProgressReport onProgress,
                                                        CancellationToken token) const {
    const auto report = [&onProgress](int done, int planned, const DiscoveryStage &stage) {
        if (onProgress)
            onProgress(done, planned, stage);
    };
    // Hold the highest counts the discoverer has reported. Expansion progress then continues from
    // them, and the reported numbers never go back.
    int baseDone = 0;
    int basePlanned = 0;
    report(0, 1, DiscoveryStage::lookingUp());

    // The app's own page, then the competitors as they are stored now.
    std::exception_ptr failure;
    std::optional<AppSummary> listing;
    try {
        listing = co_await m_client->lookup(adamID, storefront, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return DiscoveryOutcome{0, 0, 0, 0, message(failure, token.isCancelled())};
    if (!listing)
        co_return DiscoveryOutcome{0, 0, 0, 0, noDetailsMessage(storefront)};
    QList<AppSummary> competitors;
    if (hooks.competitors) {
        const std::optional<QList<AppSummary>> stored = hooks.competitors();
        if (!stored)
            co_return DiscoveryOutcome{};
        competitors = *stored;
    }

    // Candidates from the listings, autocomplete and the competitor sample.
    const auto onDiscovererProgress = [&](const DiscoveryProgress &progress) {
        // Taking max guards the totals against a later report with smaller numbers.
        baseDone = std::max(baseDone, progress.completedRequests);
        basePlanned = std::max(basePlanned, progress.totalRequests);
        report(baseDone, basePlanned, DiscoveryStage::asking());
        if (hooks.interim)
            hooks.interim(progress.candidates);
    };
    QList<KeywordCandidate> candidates;
    try {
        candidates = co_await m_discoverer.discover(*listing, storefront, competitors, onDiscovererProgress, token);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        co_return DiscoveryOutcome{0, 0, 0, 0, message(failure, token.isCancelled())};
    if (hooks.discovered)
        hooks.discovered(candidates);

    // Letter-suffix expansion of the best few.
    int expanded = 0;
    QList<KeywordCandidate> found;
    // Up to expansionSeeds seeds, chosen by TermExpander::seeds from the discovered candidates.
    const QStringList seeds = TermExpander::seeds(candidates, expansionSeeds);
    if (!seeds.isEmpty() && !token.isCancelled()) {
        // planned is min(seeds × queriesPerSeed, budget), never below 0. For example, 3 seeds with
        // a budget of 50 plan 50, and a negative budget plans 0.
        const int planned = std::max(0, std::min(int(seeds.size()) * TermExpander::queriesPerSeed, budget));
        // The stage names only the first seed, and it stays the same for the whole expansion.
        const DiscoveryStage stage = DiscoveryStage::expanding(seeds.first());
        report(baseDone, basePlanned + planned, stage);
        // The counts are copied at this point, so each expansion report reads baseDone + finished
        // out of basePlanned + planned.
        const int done = baseDone, before = basePlanned;
        const auto onExpansionProgress = [&](int finished) { report(done + finished, before + planned, stage); };
        found = co_await m_expander.expand(seeds, storefront, budget, onExpansionProgress, token);
        // After a cancellation the expansion's results are not merged, and expanded stays 0.
        if (!token.isCancelled() && hooks.expanded)
            expanded = hooks.expanded(found);
    }
    // Only now is the whole list known; a cancelled run has dropped part of it.
    if (!token.isCancelled() && hooks.completed)
        hooks.completed(candidates, found);

    qCInfo(Platform::Log::discovery()).noquote()
        << QStringLiteral("Discovery produced %1 candidates, %2 added by expansion.").arg(candidates.size()).arg(expanded);
    // candidates counts the discoverer's list even if the expansion was cancelled; fromCompetitors
    // and fromCombinations are always 0 for an app discovery.
    co_return DiscoveryOutcome{int(candidates.size()), expanded, 0, 0, std::nullopt};
}

QCoro::Task<DiscoveryOutcome> DiscoveryPipeline::runSeed(QString seed, Storefront storefront, SeedSearchHooks hooks,
                                                         ProgressReport onProgress, CancellationToken token,
                                                         CancellationToken cutOff) const {
    const auto report = [&onProgress](int done, int planned, const DiscoveryStage &stage) {
        if (onProgress)
            onProgress(done, planned, stage);
    };
    // Ended by the caller or by the cut-off.
    Platform::CancellationSource work(token);
    // The registration is held until the run ends, so a cut-off at any step cancels `work`, and
    // with it `stop`.
    const Platform::CancellationRegistration cut = cutOff.onCancel([&work] { work.cancel(); });
    const CancellationToken stop = work.token();
    DiscoveryOutcome outcome;

    // Expansion of the seed itself.
    if (!stop.isCancelled()) {
        const int planned = TermExpander::queriesPerSeed;
        const DiscoveryStage stage = DiscoveryStage::expanding(seed);
        report(0, planned, stage);
        const auto onExpansionProgress = [&](int finished) { report(finished, planned, stage); };
        const QStringList seeds(seed);
        // expand is given `stop`, so either the caller's token or the cut-off ends the queries.
        const QList<KeywordCandidate> found =
            co_await m_expander.expand(seeds, storefront, planned, onExpansionProgress, stop);
        // Checks `token`, not `stop`: after a cut-off the answers that arrived are still merged,
        // but after a caller's cancel they are not.
        if (!token.isCancelled() && hooks.expanded)
            outcome.expanded = hooks.expanded(found);
    }
    // Either kind of cancellation ends the run here, keeping the expanded count.
    if (stop.isCancelled())
        co_return outcome;

    // The names of the apps that rank for the seed: stored, else one search page.
    report(0, 0, DiscoveryStage::mining());
    // An unset hook counts as an empty stored list, which leads to a fetch. A nullopt from the
    // hook (app gone) skips both the fetch and mining.
    std::optional<QStringList> titles = hooks.storedTopAppTitles ? hooks.storedTopAppTitles(seed) : QStringList{};
    if (titles && titles->isEmpty()) {
        std::optional<AppStoreClient::SearchRanking> ranking;
        try {
            ranking = co_await m_client->ranking(seed, storefront, stop);
        } catch (...) {
            // A failed search page only costs this step.
        }
        if (stop.isCancelled())
            co_return outcome;   // an answer that came with the cancellation is not stored
        // No page, or a page the hook rejects, resets titles, so mine is not called. Otherwise the
        // names of the page's top apps fill the list.
        if (!ranking || (hooks.rankingFetched && !hooks.rankingFetched(*ranking))) {
            titles.reset();
        } else {
            for (const AppSummary &app : ranking->topApps())
                titles->append(app.name);
        }
    }
    if (titles && !titles->isEmpty() && hooks.mine)
        outcome.fromCompetitors = hooks.mine(*titles);
    if (stop.isCancelled())
        co_return outcome;

    // Variations with the app's own words.
    report(0, 0, DiscoveryStage::combining());
    if (hooks.combine)
        outcome.fromCombinations = hooks.combine();
    // The sentence is set only when all three steps yielded nothing. candidates is always 0 here,
    // so this sum equals total().
    if (outcome.expanded + outcome.fromCompetitors + outcome.fromCombinations == 0)
        outcome.message = nothingNewMessage();
    co_return outcome;
}

} // namespace KeywordDiscovery
