/*
 * Reconciles discovery candidates with an app's stored suggestions in one storefront. merge, sync
 * and retire each start from workingSets, which reads the tracked terms and the storefront's rows
 * once and indexes the rows by exact and by folded key. Candidates go through
 * CandidateDeduplicator::reduce first; tracked terms are skipped, and each remaining candidate
 * updates a matching row or creates one through the writer. sync (on request) and retire then call
 * retireRows for stored rows no candidate refreshed. upsertSearchedTerm reads all of the app's
 * suggestions instead. Each call stops at the first failed write and returns writer.error().
 */
#include "Vemra/Discovery/SuggestionStore.h"

#include "KeywordDiscovery/CandidateCollector.h"
#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Vemra::SuggestionStore {

using KeywordDiscovery::KeywordCandidate;

namespace {

// Terms are compared as canonically equivalent texts.
QString termKey(const QString &term) { return Platform::Text::canonical(term); }
// A looser key than termKey: two terms the deduplicator maps to the same canonical form share one
// row.
QString canonicalKey(const QString &term) {
    return Platform::Text::canonical(KeywordDiscovery::CandidateDeduplicator::canonical(term));
}

// std::unique removes only neighbouring duplicates, so the names are sorted first; the stable sort
// keeps the first of equal names.
QStringList sortedNames(QStringList names) {
    std::stable_sort(names.begin(), names.end(), Platform::Text::scalarOrderLess);
    names.erase(std::unique(names.begin(), names.end(),
                            [](const QString &a, const QString &b) { return Platform::Text::canonicallyEqual(a, b); }),
                names.end());
    return names;
}

// What merge and sync read once at the start of a call.
struct WorkingSets {
    QString code;
    QSet<QString> trackedTerms;       // termKey of each tracked term
    QSet<QString> trackedCanonical;   // canonicalKey of each tracked term
    std::vector<KeywordSuggestion> rows;   // the storefront's rows in relation order, then created ones
    // retireRows walks only this many rows, so rows created during the same call are never
    // retired.
    std::size_t storedCount = 0;           // rows read from the store
    QHash<QString, std::size_t> byTerm;        // first row of each term
    QHash<QString, std::size_t> byCanonical;   // first row of each canonical form

    bool isTracked(const QString &term) const {
        return trackedTerms.contains(termKey(term)) || trackedCanonical.contains(canonicalKey(term));
    }
    // Inserts only missing keys, so the earliest stored row for a term wins and a row created
    // later never hides it.
    void indexIfNew(std::size_t at) {
        const QString &term = rows[at].term;
        if (!byTerm.contains(termKey(term)))
            byTerm.insert(termKey(term), at);
        if (!byCanonical.contains(canonicalKey(term)))
            byCanonical.insert(canonicalKey(term), at);
    }
};

StoreResult<WorkingSets> workingSets(const TrackedApp &app, const QString &storefrontCode,
                                     const ModelContext &context) {
    WorkingSets sets;
    // The code is lower-cased before both reads, so "US" and "us" address the same rows; a failed
    // read returns before any write.
    sets.code = Platform::Text::lowercasedFull(storefrontCode);
    auto tracked = app.trackedTerms(context, sets.code);
    if (!tracked.ok())
        return tracked.error();
    for (const QString &term : std::as_const(*tracked)) {
        sets.trackedTerms.insert(termKey(term));
        sets.trackedCanonical.insert(canonicalKey(term));
    }
    auto rows = context.suggestions(app.persistentID, sets.code);
    if (!rows.ok())
        return rows.error();
    sets.rows = std::move(*rows);
    sets.storedCount = sets.rows.size();
    for (std::size_t i = 0; i < sets.rows.size(); ++i)
        sets.indexIfNew(i);
    return sets;
}

// A new row for the candidate, inserted and indexed.
bool create(WorkingSets &sets, const KeywordCandidate &candidate, const std::optional<QString> &source,
            const TrackedApp &app, StoreWriter &writer, const QDateTime &now) {
    // The candidate's sources plus the optional caller source, sorted and deduplicated. appID is
    // set before insert; if the insert fails, the row is neither kept nor indexed.
    QStringList names = KeywordSuggestion::rawSources(candidate.sources);
    if (source)
        names.append(*source);
    KeywordSuggestion row(candidate.term, sets.code, sortedNames(names), candidate.autocompleteRank, candidate.score,
                          now, false, candidate.isBrandLike);
    row.appID = app.persistentID;
    if (!writer.insert(row))
        return false;
    sets.rows.push_back(std::move(row));
    sets.indexIfNew(sets.rows.size() - 1);
    return true;
}

// The exact key wins over the folded one, so a term stored in two folded-equal spellings resolves
// to its own spelling.
std::optional<std::size_t> find(const WorkingSets &sets, const QString &term) {
    if (const auto exact = sets.byTerm.constFind(termKey(term)); exact != sets.byTerm.cend())
        return *exact;
    if (const auto folded = sets.byCanonical.constFind(canonicalKey(term)); folded != sets.byCanonical.cend())
        return *folded;
    return std::nullopt;
}

// Walks the rows read from the store: dismissed ones stay, tracked ones go,
// `refreshed` ones (termKey) stay, unmeasured ones go unless the user put them
// there, the others become stale. Gives the rows deleted or newly flagged, or
// nothing when the writer failed.
std::optional<int> retireRows(WorkingSets &sets, const QSet<QString> &refreshed, StoreWriter &writer) {
    // The order of the tests matters: a dismissed row survives even when tracked, and a tracked
    // row is deleted even if it was refreshed. sync tests the result with "!", which checks for
    // presence, so zero retired rows is not a failure.
    int retired = 0;
    for (std::size_t i = 0; i < sets.storedCount; ++i) {
        KeywordSuggestion &row = sets.rows[i];
        if (row.isDismissed)
            continue;
        if (sets.isTracked(row.term)) {
            if (!writer.remove(row))
                return std::nullopt;
            ++retired;
            continue;
        }
        if (refreshed.contains(termKey(row.term)))
            continue;
        // A row without measurements is deleted rather than flagged, unless its sources show the
        // user searched or researched it.
        if (!row.hasMeasurements() && !isUserEntered(row)) {
            if (!writer.remove(row))
                return std::nullopt;
            ++retired;
            continue;
        }
        // Only rows not already stale are written and counted, so repeated calls do not inflate
        // the count.
        if (!row.isStale) {
            row.isStale = true;
            if (!writer.update(row))
                return std::nullopt;
            ++retired;
        }
    }
    return retired;
}

} // namespace

bool isUserEntered(const KeywordSuggestion &suggestion) {
    return suggestion.sourcesRaw.contains(QLatin1String(searchSource)) ||
           suggestion.sourcesRaw.contains(QLatin1String(researchSource));
}

// Adds without retiring. A matched dismissed row is left alone; any other match gains the sources
// and rank and keeps the higher score. The returned count covers inserted rows only.
StoreResult<int> merge(const QList<KeywordCandidate> &candidates, const TrackedApp &app, const QString &storefrontCode,
                       const std::optional<QString> &source, const ModelContext &context, StoreWriter &writer,
                       const QDateTime &now) {
    auto built = workingSets(app, storefrontCode, context);
    if (!built.ok())
        return built.error();
    WorkingSets &sets = *built;
    int created = 0;
    for (const KeywordCandidate &candidate : KeywordDiscovery::CandidateDeduplicator::reduce(candidates)) {
        if (sets.isTracked(candidate.term))
            continue;
        if (const auto at = find(sets, candidate.term)) {
            KeywordSuggestion &row = sets.rows[*at];
            if (row.isDismissed)
                continue;
            QStringList names = KeywordSuggestion::rawSources(candidate.sources);
            if (source)
                names.append(*source);
            row.merge(names, candidate.autocompleteRank, now);
            row.score = std::max(row.score, candidate.score);
            if (!writer.update(row))
                return writer.error();
            continue;
        }
        if (!create(sets, candidate, source, app, writer, now))
            return writer.error();
        ++created;
    }
    return created;
}

StoreResult<int> sync(const QList<KeywordCandidate> &candidates, const TrackedApp &app, const QString &storefrontCode,
                      bool retireMissing, const ModelContext &context, StoreWriter &writer, const QDateTime &now) {
    auto built = workingSets(app, storefrontCode, context);
    if (!built.ok())
        return built.error();
    WorkingSets &sets = *built;
    QSet<QString> refreshed;
    int created = 0;
    for (const KeywordCandidate &candidate : KeywordDiscovery::CandidateDeduplicator::reduce(candidates)) {
        if (sets.isTracked(candidate.term))
            continue;
        // An exact match is refreshed in full from the candidate and made fresh again. A folded
        // match only gains sources and rank, keeping its score and stale flag. Unlike merge,
        // dismissed rows are updated here too.
        if (const auto exact = sets.byTerm.constFind(termKey(candidate.term)); exact != sets.byTerm.cend()) {
            KeywordSuggestion &row = sets.rows[*exact];
            // The row's own term key is recorded, not the candidate's, because retireRows looks
            // rows up by their stored term; a folded match on "to-do list" spares that row.
            refreshed.insert(termKey(row.term));
            row.update(candidate, now);
            row.isStale = false;
            if (!writer.update(row))
                return writer.error();
        } else if (const auto folded = sets.byCanonical.constFind(canonicalKey(candidate.term));
                   folded != sets.byCanonical.cend()) {
            KeywordSuggestion &row = sets.rows[*folded];
            refreshed.insert(termKey(row.term));
            row.merge(KeywordSuggestion::rawSources(candidate.sources), candidate.autocompleteRank, now);
            if (!writer.update(row))
                return writer.error();
        } else {
            refreshed.insert(termKey(candidate.term));
            if (!create(sets, candidate, std::nullopt, app, writer, now))
                return writer.error();
            ++created;
        }
    }
    // With retireMissing false, sync only upserts and leaves unmatched rows as they are.
    if (retireMissing && !retireRows(sets, refreshed, writer))
        return writer.error();
    return created;
}

// Writes no candidate. It rebuilds, from lists already synced or merged, the keys those calls
// refreshed, then retires the rest; the result counts deleted or newly stale rows.
StoreResult<int> retire(const std::vector<QList<KeywordCandidate>> &found, const TrackedApp &app,
                        const QString &storefrontCode, const ModelContext &context, StoreWriter &writer) {
    auto built = workingSets(app, storefrontCode, context);
    if (!built.ok())
        return built.error();
    WorkingSets &sets = *built;
    // The rows each list refreshed when it was synced or merged: the one its
    // exact term finds, else the one of its canonical form.
    QSet<QString> refreshed;
    for (const QList<KeywordCandidate> &candidates : found) {
        for (const KeywordCandidate &candidate : KeywordDiscovery::CandidateDeduplicator::reduce(candidates)) {
            if (sets.isTracked(candidate.term))
                continue;
            const auto at = find(sets, candidate.term);
            // A candidate without a row uses its own term, matching the key sync records for a row
            // it creates.
            refreshed.insert(termKey(at ? sets.rows[*at].term : candidate.term));
        }
    }
    const auto retired = retireRows(sets, refreshed, writer);
    if (!retired)
        return writer.error();
    return *retired;
}

StoreResult<KeywordSuggestion> upsertSearchedTerm(const QString &term, const TrackedApp &app,
                                                  const QString &storefrontCode, const ModelContext &context,
                                                  StoreWriter &writer, const QDateTime &now) {
    const QString normal = RankingEngine::KeywordNormalizer::normalize(term);
    const QString code = Platform::Text::lowercasedFull(storefrontCode);
    const QString search = QString::fromLatin1(searchSource);
    // Reads every suggestion of the app and filters by storefront here; the first canonically
    // equal row is reused. Tracked terms are not checked.
    auto rows = app.suggestions(context);
    if (!rows.ok())
        return rows.error();
    for (KeywordSuggestion &row : *rows) {
        if (row.storefrontCode != code || !Platform::Text::canonicallyEqual(row.term, normal))
            continue;
        row.isDismissed = false;
        row.isStale = false;
        // Appending and re-sorting keeps sourcesRaw sorted and free of duplicates.
        if (!row.sourcesRaw.contains(search))
            row.sourcesRaw = sortedNames(row.sourcesRaw + QStringList{search});
        if (!writer.update(row))
            return writer.error();
        return std::move(row);
    }
    // A new searched row starts with score 0, no autocomplete rank and the search source only.
    KeywordSuggestion row(normal, code, {search}, std::nullopt, 0.0, now, false, false);
    row.appID = app.persistentID;
    if (!writer.insert(row))
        return writer.error();
    return row;
}

} // namespace Vemra::SuggestionStore
