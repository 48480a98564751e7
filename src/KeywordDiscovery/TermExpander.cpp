/*
 * Turns seed terms into scored autocomplete candidates. expand builds each seed's queries within
 * the budget and runs them through forEachBounded with ask. ask appends every outcome to one
 * shared Expansion. The relevant normalised hints are then ranked by the best position at which
 * they were offered, and candidates turns those positions into scores. stem and isRelevant decide
 * relevance. seeds separately picks which candidates to expand next. The items and the Expansion
 * live in expand's frame and are reached by reference from the ask calls.
 */
#include "KeywordDiscovery/TermExpander.h"

#include "KeywordDiscovery/TextSupport.h"
#include "Platform/Async.h"
#include "Platform/Log.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <algorithm>
#include <optional>

namespace KeywordDiscovery {

using AppStoreClient::AppStoreSearching;
using AppStoreClient::Storefront;
using Platform::CancellationError;
using Platform::CancellationToken;
using RankingEngine::KeywordNormalizer::normalize;

namespace {

// One query to ask, with the seed it came from and its position among that seed's queries; the
// position later restores query order.
struct QueryItem {
    QString seed;
    QString query;
    int index = 0;   // 0: the seed itself, 1: seed + " a", …
};

struct QueryOutcome {
    QString seed;
    int index = 0;
    QStringList hints;   // empty when the request failed
};

// Shared by every ask call. outcomes grows in finishing order, and its size is the count handed to
// onProgress.
struct Expansion {
    QList<QueryOutcome> outcomes;
    TermExpander::Progress onProgress;
};

QCoro::Task<void> ask(std::shared_ptr<AppStoreSearching> client, QueryItem item, Storefront storefront,
                      CancellationToken token, Expansion &expansion) {
    QueryOutcome outcome{item.seed, item.index, {}};
    // Every query records an outcome, even a failed or cancelled one with no hints, so progress
    // counts each finished query. Cancellation is not logged; other failures are logged at debug
    // level.
    try {
        outcome.hints = co_await client->hints(item.query, storefront, token);
    } catch (const CancellationError &) {
    } catch (...) {
        qCDebug(Platform::Log::discovery()).noquote() << QStringLiteral("Expansion \"%1\" failed.").arg(item.query);
    }
    // Appended after the await, so the list is in arrival order, not query order.
    expansion.outcomes.append(std::move(outcome));
    if (expansion.onProgress)
        expansion.onProgress(int(expansion.outcomes.size()));
}

QStringList stemsOf(const QString &normalizedText) {
    QStringList stems;
    // Splits on blanks and skips empty parts, so runs of blanks give no empty stems.
    for (const QString &word : normalizedText.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        stems.append(TermExpander::stem(word));
    return stems;
}

} // namespace

const QStringList &TermExpander::letters() {
    // Built once, on the first call, by a function-local static initialiser.
    static const QStringList list = [] {
        QStringList result;
        for (const QChar c : QStringLiteral("abcdefghijklmnopqrstuvwxyz"))
            result.append(QString(c));
        return result;
    }();
    return list;
}

TermExpander::TermExpander(std::shared_ptr<AppStoreSearching> client) : m_client(std::move(client)) {}

QStringList TermExpander::queries(const QString &seed, int budget) {
    const QString s = normalize(seed);
    // A seed that normalises to empty, or a budget of 0 or less, gives no queries.
    if (s.isEmpty() || budget <= 0)
        return {};
    QStringList result{s};
    // Example: a seed normalising to "sleep" with budget 3 gives "sleep", "sleep a" and "sleep b".
    // A budget of 30 stops at 27 entries, after " z".
    for (const QString &letter : letters()) {
        if (result.size() >= budget)
            break;
        result.append(s + QLatin1Char(' ') + letter);
    }
    return result.mid(0, budget);
}

QString TermExpander::stem(const QString &word) {
    // Example: "apps" becomes "app"; "glass" stays because it ends in "ss"; "bus" stays because it
    // has only 3 characters.
    if (TextSupport::characterCount(word) >= 4 && word.endsWith(QLatin1Char('s')) && !word.endsWith(QLatin1String("ss")))
        return word.chopped(1);
    return word;
}

bool TermExpander::isRelevant(const QString &hint, const QStringList &seedStems) {
    // Without seed stems every hint counts as relevant.
    if (seedStems.isEmpty())
        return true;
    const QStringList hintStems = stemsOf(hint);
    for (const QString &seedStem : seedStems) {
        // Every seed stem must match some hint stem; extra hint words are allowed. From 5
        // characters a seed stem also matches as a prefix: "sleep" matches "sleeping", while "run"
        // matches only "run" itself.
        const bool prefixes = TextSupport::characterCount(seedStem) >= 5;
        const bool matched = std::any_of(hintStems.cbegin(), hintStems.cend(), [&](const QString &hintStem) {
            return hintStem == seedStem || (prefixes && hintStem.startsWith(seedStem));
        });
        if (!matched)
            return false;
    }
    return true;
}

QList<KeywordCandidate> TermExpander::candidates(const QHash<QString, qint64> &rankMap) {
    QList<KeywordCandidate> result;
    result.reserve(rankMap.size());
    for (auto it = rankMap.cbegin(); it != rankMap.cend(); ++it) {
        // Position 1 scores 2 + 9 × 0.9 / 9 = 2.9, and each later position scores 0.1 less, down
        // to 2.0 at position 10 and beyond. A blank adds 0.5, so a two-word term at position 1
        // scores 3.4.
        double score = 2.0 + (10.0 - double(std::min<qint64>(it.value(), 10))) * 0.9 / 9.0;
        if (it.key().contains(QLatin1Char(' ')))
            score += 0.5;
        result.append(KeywordCandidate::make(it.key(), {CandidateSource::autocomplete}, it.value(), score));
    }
    return result;
}

QCoro::Task<QList<KeywordCandidate>> TermExpander::expand(QStringList seeds, Storefront storefront, int budget,
                                                          Progress onProgress, CancellationToken token) const {
    // The client pointer is copied into the coroutine frame, keeping the client alive while the
    // queries run.
    const std::shared_ptr<AppStoreSearching> client = m_client;
    int remaining = budget;
    QList<QueryItem> items;
    // Each seed takes up to the remaining budget. A budget of 60 over three seeds gives 27, 27 and
    // 6 queries, and the seeds after the budget runs out get none.
    for (const QString &seed : std::as_const(seeds)) {
        if (remaining <= 0 || token.isCancelled())
            break;
        const QStringList queries = TermExpander::queries(seed, remaining);
        for (qsizetype i = 0; i < queries.size(); ++i)
            items.append({seed, queries[i], int(i)});
        remaining -= int(queries.size());
    }
    if (items.isEmpty() || token.isCancelled())
        co_return QList<KeywordCandidate>{};

    Expansion expansion{{}, std::move(onProgress)};
    // Captures items, storefront, client and expansion by reference. The lambda is only used
    // inside the forEachBounded call, which is awaited before these go out of scope.
    std::function<QCoro::Task<void>(int, CancellationToken)> body = [&](int index, CancellationToken child) {
        return ask(client, items[index], storefront, child, expansion);
    };
    try {
        co_await Platform::forEachBounded(int(items.size()), int(items.size()), token, std::move(body));
    } catch (const CancellationError &) {
        // The answers that arrived still count.
    }

    // Ranks over every seed's answers in seed and query order; the minimum
    // makes the result independent of the order in which answers arrived.
    QHash<QString, QList<const QueryOutcome *>> bySeed;
    // Pointers into expansion.outcomes stay valid because that list is not changed after this
    // point.
    for (const QueryOutcome &outcome : std::as_const(expansion.outcomes))
        bySeed[outcome.seed].append(&outcome);
    QHash<QString, qint64> ranks;
    QSet<QString> done;
    // Each distinct seed is handled once, in input order. A seed listed twice has all its answers
    // gathered under one key.
    for (const QString &seed : std::as_const(seeds)) {
        if (done.contains(seed) || !bySeed.contains(seed))
            continue;
        done.insert(seed);
        QList<const QueryOutcome *> outcomes = bySeed.value(seed);
        // Sorting by query index puts the seed's answers back in query order, whatever order they
        // arrived in.
        std::stable_sort(outcomes.begin(), outcomes.end(),
                         [](const QueryOutcome *a, const QueryOutcome *b) { return a->index < b->index; });
        // A hint is judged against the stems of the seed whose query produced it.
        const QStringList seedStems = stemsOf(normalize(seed));
        for (const QueryOutcome *outcome : std::as_const(outcomes)) {
            // The rank is the hint's 1-based position in its answer, and the smallest position
            // seen wins. A term offered 3rd for the seed and 1st for the seed plus " a" keeps rank
            // 1.
            for (qsizetype k = 0; k < outcome->hints.size(); ++k) {
                const QString term = TextSupport::composed(normalize(outcome->hints[k]));
                if (term.isEmpty() || !isRelevant(term, seedStems))
                    continue;
                auto rank = ranks.find(term);
                if (rank == ranks.end())
                    ranks.insert(term, k + 1);
                else
                    *rank = std::min<qint64>(*rank, k + 1);
            }
        }
    }

    QList<KeywordCandidate> result = candidates(ranks);
    // Higher score first, equal scores in plain text order, so the result does not depend on hash
    // iteration order.
    std::sort(result.begin(), result.end(), [](const KeywordCandidate &a, const KeywordCandidate &b) {
        return a.score != b.score ? a.score > b.score : TextSupport::textLess(a.term, b.term);
    });
    co_return result;
}

QStringList TermExpander::seeds(const QList<KeywordCandidate> &candidates, int limit) {
    if (limit <= 0)
        return {};
    QList<const KeywordCandidate *> kept;
    // Brand-like candidates and candidates of three or more words are never used as seeds.
    for (const KeywordCandidate &candidate : candidates)
        if (!candidate.isBrandLike && candidate.wordCount() < 3)
            kept.append(&candidate);

    QList<const KeywordCandidate *> ordered;
    // Example: kept one-word A, two-word B, one-word C, two-word D are ordered B, A, C, D.
    const auto firstPair = std::find_if(kept.cbegin(), kept.cend(),
                                        [](const KeywordCandidate *c) { return c->wordCount() == 2; });
    if (firstPair != kept.cend())
        ordered.append(*firstPair);
    for (const KeywordCandidate *c : std::as_const(kept))
        if (c->wordCount() == 1)
            ordered.append(c);
    for (auto it = kept.cbegin(); it != kept.cend(); ++it)
        if ((*it)->wordCount() == 2 && it != firstPair)
            ordered.append(*it);

    // The first competitor-title candidate goes to index 1, or to index 0 when ordered is empty,
    // unless it already sits within the first `limit` entries. Its later duplicate is then skipped
    // by seen.
    const auto competitor = std::find_if(kept.cbegin(), kept.cend(), [](const KeywordCandidate *c) {
        return c->sources.contains(CandidateSource::competitorTitle);
    });
    if (competitor != kept.cend()) {
        const bool leading = std::any_of(ordered.cbegin(), ordered.cbegin() + std::min<qsizetype>(limit, ordered.size()),
                                         [&](const KeywordCandidate *c) { return c->term == (*competitor)->term; });
        if (!leading)
            ordered.insert(ordered.isEmpty() ? 0 : 1, *competitor);
    }

    QStringList result;
    QSet<QString> seen;
    // A term that appears twice keeps only its first place.
    for (const KeywordCandidate *c : std::as_const(ordered)) {
        if (seen.contains(c->term))
            continue;
        seen.insert(c->term);
        result.append(c->term);
        if (result.size() == limit)
            break;
    }
    return result;
}

} // namespace KeywordDiscovery
