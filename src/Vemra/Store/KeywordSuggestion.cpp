/*
 * Builds and rewrites a keyword suggestion's discovery fields while keeping sourcesRaw sorted by
 * scalar order, with no two names of the same canonical form. The constructor normalizes the term
 * and the storefront code. merge unites new source names with the stored ones. update replaces
 * every name that candidateSource recognizes with the candidate's sources, and keeps the names it
 * does not recognize.
 */
#include "Vemra/Store/KeywordSuggestion.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QSet>

#include <algorithm>

namespace Vemra {

namespace {

// Sorted ascending by scalar values, each name once (canonical equivalence).
QStringList sortedUnique(const QStringList &names) {
    // The first spelling of each canonical key wins, so a name earlier in the input shadows its
    // later equivalents. The stable sort then keeps input order among names that compare equal.
    // For example, ["title", "search", "title"] gives ["search", "title"].
    QStringList result;
    QSet<QString> seen;
    for (const QString &name : names) {
        const QString key = Platform::Text::canonical(name);
        if (seen.contains(key))
            continue;
        seen.insert(key);
        result.append(name);
    }
    std::stable_sort(result.begin(), result.end(), Platform::Text::scalarOrderLess);
    return result;
}

} // namespace

KeywordSuggestion::KeywordSuggestion(const QString &term_, const QString &storefrontCode_, QStringList sourcesRaw_,
                                     std::optional<qint64> autocompleteRank_, double score_, QDateTime discoveredAt_,
                                     bool isDismissed_, bool isBrandLike_)
    : term(RankingEngine::KeywordNormalizer::normalize(term_)),
      storefrontCode(Platform::Text::lowercasedFull(storefrontCode_)),
      sourcesRaw(std::move(sourcesRaw_)),
      autocompleteRank(autocompleteRank_),
      score(score_),
      discoveredAt(std::move(discoveredAt_)),
      isDismissed(isDismissed_),
      isBrandLike(isBrandLike_) {}

QStringList KeywordSuggestion::rawSources(const KeywordDiscovery::CandidateSources &sources) {
    QStringList names;
    for (const KeywordDiscovery::CandidateSource source : sources)
        names.append(KeywordDiscovery::rawValue(source));
    return names;
}

KeywordDiscovery::CandidateSources KeywordSuggestion::sources() const {
    KeywordDiscovery::CandidateSources result;
    for (const QString &name : sourcesRaw)
        if (const auto source = KeywordDiscovery::candidateSource(name))
            result.insert(*source);
    return result;
}

std::optional<KeywordMetrics::DifficultyBreakdown> KeywordSuggestion::difficultyBreakdown() const {
    // Both parts are required: four parts without a stored difficulty, or a difficulty with three
    // or five parts, yield no breakdown.
    if (difficultyParts.size() != 4 || !difficulty)
        return std::nullopt;
    return KeywordMetrics::DifficultyBreakdown{difficultyParts[0], difficultyParts[1], difficultyParts[2],
                                               difficultyParts[3], *difficulty};
}

void KeywordSuggestion::merge(const QStringList &rawSources, std::optional<qint64> rank, const QDateTime &at) {
    // Stored names come first, so a stored spelling survives over a canonically equal new one.
    sourcesRaw = sortedUnique(sourcesRaw + rawSources);
    // The smaller known rank wins: stored 7 and new 3 give 3, and an absent new rank keeps the
    // stored one.
    if (autocompleteRank && rank)
        autocompleteRank = std::min(*autocompleteRank, *rank);
    else if (rank)
        autocompleteRank = rank;
    discoveredAt = at;
    isStale = false;
}

void KeywordSuggestion::update(const KeywordDiscovery::KeywordCandidate &candidate, const QDateTime &at) {
    QStringList names = rawSources(candidate.sources);
    // Only stored names that candidateSource rejects are carried over; recognized names come
    // solely from the candidate.
    for (const QString &name : sourcesRaw)
        if (!KeywordDiscovery::candidateSource(name))
            names.append(name);
    sourcesRaw = sortedUnique(names);
    autocompleteRank = candidate.autocompleteRank;
    score = candidate.score;
    discoveredAt = at;
    isBrandLike = candidate.isBrandLike;
}

} // namespace Vemra
