#pragma once
// The candidates of one discovery: CandidateCollector gathers the terms met
// (normalised, filtered), every source that produced each and its best
// autocomplete rank, and turns them into scored candidates on request;
// CandidateDeduplicator keeps one candidate per canonical form (plural endings
// folded, word order ignored). Plain values and pure functions.
#include "KeywordDiscovery/KeywordCandidate.h"
#include "KeywordDiscovery/TermFilter.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QString>

#include <optional>

namespace KeywordDiscovery {

class CandidateCollector {
public:
    CandidateCollector(TermFilter filter, QSet<QString> brandTokens)
        : m_filter(std::move(filter)), m_brandTokens(std::move(brandTokens)) {}

    // Records the normalised term with the source and, when given, keeps the
    // smaller rank. An empty or rejected term records nothing.
    void add(const QString &term, CandidateSource source, std::optional<qint64> rank = std::nullopt);
    // One candidate per term, scored and brand-tested, best first (equal scores
    // by term in plain text order), reduced to one per canonical form, at most
    // max(limit, 0). Leaves the collector as it is.
    QList<KeywordCandidate> ranked(int limit) const;

    const TermFilter &filter() const { return m_filter; }
    const QSet<QString> &brandTokens() const { return m_brandTokens; }
    const QHash<QString, CandidateSources> &sources() const { return m_sources; }
    const QHash<QString, qint64> &ranks() const { return m_ranks; }

private:
    TermFilter m_filter;
    QSet<QString> m_brandTokens;
    QHash<QString, CandidateSources> m_sources;
    QHash<QString, qint64> m_ranks;
};

namespace CandidateDeduplicator {

// Lower-case words, each plural-folded ("games" → "game", "boxes" → "box",
// "watches" → "watch"; "chess", "bus" stay), in plain text order, joined by
// single blanks.
QString canonical(const QString &term);
// One candidate per canonical form, in the order each form first occurs. The
// group's winner (higher score, then smaller rank, shorter term, first term)
// gives the term; sources are united, the smaller rank and the higher score
// kept; a merged candidate is brand-tested again without tokens.
QList<KeywordCandidate> reduce(const QList<KeywordCandidate> &candidates);

} // namespace CandidateDeduplicator

} // namespace KeywordDiscovery
