/*
 * Keeps the keywords step's lists in step with the store for one app and market, both fixed at
 * construction. Store saves arrive through StoreChangeBatch into follow, which either calls reload
 * or reads only the named records. Both fill m_suggestions and m_keywordTerms, and place turns
 * these into the offered list and the tracked terms, then reconciles the selection. The selection
 * itself lives in the flow. Discovery activity and flow selection changes re-emit changed.
 */
#include "Vemra/Views/Onboarding/OnboardingKeywords.h"

#include "Vemra/Views/Onboarding/OnboardingFlow.h"

#include "Vemra/Views/Components/NamedReads.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace Vemra {

// The market code is taken from the flow once, so a later market change in the flow does not
// affect this object. Without a store context no batch is made, follow never runs, and reload
// returns at once.
OnboardingKeywords::OnboardingKeywords(const TrackedApp &app, OnboardingFlow &flow, QObject *parent)
    : QObject(parent), m_flow(flow), m_appID(app.persistentID), m_marketCode(flow.market().code().toLower()) {
    const OnboardingServices &services = flow.services();
    if (services.context) {
        m_saves = new StoreChangeBatch(
            *services.context,
            RecordTypes(RecordType::KeywordSuggestion) | RecordType::Keyword | RecordType::TrackedApp, this);
        connect(m_saves, &StoreChangeBatch::changed, this, &OnboardingKeywords::follow);
    }
    if (services.discovery)
        connect(services.discovery, &DiscoveryService::activeAppIDChanged, this, &OnboardingKeywords::changed);
    // This also fires for this object's own setSelectedTerms calls, so every tick or untick emits
    // changed.
    connect(&flow, &OnboardingFlow::selectedTermsChanged, this, &OnboardingKeywords::changed);
    reload();
}

QStringList OnboardingKeywords::offeredTerms() const {
    QStringList terms;
    for (const KeywordSuggestion &suggestion : m_offered)
        terms << suggestion.term;
    return terms;
}

// Filters first and then splits by selection, keeping offered order within each part. For example,
// offered [a, b, c] with {c} ticked and an empty query gives [c, a, b].
std::vector<KeywordSuggestion> OnboardingKeywords::visible(const std::vector<KeywordSuggestion> &offered,
                                                           const QString &query, const QSet<QString> &selected) {
    const QString trimmed = query.trimmed();
    const QString folded = KeywordFilter::foldedForSearch(trimmed);
    std::vector<KeywordSuggestion> ticked;
    std::vector<KeywordSuggestion> rest;
    for (const KeywordSuggestion &suggestion : offered) {
        // A query of only blanks trims to empty and lets every suggestion through. Otherwise
        // folded terms are matched against the folded query by substring.
        if (!trimmed.isEmpty() && !KeywordFilter::foldedForSearch(suggestion.term).contains(folded))
            continue;
        (selected.contains(suggestion.term) ? ticked : rest).push_back(suggestion);
    }
    ticked.insert(ticked.end(), rest.begin(), rest.end());
    return ticked;
}

// Works on the normalized query, so only exact normalized matches against offered or tracked terms
// reject it. Fewer than 2 graphemes, including an empty query, gives no term.
std::optional<QString> OnboardingKeywords::customTerm(const QString &query, const QStringList &offeredTerms,
                                                      const QSet<QString> &trackedTerms) {
    const QString term = RankingEngine::KeywordNormalizer::normalize(query);
    if (Platform::Text::graphemeCount(term) < 2)
        return std::nullopt;
    if (offeredTerms.contains(term) || trackedTerms.contains(term))
        return std::nullopt;
    return term;
}

// Walks in offered order, counting only title-sourced suggestions. For example, sources [title,
// other, title, title, title] pick the first, third and fourth terms.
QStringList OnboardingKeywords::preselection(const std::vector<KeywordSuggestion> &offered) {
    QStringList terms;
    for (const KeywordSuggestion &suggestion : offered) {
        // The count is checked before appending, so the list never exceeds preselectedCount.
        if (terms.size() == preselectedCount)
            break;
        if (suggestion.sources().contains(KeywordDiscovery::CandidateSource::title))
            terms << suggestion.term;
    }
    return terms;
}

std::vector<KeywordSuggestion> OnboardingKeywords::visibleSuggestions() const {
    return visible(m_offered, m_query, m_flow.selectedTerms());
}

std::optional<QString> OnboardingKeywords::customTerm() const { return customTerm(m_query, offeredTerms(), m_tracked); }

// The ticked terms that are currently offered. A ticked term that is not in the offered list is
// left out.
QSet<QString> OnboardingKeywords::selectedOfferedTerms() const {
    QSet<QString> terms;
    for (const KeywordSuggestion &suggestion : m_offered)
        if (m_flow.selectedTerms().contains(suggestion.term))
            terms.insert(suggestion.term);
    return terms;
}

bool OnboardingKeywords::isSelected(const QString &term) const { return m_flow.selectedTerms().contains(term); }

bool OnboardingKeywords::isDiscovering() const {
    const DiscoveryService *discovery = m_flow.services().discovery;
    return discovery && discovery->isDiscovering(m_appID);
}

void OnboardingKeywords::setQuery(const QString &query) {
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    emit changed();
}

// Edits a copy of the flow's set. The flow ignores an unchanged set, so ticking an already ticked
// term emits nothing.
void OnboardingKeywords::setSelected(const QString &term, bool selected) {
    QSet<QString> terms = m_flow.selectedTerms();
    if (selected)
        terms.insert(term);
    else
        terms.remove(term);
    m_flow.setSelectedTerms(terms);
}

// Needs an own term, a discovery service and the stored app. A refusal from addTermSilently leaves
// the selection and the query untouched.
void OnboardingKeywords::addCustomTerm() {
    const std::optional<QString> term = customTerm();
    DiscoveryService *discovery = m_flow.services().discovery;
    if (!term || !discovery)
        return;
    const std::optional<TrackedApp> app = m_flow.app();
    if (!app)
        return;
    if (!discovery->addTermSilently(*term, *app, m_marketCode))
        return;
    if (m_saves)
        m_saves->flush();   // the saved suggestion is offered before it is ticked
    QSet<QString> terms = m_flow.selectedTerms();
    terms.insert(*term);
    m_flow.setSelectedTerms(terms);
    // Clearing the query drops the filter and the own-term offer, and emits queryChanged and
    // changed.
    setQuery(QString());
}

// Reads suggestions and keywords only while the app exists; a gone app leaves both empty, so
// nothing is offered. Any failed read returns before the maps change, and fullReads counts only
// reads that succeed.
void OnboardingKeywords::reload() {
    const OnboardingServices &services = m_flow.services();
    if (!services.context)
        return;
    const ModelContext &context = *services.context;
    // Everything is read before anything is taken over.
    const auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        readFailed(app.error());
        return;
    }
    std::vector<KeywordSuggestion> suggestions;
    std::vector<Keyword> keywords;
    if (*app) {
        auto stored = context.suggestions(m_appID, m_marketCode);
        if (!stored.ok()) {
            readFailed(stored.error());
            return;
        }
        auto tracked = context.keywords(m_appID, m_marketCode);
        if (!tracked.ok()) {
            readFailed(tracked.error());
            return;
        }
        suggestions = std::move(stored).value();
        keywords = std::move(tracked).value();
    }
    ++m_fullReads;
    m_suggestions.clear();
    // Dismissed suggestions are skipped. Keying by persistent id means a repeated id keeps the
    // last record read.
    for (KeywordSuggestion &suggestion : suggestions)
        if (!suggestion.isDismissed)
            m_suggestions.insert_or_assign(suggestion.persistentID, std::move(suggestion));
    m_keywordTerms.clear();
    for (const Keyword &keyword : keywords)
        m_keywordTerms.insert(keyword.persistentID, keyword.term);
    // Marks the maps as current, so later saves may be followed by named reads instead of full
    // reads.
    m_current = true;
    m_readFailed = false;
    place();
}

// A full read is needed when the maps are not current, when the app record itself was saved, or
// when the save cannot name its records of any of the three types.
void OnboardingKeywords::follow(const StoreChanges &changes) {
    bool whole = !m_current || changes.ids(RecordType::TrackedApp).contains(m_appID);
    for (RecordType type : {RecordType::TrackedApp, RecordType::Keyword, RecordType::KeywordSuggestion})
        whole = whole || !changes.isNamed(type);
    if (whole) {
        reload();
        return;
    }
    // The app's named suggestions and keywords, read into locals first.
    const ModelContext &context = *m_flow.services().context;
    const QSet<PersistentID> none;
    // The named ids of a type are used only when this app owns some of them. All ids of that type
    // are then read, including other apps' ids, which the filtering below removes.
    const QSet<PersistentID> &suggestionIDs = changes.owners(RecordType::KeywordSuggestion).contains(m_appID)
                                                  ? changes.ids(RecordType::KeywordSuggestion) : none;
    const QSet<PersistentID> &keywordIDs =
        changes.owners(RecordType::Keyword).contains(m_appID) ? changes.ids(RecordType::Keyword) : none;
    // For example, a save naming only another app's keywords reads nothing, counts nothing and
    // emits nothing.
    if (suggestionIDs.isEmpty() && keywordIDs.isEmpty())
        return;   // another app's records
    auto suggestions = readNamed<KeywordSuggestion>(context, suggestionIDs);
    if (!suggestions.ok()) {
        readFailed(suggestions.error());
        return;
    }
    auto keywords = readNamed<Keyword>(context, keywordIDs);
    if (!keywords.ok()) {
        readFailed(keywords.error());
        return;
    }
    // Counts the ids asked for, not the records found.
    m_namedReads += int(suggestionIDs.size() + keywordIDs.size());
    for (auto &[id, suggestion] : *suggestions) {
        // A record that is gone, now belongs to another app or market, or is dismissed is removed.
        // Any other record replaces the one held.
        if (suggestion && suggestion->appID == m_appID && suggestion->storefrontCode == m_marketCode &&
            !suggestion->isDismissed)
            m_suggestions.insert_or_assign(id, std::move(*suggestion));
        else
            m_suggestions.erase(id);
    }
    for (const auto &[id, keyword] : *keywords) {
        if (keyword && keyword->appID == m_appID && keyword->storefrontCode == m_marketCode)
            m_keywordTerms.insert(id, keyword->term);
        else
            m_keywordTerms.remove(id);
    }
    m_readFailed = false;
    place();
}

// The maps and the offered list stay as they were. Clearing m_current makes the next followed save
// read everything, and changed lets the view show the failure.
void OnboardingKeywords::readFailed(const StoreError &error) {
    // A failed read is no empty list: what is offered stays, and the next save reads everything.
    m_current = false;
    m_readFailed = true;
    if (TrackingRunner *runner = m_flow.services().runner)
        runner->report(error);
    emit changed();
}

// TrackedApp::openAmong builds the offered list from the held suggestions and the tracked terms.
// The selection is reconciled only when the offered terms differ from before, and a reordering
// counts as a difference.
void OnboardingKeywords::place() {
    QSet<QString> tracked;
    for (const QString &term : std::as_const(m_keywordTerms))
        tracked.insert(term);
    std::vector<KeywordSuggestion> suggestions;
    suggestions.reserve(m_suggestions.size());
    for (const auto &[id, suggestion] : m_suggestions)
        suggestions.push_back(suggestion);
    const QStringList before = offeredTerms();
    m_offered = TrackedApp::openAmong(std::move(suggestions), tracked);
    m_tracked = std::move(tracked);
    if (offeredTerms() != before)
        reconcileSelection();
    emit changed();
}

// An empty offered list leaves the selection alone. Otherwise ticked terms that are no longer
// offered are dropped; kept is a subset of the selection, so a smaller size means something was
// dropped. Preselection then runs if it never ran, or if the drop left nothing ticked. For
// example, {x, y} ticked with neither still offered becomes empty and is preselected again.
void OnboardingKeywords::reconcileSelection() {
    if (m_offered.empty())
        return;
    const QSet<QString> kept = selectedOfferedTerms();
    const bool dropped = kept.size() < m_flow.selectedTerms().size();
    if (dropped)
        m_flow.setSelectedTerms(kept);
    if (m_didPreselect && (!dropped || !kept.isEmpty()))
        return;
    m_didPreselect = false;
    preselect();
}

// Adds to the current selection instead of replacing it. The flag is set even when no title term
// is found, so it is not retried until a drop empties the selection.
void OnboardingKeywords::preselect() {
    if (m_didPreselect || m_offered.empty())
        return;
    m_didPreselect = true;
    QSet<QString> terms = m_flow.selectedTerms();
    for (const QString &term : preselection(m_offered))
        terms.insert(term);
    m_flow.setSelectedTerms(terms);
}

} // namespace Vemra
