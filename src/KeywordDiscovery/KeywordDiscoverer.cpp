/*
 * Runs one keyword discovery as a coroutine over an App Store client. It extracts seeds, builds a
 * term filter, vocabulary and brand tokens, and feeds seeds and shared competitor terms into a
 * CandidateCollector held in a per-call Call. It then sends autocomplete requests for the matching
 * seeds all at once. Each askHints coroutine records its outcome in the shared Call, and the
 * outcomes are applied in seed order only after every request has ended. One ranking query adds
 * the top results as further competitor documents. Call's counters drive the progress reports and
 * the final decision between returning the ranked candidates and failing.
 */
#include "KeywordDiscovery/KeywordDiscoverer.h"

#include "KeywordDiscovery/CandidateCollector.h"
#include "KeywordDiscovery/CompetitorDocument.h"
#include "KeywordDiscovery/ListingVocabulary.h"
#include "KeywordDiscovery/SeedExtractor.h"
#include "KeywordDiscovery/TermFilter.h"
#include "KeywordDiscovery/TextSupport.h"
#include "Platform/Async.h"
#include "Platform/Log.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <algorithm>
#include <optional>

namespace KeywordDiscovery {

using AppStoreClient::AppStoreSearching;
using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;
using Platform::CancellationError;
using Platform::CancellationToken;

namespace {

// index is the seed's position in hintSeeds; it restores seed order after requests finish in any
// order.
struct HintOutcome {
    int index = 0;
    QString seed;
    QStringList hints;
    std::optional<QString> failure;   // present exactly when the request failed
};

// The working state of one call, shared with its autocomplete requests.
struct Call {
    Call(CandidateCollector collector, int maxCandidates, KeywordDiscoverer::ProgressHandler onProgress)
        : collector(std::move(collector)), maxCandidates(maxCandidates), onProgress(std::move(onProgress)) {}

    CandidateCollector collector;
    int maxCandidates;
    KeywordDiscoverer::ProgressHandler onProgress;
    int total = 0;
    int completed = 0;
    int succeeded = 0;
    // Holds the text of the most recent failure in processing order; it becomes the
    // allRequestsFailed message.
    std::optional<QString> lastFailure;
    QList<HintOutcome> outcomes;
    // Set by any askHints that meets cancellation, so discover can throw once forEachBounded
    // returns.
    bool cancelled = false;
    // The ranked list of the collector as it stands; reports between changes share it.
    std::optional<QList<KeywordCandidate>> snapshot;

    // Must follow every collector change so the next report ranks again. Reports made while hint
    // requests run reuse one snapshot, because hints are applied only after all requests end.
    void changed() { snapshot.reset(); }
    void report() {
        if (!onProgress)
            return;
        if (!snapshot)
            snapshot = collector.ranked(maxCandidates);
        onProgress(DiscoveryProgress{completed, total, *snapshot});
    }
};

// Call and the group are shared by reference with every sibling request; they live in discover's
// frame, which awaits all requests before going on. On cancellation it marks the call and cancels
// the group so the other requests stop, then rethrows. Any other error while the token is
// cancelled is treated as cancellation; otherwise it becomes the outcome's failure text.
QCoro::Task<void> askHints(std::shared_ptr<AppStoreSearching> client, QString seed, Storefront storefront, int index,
                           CancellationToken token, Call &call, Platform::CancellationSource &group) {
    HintOutcome outcome{index, seed, {}, std::nullopt};
    try {
        outcome.hints = co_await client->hints(seed, storefront, token);
    } catch (const CancellationError &) {
        call.cancelled = true;
        group.cancel();
        throw;
    } catch (...) {
        if (token.isCancelled()) {
            call.cancelled = true;
            group.cancel();
            throw CancellationError();
        }
        outcome.failure = requestFailureText(std::current_exception());
    }
    // Outcomes are appended in completion order, and completed rises whether the request succeeded
    // or failed.
    call.outcomes.append(std::move(outcome));
    ++call.completed;
    call.report();
}

void addSharedTerms(CandidateCollector &collector, const QList<CompetitorDocument> &documents) {
    for (const QString &term : CompetitorDocument::sharedTerms(documents, collector.filter()))
        collector.add(term, CandidateSource::competitorTitle);
}

// The distinct words of the text as Word::texts splits it.
QSet<QString> wordSet(const QString &text) {
    const QStringList words = Word::texts(text);
    return QSet<QString>(words.cbegin(), words.cend());
}

QString nameAndSubtitle(const AppSummary &app) {
    return app.subtitle ? app.name + QLatin1Char(' ') + *app.subtitle : app.name;
}

} // namespace

KeywordDiscoverer::KeywordDiscoverer(std::shared_ptr<AppStoreSearching> client, DiscoveryOptions options)
    : m_client(std::move(client)), m_options(options) {}

QCoro::Task<QList<KeywordCandidate>> KeywordDiscoverer::discover(AppSummary app, Storefront storefront,
                                                                 QList<AppSummary> competitors,
                                                                 ProgressHandler onProgress,
                                                                 CancellationToken token) const {
    // The shared_ptr copy keeps the client alive across the suspensions below.
    const std::shared_ptr<AppStoreSearching> client = m_client;
    const DiscoveryOptions options = m_options;

    // Seeds.
    const QStringList seeds = SeedExtractor::seeds(app.name, app.subtitle, app.descriptionText, app.developer,
                                                   app.genres, competitors, storefront, options.maxSeeds);
    // Without seeds the call is logged and fails before any request is sent.
    if (seeds.isEmpty()) {
        qCCritical(Platform::Log::discovery()).noquote()
            << QStringLiteral("No seeds for app %1 in %2.").arg(app.id).arg(storefront.code());
        throw DiscoveryError::noSeeds();
    }

    // Filter, vocabulary and brand tokens.
    const TermFilter filter(app.name, app.developer, storefront);
    const Vocabulary vocabulary = KeywordDiscovery::vocabulary(app, competitors, filter);
    // Brand tokens combine the app's name brand tokens and developer tokens with, for each
    // competitor, its own brand tokens and its first name word when the filter finds that word not
    // useful.
    QSet<QString> brandTokens = filter.nameBrandTokens() | filter.developerTokens();
    for (const AppSummary &competitor : std::as_const(competitors)) {
        brandTokens.unite(CompetitorDocument(competitor, filter.stopwords()).brandTokens);
        const QStringList nameWords = Word::texts(competitor.name);
        if (!nameWords.isEmpty() && !filter.isUsefulWord(nameWords.first()))
            brandTokens.insert(nameWords.first());
    }

    // Call owns the collector; the reference below reaches it through the call, so progress
    // reports rank the same collector.
    Call call(CandidateCollector(filter, brandTokens), options.maxCandidates, std::move(onProgress));
    CandidateCollector &collector = call.collector;

    // Seeds into the collector, each with the source its words point to.
    const QSet<QString> ownWords = wordSet(nameAndSubtitle(app));
    QSet<QString> competitorWords;
    for (const AppSummary &competitor : std::as_const(competitors))
        competitorWords.unite(wordSet(nameAndSubtitle(competitor)));
    for (const QString &seed : seeds) {
        const QStringList words = Word::texts(seed);
        const auto coveredBy = [&words](const QSet<QString> &set) {
            return std::all_of(words.cbegin(), words.cend(), [&set](const QString &w) { return set.contains(w); });
        };
        // Example: for the app "Photo Editor" and seed "photo editor", every word is in the app's
        // own name and subtitle, so the source is title. A seed with no words also counts as
        // title. A seed whose words all appear in competitor names or subtitles gets
        // competitorTitle, and anything else gets description.
        CandidateSource source = CandidateSource::description;
        if (words.isEmpty() || coveredBy(ownWords))
            source = CandidateSource::title;
        else if (!competitorWords.isEmpty() && coveredBy(competitorWords))
            source = CandidateSource::competitorTitle;
        collector.add(seed, source);
    }

    // Terms that at least two chosen competitors carry.
    QList<CompetitorDocument> competitorDocuments;
    if (!competitors.isEmpty()) {
        competitorDocuments = CompetitorDocument::documents(competitors, filter.stopwords());
        addSharedTerms(collector, competitorDocuments);
    }

    // The plan: autocomplete for the seeds that fit the vocabulary, one search page.
    QStringList hintSeeds;
    // A seed is asked about if it shares a word with the vocabulary or, once normalised, is one of
    // its phrases. The cap uses max(…, 0), so a negative option sends nothing.
    for (const QString &seed : seeds)
        if (sharesWord(seed, vocabulary.words)
            || vocabulary.phrases.contains(RankingEngine::KeywordNormalizer::normalize(seed)))
            hintSeeds.append(seed);
    hintSeeds = hintSeeds.mid(0, std::max(options.maxHintRequests, 0));
    std::optional<QString> competitorQuery;
    // The query is the first seed that contains a blank, or else the first seed; seeds cannot be
    // empty at this point.
    if (options.competitorSample > 0) {
        const auto phrase = std::find_if(seeds.cbegin(), seeds.cend(),
                                         [](const QString &seed) { return seed.contains(QLatin1Char(' ')); });
        competitorQuery = phrase != seeds.cend() ? *phrase : seeds.first();
    }
    // Example: three hint seeds and a query give a total of 4, and the first report is (0, 4).
    call.total = int(hintSeeds.size()) + (competitorQuery ? 1 : 0);
    call.report();

    // Autocomplete, every hint seed at once; the client bounds what really travels.
    if (!hintSeeds.isEmpty()) {
        token.throwIfCancelled();
        // The group derives from token and can also be cancelled by askHints. The body captures
        // the locals by reference, which is sound because they outlive the awaited loop.
        Platform::CancellationSource group(token);
        std::function<QCoro::Task<void>(int, CancellationToken)> body = [&](int index, CancellationToken child) {
            return askHints(client, hintSeeds[index], storefront, index, child, call, group);
        };
        // The limit equals the count, so every request starts at once.
        co_await Platform::forEachBounded(int(hintSeeds.size()), int(hintSeeds.size()), group.token(),
                                          std::move(body));
        // A cancelled run throws here instead of applying partial hints.
        if (call.cancelled)
            throw CancellationError();

        // Sorting by index makes the collector's input independent of the order in which requests
        // finished.
        std::stable_sort(call.outcomes.begin(), call.outcomes.end(),
                         [](const HintOutcome &a, const HintOutcome &b) { return a.index < b.index; });
        for (const HintOutcome &outcome : std::as_const(call.outcomes)) {
            if (outcome.failure) {
                call.lastFailure = outcome.failure;
                qCCritical(Platform::Log::discovery()).noquote()
                    << QStringLiteral("Hints for \"%1\" failed: %2").arg(outcome.seed, *outcome.failure);
                continue;
            }
            // A hint is kept only if it shares a word with the seed's singular words and also with
            // the vocabulary. position counts every hint, rejected ones included, starting at 1.
            QSet<QString> seedWords;
            for (const QString &word : Word::texts(outcome.seed))
                seedWords.insert(Word::singular(word));
            qint64 position = 0;
            for (const QString &hint : outcome.hints) {
                ++position;
                if (sharesWord(hint, seedWords) && sharesWord(hint, vocabulary.words))
                    collector.add(hint, CandidateSource::autocomplete, position);
            }
            // A request with no kept hints still counts as a success.
            ++call.succeeded;
        }
        call.changed();
        call.report();
    }

    // The top results of one seed as further competitors.
    if (competitorQuery) {
        token.throwIfCancelled();
        try {
            const AppStoreClient::SearchRanking ranking = co_await client->ranking(*competitorQuery, storefront, token);
            // The earlier competitor documents are joined with up to competitorSample top results,
            // so shared terms are counted across both sets.
            QList<CompetitorDocument> documents = competitorDocuments;
            documents.append(CompetitorDocument::documents(ranking, options.competitorSample, filter.stopwords()));
            addSharedTerms(collector, documents);
            call.changed();
            ++call.succeeded;
        } catch (const CancellationError &) {
            throw;
        } catch (...) {
            // An error that arrives while the token is cancelled is reported as cancellation, not
            // as a request failure.
            if (token.isCancelled())
                throw CancellationError();
            call.lastFailure = requestFailureText(std::current_exception());
            qCCritical(Platform::Log::discovery()).noquote()
                << QStringLiteral("Ranking for \"%1\" failed: %2").arg(*competitorQuery, *call.lastFailure);
        }
        // Counted whether the query succeeded or failed, so the last report reaches total.
        ++call.completed;
        call.report();
    }

    // With nothing planned (total 0) the seeds alone are returned. When every planned request
    // failed, the last failure text is carried in the error.
    if (call.total > 0 && call.succeeded == 0)
        throw DiscoveryError::allRequestsFailed(call.lastFailure.value_or(QStringLiteral("unknown error")));
    co_return collector.ranked(options.maxCandidates);
}

} // namespace KeywordDiscovery
