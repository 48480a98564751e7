/*
 * Counts an app's open suggestions from state kept between calls: the app's canonical market
 * codes, each keyword's storefront-and-term key with a count of keywords per key, and each
 * suggestion's key, market and open flag. reload rebuilds all of it from the store. apply patches
 * only the keywords and suggestions a change names, and falls back to reload for another app or
 * for a change that does not name both record types. value then counts from that state. m_appID
 * ties the state to one app; setting it to 0 after a failed fetch makes the next apply reload.
 */
#include "Vemra/Views/Keywords/OpenSuggestionCount.h"

#include "Vemra/Store/ModelContext.h"

#include "Platform/Text.h"

namespace Vemra {

namespace {

// Both parts go through the same canonical form, so a keyword and a suggestion with the same
// storefront and term get equal keys.
QString keyOf(const QString &code, const QString &term) {
    return Platform::Text::canonical(code) + QLatin1Char('|') + Platform::Text::canonical(term);
}

} // namespace

void OpenSuggestionCount::setMarkets(const TrackedApp &app) {
    m_markets.clear();
    for (const QString &code : app.marketCodes())
        m_markets.insert(Platform::Text::canonical(code));
}

// m_tracked counts keywords per key, so the old key is released before the new one is taken.
// Example: two keywords with key "a|b" give a count of 2; moving one away leaves 1, and the key
// stays tracked. Returning early on an unchanged key keeps the count from rising twice.
void OpenSuggestionCount::setKeyword(PersistentID id, std::optional<QString> key) {
    const auto old = m_keywordKeys.constFind(id);
    if (old != m_keywordKeys.constEnd()) {
        if (key && *old == *key)
            return;
        if (--m_tracked[*old] <= 0)
            m_tracked.remove(*old);
        m_keywordKeys.erase(old);
    }
    if (key) {
        m_keywordKeys.insert(id, *key);
        ++m_tracked[*key];
    }
}

// Both reads finish before anything is cleared, so a failed read returns its error with the old
// state intact.
StoreResult<int> OpenSuggestionCount::reload(const ModelContext &context, const TrackedApp &app) {
    const auto keywords = context.keywords(app.persistentID);
    if (!keywords.ok())
        return keywords.error();
    const auto suggestions = context.suggestions(app.persistentID);
    if (!suggestions.ok())
        return suggestions.error();
    m_appID = app.persistentID;
    setMarkets(app);
    m_keywordKeys.clear();
    m_tracked.clear();
    m_suggestions.clear();
    for (const Keyword &keyword : *keywords)
        setKeyword(keyword.persistentID, keyOf(keyword.storefrontCode, keyword.term));
    for (const KeywordSuggestion &suggestion : *suggestions)
        m_suggestions.insert(suggestion.persistentID,
                             {keyOf(suggestion.storefrontCode, suggestion.term),
                              Platform::Text::canonical(suggestion.storefrontCode),
                              !suggestion.isDismissed && !suggestion.isStale});
    return value();
}

StoreResult<int> OpenSuggestionCount::apply(const ModelContext &context, const TrackedApp &app,
                                            const StoreChanges &changes) {
    if (app.persistentID != m_appID || !changes.isNamed(RecordType::Keyword) ||
        !changes.isNamed(RecordType::KeywordSuggestion))
        return reload(context, app);
    // A read that fails part-way leaves the counts half-updated: the next call reads everything.
    const auto failed = [this](const StoreError &error) {
        m_appID = 0;
        return error;
    };
    // Markets are taken again on every call because `app` is passed as stored now.
    setMarkets(app);
    for (PersistentID id : changes.ids(RecordType::Keyword)) {
        const auto keyword = context.fetch<Keyword>(id);
        if (!keyword.ok())
            return failed(keyword.error());
        // A keyword that no longer exists or belongs to another app gives nullopt, which only
        // releases its old key.
        const bool mine = *keyword && (*keyword)->appID == m_appID;
        setKeyword(id, mine ? std::optional<QString>(keyOf((*keyword)->storefrontCode, (*keyword)->term))
                            : std::nullopt);
    }
    for (PersistentID id : changes.ids(RecordType::KeywordSuggestion)) {
        const auto suggestion = context.fetch<KeywordSuggestion>(id);
        if (!suggestion.ok())
            return failed(suggestion.error());
        if (*suggestion && (*suggestion)->appID == m_appID)
            m_suggestions.insert(id, {keyOf((*suggestion)->storefrontCode, (*suggestion)->term),
                                      Platform::Text::canonical((*suggestion)->storefrontCode),
                                      !(*suggestion)->isDismissed && !(*suggestion)->isStale});
        else
            m_suggestions.remove(id);
    }
    return value();
}

// A suggestion counts when it is open, lies in one of the app's markets and no tracked keyword
// holds its key.
int OpenSuggestionCount::value() const {
    int count = 0;
    for (const Suggestion &suggestion : m_suggestions)
        if (suggestion.open && m_markets.contains(suggestion.market) && !m_tracked.contains(suggestion.key))
            ++count;
    return count;
}

} // namespace Vemra
