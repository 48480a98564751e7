/*
 * Keeps, per "<code>|<term>" key, the stored top-app entries of each search and, when competitor
 * ids are given, the evidence CompetitorOverlap derives from them. icons() and evidence() are
 * plain lookups on these two hashes. setList() and removeList() keep both hashes in step when one
 * search changes.
 */
#include "Vemra/Views/Apps/TopAppsIndex.h"

#include "KeywordMetrics/CompetitorOverlap.h"

namespace Vemra {

TopAppsIndex::TopAppsIndex(const std::vector<TermTopApps> &lists, qint64 ownAdamID, const QList<qint64> &competitorIDs)
    : m_ownAdamID(ownAdamID), m_competitorIDs(competitorIDs) {
    m_entries.reserve(qsizetype(lists.size()));
    // QHash::insert replaces, so of two lists with one key the later one's entries stay.
    for (const TermTopApps &list : lists)
        m_entries.insert(key(list.term, list.storefrontCode), list.entries);
    if (competitorIDs.isEmpty())
        return;

    QList<KeywordMetrics::TermRanking> rankings;
    rankings.reserve(qsizetype(lists.size()));
    for (const TermTopApps &list : lists)
        rankings.append(list.ranking());
    // Built once over all lists; the order of the returned rows decides which of two rows with one
    // key is kept below.
    const auto rows = KeywordMetrics::CompetitorOverlap::rows(rankings, competitorIDs, ownAdamID, 1);
    for (const KeywordMetrics::CompetitorTermRow &row : rows) {
        const QString rowKey = row.id();
        if (m_rivals.contains(rowKey))
            continue;   // the earlier row sorts first and wins
        // total counts the ids as given, so a repeated id counts twice there, while count comes
        // from the row itself.
        m_rivals.insert(rowKey, RivalEvidence{int(row.coverage()), row.bestPosition(), row.ownPosition,
                                              int(competitorIDs.size())});
    }
}

void TopAppsIndex::setList(const TermTopApps &list) {
    const QString listKey = key(list.term, list.storefrontCode);
    m_entries.insert(listKey, list.entries);
    // The old evidence is dropped first, so a list that no longer yields a row leaves no evidence
    // behind.
    m_rivals.remove(listKey);
    if (m_competitorIDs.isEmpty())
        return;
    // The set is rebuilt from the stored ids on each call.
    const QSet<qint64> competitors(m_competitorIDs.begin(), m_competitorIDs.end());
    if (const auto row = KeywordMetrics::CompetitorOverlap::row(list.ranking(), competitors, m_ownAdamID, 1))
        m_rivals.insert(listKey, RivalEvidence{int(row->coverage()), row->bestPosition(), row->ownPosition,
                                               int(m_competitorIDs.size())});
}

void TopAppsIndex::removeList(const QString &listKey) {
    m_entries.remove(listKey);
    m_rivals.remove(listKey);
}

QString TopAppsIndex::key(const QString &term, const QString &storefrontCode) {
    // Example: key("photo editor", "us") gives "us|photo editor"; neither part is trimmed or
    // case-folded.
    return storefrontCode + QLatin1Char('|') + term;
}

QList<TopAppIcon> TopAppsIndex::icons(const QString &term, const QString &storefrontCode, int limit) const {
    QList<TopAppIcon> icons;
    if (limit <= 0)
        return icons;
    const auto found = m_entries.constFind(key(term, storefrontCode));
    if (found == m_entries.constEnd())
        return icons;
    // Example: a limit of 10 on a list of 4 entries gives 4 icons; a limit of 3 gives the first 3.
    const qsizetype count = std::min<qsizetype>(limit, qsizetype(found->size()));
    icons.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const TopAppEntry &entry = (*found)[size_t(i)];
        icons.append({entry.adamID, entry.name, entry.iconURL, entry.adamID == m_ownAdamID});
    }
    return icons;
}

std::optional<TopAppsIndex::RivalEvidence> TopAppsIndex::evidence(const QString &term,
                                                                  const QString &storefrontCode) const {
    const auto found = m_rivals.constFind(key(term, storefrontCode));
    if (found == m_rivals.constEnd())
        return std::nullopt;
    return *found;
}

} // namespace Vemra
