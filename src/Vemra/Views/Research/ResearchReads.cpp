/*
 * Caches one app's research data and rows in memory. reload reads the app, its suggestions and
 * keywords, and every top-apps list. It then rebuilds the lookups (suggestions by id, suggestion
 * ids by search, tracked-keyword counts by search, list and keyword searches by id) and makes each
 * suggestion's row. apply takes a batch of store changes and, where possible, re-reads only the
 * named records and rebuilds only rows whose search was touched; otherwise it falls back to
 * reload. rows() hands the cached suggestions and rows to ResearchRows::assemble.
 */
#include "Vemra/Views/Research/ResearchReads.h"

#include "Vemra/Views/Components/NamedReads.h"

#include "Vemra/Store/ModelContext.h"

#include <vector>

namespace Vemra {

namespace {

// Suggestions and lists share this key, so a change to a list reaches every suggestion with the
// same term and storefront.
QString searchOf(const QString &storefrontCode, const QString &term) {
    return TopAppsIndex::key(term, storefrontCode);
}

// Whether what the rows make of a suggestion besides its row (markets
// researched, unanalysed count, the typed term, stale rows) is the same.
bool countsAlike(const KeywordSuggestion &a, const KeywordSuggestion &b) {
    // These fields affect results beyond the suggestion's own row, so a difference makes apply
    // report a change even when the row comes out identical.
    return a.storefrontCode == b.storefrontCode && a.term == b.term && a.isDismissed == b.isDismissed &&
           a.isStale == b.isStale && a.isPositionChecked() == b.isPositionChecked();
}

} // namespace

// The four record types read here; apply does a full reload unless the batch names each of them.
RecordTypes ResearchReads::watchedTypes() {
    return RecordTypes(RecordType::TrackedApp) | RecordType::Keyword | RecordType::KeywordSuggestion |
           RecordType::TermTopApps;
}

ResearchReads::ResearchReads(const ModelContext &context, PersistentID appID) : m_context(context), m_appID(appID) {}

bool ResearchReads::isTracked(const QString &storefrontCode, const QString &term) const {
    return m_tracked.contains(searchOf(storefrontCode, term));
}

std::optional<StoreError> ResearchReads::reload() {
    m_isCurrent = false;   // until every read below succeeded
    auto app = m_context.fetch<TrackedApp>(m_appID);
    if (!app.ok())
        return app.error();
    std::vector<KeywordSuggestion> suggestions;
    std::vector<Keyword> keywords;
    std::vector<TermTopApps> lists;
    // A missing app leaves all three vectors empty, so the cache ends up with no app and no rows
    // instead of failing.
    if (*app) {
        auto storedSuggestions = m_context.suggestions(m_appID);
        if (!storedSuggestions.ok())
            return storedSuggestions.error();
        auto storedKeywords = m_context.keywords(m_appID);
        if (!storedKeywords.ok())
            return storedKeywords.error();
        auto storedLists = m_context.fetchAll<TermTopApps>();
        if (!storedLists.ok())
            return storedLists.error();
        // Results are moved out only after all three reads succeed, so a failed read returns with
        // the previous cache intact apart from m_isCurrent.
        suggestions = std::move(storedSuggestions).value();
        keywords = std::move(storedKeywords).value();
        lists = std::move(storedLists).value();
    }

    // Counts full reads, alongside m_namedReads for partial ones.
    ++m_fullReads;
    m_app = std::move(*app);
    m_suggestions.clear();
    m_bySearch.clear();
    m_keywordSearches.clear();
    m_tracked.clear();
    m_listSearches.clear();
    m_index = m_app ? TopAppsIndex(lists, m_app->adamID, m_app->competitorIDs) : TopAppsIndex();
    for (const TermTopApps &list : lists)
        m_listSearches.insert(list.persistentID, searchOf(list.storefrontCode, list.term));
    for (const Keyword &keyword : keywords) {
        const QString search = ResearchRows::trackingKey(keyword);
        m_keywordSearches.insert(keyword.persistentID, search);
        // Keywords are counted per search, so two keywords sharing a key must both go before the
        // search stops being tracked.
        ++m_tracked[search];
    }
    // m_tracked is complete before any row is made, because each row takes whether its search is
    // tracked.
    const ResearchRows::RowMaker maker(m_app.value_or(TrackedApp()), m_index);
    for (KeywordSuggestion &suggestion : suggestions) {
        const QString search = searchOf(suggestion.storefrontCode, suggestion.term);
        std::optional<SuggestionRow> row = maker.row(suggestion, m_tracked.contains(search));
        m_bySearch.insert(search, suggestion.persistentID);
        const PersistentID id = suggestion.persistentID;
        m_suggestions.insert_or_assign(id, Entry{std::move(suggestion), std::move(row)});
    }
    // Pending unread changes are dropped because this full read covered them.
    m_unread.reset();
    m_isCurrent = true;
    return std::nullopt;
}

StoreResult<bool> ResearchReads::apply(const StoreChanges &batch) {
    // Changes a previous apply failed to read are merged with this batch so they are retried.
    StoreChanges changes = m_unread.value_or(StoreChanges());
    changes.merge(batch);
    const auto readAll = [this]() -> StoreResult<bool> {
        if (auto error = reload())
            return *error;
        return true;
    };
    // With no successful earlier read, or no app, there is no cache to patch.
    if (!m_isCurrent || !m_app)
        return readAll();
    for (RecordType type : {RecordType::TrackedApp, RecordType::Keyword, RecordType::KeywordSuggestion,
                            RecordType::TermTopApps})
        if (!changes.isNamed(type))
            return readAll();
    if (changes.ids(RecordType::TrackedApp).contains(m_appID))
        return readAll();   // its markets, competitors and primary market shape every row

    // Every named record of the app's, read into locals first.
    const QSet<PersistentID> none;
    // Suggestions and keywords are read only when the batch lists this app among their owners.
    // Each later read gets an empty id set once an earlier one failed.
    auto suggestions = readNamed<KeywordSuggestion>(
        m_context, changes.owners(RecordType::KeywordSuggestion).contains(m_appID)
                       ? changes.ids(RecordType::KeywordSuggestion) : none);
    auto keywords = readNamed<Keyword>(
        m_context, suggestions.ok() && changes.owners(RecordType::Keyword).contains(m_appID)
                       ? changes.ids(RecordType::Keyword) : none);
    auto lists = readNamed<TermTopApps>(
        m_context, suggestions.ok() && keywords.ok() ? changes.ids(RecordType::TermTopApps) : none);
    // On any error the merged changes are kept in m_unread and nothing in the cache has been
    // touched yet, so the next apply retries them.
    for (const StoreError &error : {suggestions.error(), keywords.error(), lists.error()})
        if (error.isError()) {
            m_unread = std::move(changes);
            return error;
        }
    m_unread.reset();
    m_namedReads += int(suggestions->size() + keywords->size() + lists->size());

    // Then taken over: the searches whose rows read differently, and the suggestions themselves.
    QSet<QString> searches;
    QSet<PersistentID> renewed;
    bool changed = false;
    for (auto &[id, suggestion] : *suggestions) {
        // A suggestion that still belongs to this app is stored. One that was deleted or now
        // belongs to another app is dropped if cached.
        if (suggestion && suggestion->appID == m_appID) {
            const auto was = m_suggestions.find(id);
            // A new suggestion, or a difference in a counted field, counts as a change before any
            // row is compared.
            changed = changed || was == m_suggestions.end() || !countsAlike(was->second.suggestion, *suggestion);
            setSuggestion(std::move(*suggestion));
            renewed.insert(id);
        } else if (m_suggestions.contains(id)) {
            removeSuggestion(id);
            changed = true;
        }
    }
    for (const auto &[id, keyword] : *keywords)
        setKeywordKey(id, keyword && keyword->appID == m_appID ? ResearchRows::trackingKey(*keyword) : QString(),
                      searches);
    for (const auto &[id, list] : *lists) {
        const QString was = m_listSearches.value(id);
        // The list's old search is cleared from the index first, so a list whose term or
        // storefront changed leaves nothing stale. Both the old and new searches get their rows
        // renewed.
        if (!was.isEmpty()) {
            m_index.removeList(was);
            searches.insert(was);
        }
        if (list) {
            const QString search = searchOf(list->storefrontCode, list->term);
            m_index.setList(*list);
            m_listSearches.insert(id, search);
            searches.insert(search);
        } else {
            m_listSearches.remove(id);
        }
    }
    // Every suggestion sharing a touched search is queued for a new row; a keyword newly tracking
    // a search rebuilds each suggestion with that search.
    for (const QString &search : std::as_const(searches))
        for (auto it = m_bySearch.constFind(search); it != m_bySearch.constEnd() && it.key() == search; ++it)
            renewed.insert(*it);

    const ResearchRows::RowMaker maker(*m_app, m_index);
    for (PersistentID id : std::as_const(renewed)) {
        const auto entry = m_suggestions.find(id);
        // Skipped for ids removed earlier in this batch.
        if (entry == m_suggestions.end())
            continue;
        const KeywordSuggestion &suggestion = entry->second.suggestion;
        std::optional<SuggestionRow> row =
            maker.row(suggestion, m_tracked.contains(searchOf(suggestion.storefrontCode, suggestion.term)));
        // Rows that come out equal are not counted, so a batch with no visible effect returns
        // false.
        if (row != entry->second.row) {
            entry->second.row = std::move(row);
            changed = true;
        }
    }
    return changed;
}

void ResearchReads::setSuggestion(KeywordSuggestion suggestion) {
    const PersistentID id = suggestion.persistentID;
    const QString search = searchOf(suggestion.storefrontCode, suggestion.term);
    const auto found = m_suggestions.find(id);
    if (found != m_suggestions.end()) {
        const KeywordSuggestion &was = found->second.suggestion;
        const QString previous = searchOf(was.storefrontCode, was.term);
        if (previous != search) {
            // A term or storefront change moves the id to its new search in the multi-map.
            m_bySearch.remove(previous, id);
            m_bySearch.insert(search, id);
        }
        found->second.suggestion = std::move(suggestion);
        return;   // its row is renewed by the caller
    }
    m_bySearch.insert(search, id);
    // A new suggestion starts without a row; apply fills it because its id is in renewed.
    m_suggestions.emplace(id, Entry{std::move(suggestion), std::nullopt});
}

void ResearchReads::removeSuggestion(PersistentID id) {
    const auto found = m_suggestions.find(id);
    if (found == m_suggestions.end())
        return;
    m_bySearch.remove(searchOf(found->second.suggestion.storefrontCode, found->second.suggestion.term), id);
    m_suggestions.erase(found);
}

// Moves a keyword's contribution between searches. Only searches whose tracked state flips are
// added to renewed: a count going from 2 to 1 adds nothing, while 1 to 0 removes the search and
// adds it.
void ResearchReads::setKeywordKey(PersistentID id, const QString &search, QSet<QString> &renewed) {
    const QString was = m_keywordSearches.value(id);
    // The same key, including both empty, leaves every count untouched.
    if (was == search)
        return;
    if (!was.isEmpty()) {
        if (--m_tracked[was] <= 0) {
            m_tracked.remove(was);
            renewed.insert(was);
        }
    }
    if (search.isEmpty()) {
        m_keywordSearches.remove(id);
        return;
    }
    m_keywordSearches.insert(id, search);
    // Only the first keyword on a search makes it tracked, so only then do its rows need renewing.
    if (++m_tracked[search] == 1)
        renewed.insert(search);
}

ResearchRows ResearchReads::rows(const KeywordFilter &filter, const SuggestionSortOrder &sortOrder) const {
    std::vector<ResearchRows::Item> items;
    items.reserve(m_suggestions.size());
    for (const auto &[id, entry] : m_suggestions)
        items.push_back({&entry.suggestion, entry.row ? &*entry.row : nullptr});
    // When no app was read, a default TrackedApp stands in.
    return ResearchRows::assemble(m_app.value_or(TrackedApp()), items, filter, sortOrder);
}

} // namespace Vemra
