#include "Vemra/Views/Onboarding/OnboardingKeywords.h"

#include "Vemra/Views/Onboarding/OnboardingFlow.h"

#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"

#include "Platform/Text.h"
#include "RankingEngine/KeywordNormalizer.h"

namespace Vemra {

OnboardingKeywords::OnboardingKeywords(const TrackedApp &app, OnboardingFlow &flow, QObject *parent)
    : QObject(parent), m_flow(flow), m_appID(app.persistentID), m_marketCode(flow.market().code().toLower()) {
    const OnboardingServices &services = flow.services();
    if (services.context)
        connect(services.context, &ModelContext::didSave, this, [this](RecordTypes types) {
            if (types & (RecordTypes(RecordType::KeywordSuggestion) | RecordType::Keyword | RecordType::TrackedApp))
                reload();
        });
    if (services.discovery)
        connect(services.discovery, &DiscoveryService::activeAppIDChanged, this, &OnboardingKeywords::changed);
    connect(&flow, &OnboardingFlow::selectedTermsChanged, this, &OnboardingKeywords::changed);
    reload();
}

QStringList OnboardingKeywords::offeredTerms() const {
    QStringList terms;
    for (const KeywordSuggestion &suggestion : m_offered)
        terms << suggestion.term;
    return terms;
}

std::vector<KeywordSuggestion> OnboardingKeywords::visible(const std::vector<KeywordSuggestion> &offered,
                                                           const QString &query, const QSet<QString> &selected) {
    const QString trimmed = query.trimmed();
    const QString folded = KeywordFilter::foldedForSearch(trimmed);
    std::vector<KeywordSuggestion> ticked;
    std::vector<KeywordSuggestion> rest;
    for (const KeywordSuggestion &suggestion : offered) {
        if (!trimmed.isEmpty() && !KeywordFilter::foldedForSearch(suggestion.term).contains(folded))
            continue;
        (selected.contains(suggestion.term) ? ticked : rest).push_back(suggestion);
    }
    ticked.insert(ticked.end(), rest.begin(), rest.end());
    return ticked;
}

std::optional<QString> OnboardingKeywords::customTerm(const QString &query, const QStringList &offeredTerms,
                                                      const QSet<QString> &trackedTerms) {
    const QString term = RankingEngine::KeywordNormalizer::normalize(query);
    if (Platform::Text::graphemeCount(term) < 2)
        return std::nullopt;
    if (offeredTerms.contains(term) || trackedTerms.contains(term))
        return std::nullopt;
    return term;
}

QStringList OnboardingKeywords::preselection(const std::vector<KeywordSuggestion> &offered) {
    QStringList terms;
    for (const KeywordSuggestion &suggestion : offered) {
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

void OnboardingKeywords::setSelected(const QString &term, bool selected) {
    QSet<QString> terms = m_flow.selectedTerms();
    if (selected)
        terms.insert(term);
    else
        terms.remove(term);
    m_flow.setSelectedTerms(terms);
}

void OnboardingKeywords::addCustomTerm() {
    const std::optional<QString> term = customTerm();
    DiscoveryService *discovery = m_flow.services().discovery;
    if (!term || !discovery)
        return;
    const std::optional<TrackedApp> app = m_flow.app();
    if (!app)
        return;
    // Saving the suggestion reloads the offered list (didSave) before it returns.
    if (!discovery->addTermSilently(*term, *app, m_marketCode))
        return;
    QSet<QString> terms = m_flow.selectedTerms();
    terms.insert(*term);
    m_flow.setSelectedTerms(terms);
    setQuery(QString());
}

void OnboardingKeywords::reload() {
    const OnboardingServices &services = m_flow.services();
    if (!services.context)
        return;
    const auto app = services.context->fetch<TrackedApp>(m_appID);
    std::vector<KeywordSuggestion> offered;
    QSet<QString> tracked;
    if (app.ok() && app.value()) {
        auto open = app.value()->openSuggestions(*services.context, m_marketCode);
        auto terms = app.value()->trackedTerms(*services.context, m_marketCode);
        if (!open.ok() || !terms.ok()) {
            // A failed read is no empty list: what is shown stays.
            if (services.runner)
                services.runner->report(!open.ok() ? open.error() : terms.error());
            return;
        }
        offered = std::move(open).value();
        tracked = std::move(terms).value();
    } else if (!app.ok()) {
        if (services.runner)
            services.runner->report(app.error());
        return;
    }
    const QStringList before = offeredTerms();
    m_offered = std::move(offered);
    m_tracked = std::move(tracked);
    if (offeredTerms() != before)
        reconcileSelection();
    emit changed();
}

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
