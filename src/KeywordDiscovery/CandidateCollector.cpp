/*
 * Collects keyword candidates and ranks them. add normalises and filters each term, unites its
 * sources and keeps its lowest autocomplete rank. ranked scores every term, sorts best first,
 * collapses terms with the same canonical form and then cuts to the limit. CandidateDeduplicator's
 * canonical form folds simple plurals and sorts the words, so word order and plural spelling do
 * not split a group.
 */
#include "KeywordDiscovery/CandidateCollector.h"

#include "KeywordDiscovery/TextSupport.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <algorithm>
#include <limits>

namespace KeywordDiscovery {

// A repeated term adds the source to its set. Ranks keep the minimum: 7 then 3 leaves 3. A call
// without a rank leaves a stored rank alone.
void CandidateCollector::add(const QString &term, CandidateSource source, std::optional<qint64> rank) {
    const QString normalized = TextSupport::composed(RankingEngine::KeywordNormalizer::normalize(term));
    if (normalized.isEmpty() || m_filter.rejects(normalized))
        return;
    m_sources[normalized].insert(source);
    if (rank) {
        auto stored = m_ranks.find(normalized);
        if (stored == m_ranks.end())
            m_ranks.insert(normalized, *rank);
        else
            *stored = std::min(*stored, *rank);
    }
}

// Deduplication follows the sort, so each group sits where its best-sorted member stood. The limit
// applies after merging, and a limit of zero or less returns nothing.
QList<KeywordCandidate> CandidateCollector::ranked(int limit) const {
    if (limit <= 0)
        return {};
    QList<KeywordCandidate> candidates;
    candidates.reserve(m_sources.size());
    for (auto it = m_sources.cbegin(); it != m_sources.cend(); ++it) {
        const auto rank = m_ranks.constFind(it.key());
        const std::optional<qint64> autocompleteRank =
            rank == m_ranks.cend() ? std::nullopt : std::optional<qint64>(*rank);
        candidates.append(KeywordCandidate::make(it.key(), it.value(), autocompleteRank,
                                                 score(it.key(), it.value(), autocompleteRank),
                                                 m_brandTokens));
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const KeywordCandidate &a, const KeywordCandidate &b) {
        if (a.score != b.score)
            return a.score > b.score;
        return TextSupport::textLess(a.term, b.term);
    });
    QList<KeywordCandidate> reduced = CandidateDeduplicator::reduce(candidates);
    if (reduced.size() > limit)
        reduced.resize(limit);
    return reduced;
}

namespace CandidateDeduplicator {

namespace {

// For example, "boxes" gives "box", "games" gives "game" and "photos" gives "photo". "glass" and
// the three-letter "bus" stay unchanged.
QString folded(const QString &word) {
    if (TextSupport::characterCount(word) < 4 || !word.endsWith(QLatin1Char('s')) || word.endsWith(QLatin1String("ss")))
        return word;
    const QString s1 = word.chopped(1);
    if (TextSupport::characterCount(s1) >= 3 && s1.endsWith(QLatin1Char('e'))) {
        const QString s2 = s1.chopped(1);
        for (const char *ending : {"x", "ch", "sh", "z", "s"})
            if (s2.endsWith(QLatin1String(ending)))
                return s2;
    }
    return s1;
}

// True when `c` wins over the group's current candidate `e`.
bool beats(const KeywordCandidate &c, const KeywordCandidate &e) {
    // Ordered by higher score, then lower autocomplete rank (a missing rank loses to any rank),
    // then fewer characters, then text order.
    if (c.score != e.score)
        return c.score > e.score;
    const qint64 none = std::numeric_limits<qint64>::max();
    const qint64 rc = c.autocompleteRank.value_or(none), re = e.autocompleteRank.value_or(none);
    if (rc != re)
        return rc < re;
    const qsizetype lc = TextSupport::characterCount(c.term), le = TextSupport::characterCount(e.term);
    if (lc != le)
        return lc < le;
    return TextSupport::textLess(c.term, e.term);
}

} // namespace

QString canonical(const QString &term) {
    // Each word is folded and then sorted, so "films camera" and "camera film" give the same key.
    QStringList words = RankingEngine::KeywordNormalizer::normalize(term).split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &word : words)
        word = folded(word);
    std::stable_sort(words.begin(), words.end(), TextSupport::textLess);
    return words.join(QLatin1Char(' '));
}

QList<KeywordCandidate> reduce(const QList<KeywordCandidate> &candidates) {
    QHash<QString, qsizetype> groupAt;
    QList<KeywordCandidate> kept;
    for (const KeywordCandidate &c : candidates) {
        const QString key = TextSupport::composed(canonical(c.term));
        const auto at = groupAt.constFind(key);
        if (at == groupAt.cend()) {
            groupAt.insert(key, kept.size());
            kept.append(c);
            continue;
        }
        // The merged candidate takes the winner's term, the union of sources, the lowest rank
        // present and the higher score. Its brand likeness is recomputed with no brand tokens, and
        // it keeps the group's original slot.
        KeywordCandidate &e = kept[*at];
        KeywordCandidate merged;
        merged.term = beats(c, e) ? c.term : e.term;
        merged.sources = e.sources | c.sources;
        if (c.autocompleteRank && e.autocompleteRank)
            merged.autocompleteRank = std::min(*c.autocompleteRank, *e.autocompleteRank);
        else
            merged.autocompleteRank = c.autocompleteRank ? c.autocompleteRank : e.autocompleteRank;
        merged.score = std::max(c.score, e.score);
        merged.isBrandLike = isBrandLike(merged.term, {});
        e = std::move(merged);
    }
    return kept;
}

} // namespace CandidateDeduplicator

} // namespace KeywordDiscovery
