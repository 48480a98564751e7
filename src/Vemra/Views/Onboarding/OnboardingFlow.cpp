/*
 * Runs the first-run sheet's state behind the views. pick stores or reuses the chosen app. advance
 * walks the steps, calling confirmMarket on leaving the market step and commitKeywords on leaving
 * the keywords step. Store writes go through save, which reports a failure and sets the error
 * line. finish closes the flow once. The market starts as the current storefront, and every
 * property setter emits its signal only on a real change.
 */
#include "Vemra/Views/Onboarding/OnboardingFlow.h"

#include "Vemra/Views/Environment/ViewSettingsKeys.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContext.h"
#include "Vemra/Tracking/TrackingRunner.h"

namespace Vemra {

using AppStoreClient::AppSummary;
using AppStoreClient::Storefront;

OnboardingFlow::OnboardingFlow(OnboardingServices services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_market(AppStoreClient::Storefronts::current()) {}

QString OnboardingFlow::lookupFailedMessage() { return tr("The app could not be looked up."); }

QString OnboardingFlow::saveFailedMessage() { return tr("Vemra could not save this. Your changes are not stored."); }

// Returns nothing when no app was chosen or there is no store context. A failed fetch is reported
// through the runner, if any, and also gives nothing. A record that is gone comes back empty from
// the fetch.
std::optional<TrackedApp> OnboardingFlow::app() const {
    if (!m_appID || !m_services.context)
        return std::nullopt;
    auto stored = m_services.context->fetch<TrackedApp>(*m_appID);
    if (!stored.ok()) {
        if (m_services.runner)
            m_services.runner->report(stored.error());
        return std::nullopt;
    }
    return std::move(stored).value();
}

void OnboardingFlow::setMarket(const Storefront &market) {
    if (market == m_market)
        return;
    m_market = market;
    emit marketChanged();
}

void OnboardingFlow::setSelectedTerms(const QSet<QString> &terms) {
    if (terms == m_selectedTerms)
        return;
    m_selectedTerms = terms;
    emit selectedTermsChanged();
}

// Ignored once finished, off the app step, or without a store. The error line is cleared first, so
// a retry does not keep showing an earlier failure.
void OnboardingFlow::pick(const AppSummary &summary) {
    if (m_finished || m_step != OnboardingStep::app || !m_services.context)
        return;
    setErrorMessage(std::nullopt);
    ModelContext &context = *m_services.context;
    const auto existing = context.trackedApp(summary.id);
    // A failed lookup shows the lookup line and stays on the app step without writing anything.
    if (!existing.ok()) {
        setErrorMessage(lookupFailedMessage());
        return;
    }
    // An app that is already tracked is reused as stored. No insert is made and no "app_added" is
    // sent, and its primary storefront replaces the flow's market before the step changes.
    if (const auto &stored = existing.value()) {
        m_appID = stored->persistentID;
        emit appChanged();
        setMarket(stored->primaryStorefront());
        setStep(OnboardingStep::market);
        return;
    }

    // The lower-cased code is both the storefront code and the only market. For example, a
    // storefront code "US" is stored as "us", and the same string goes into the event.
    const QString code = m_market.code().toLower();
    TrackedApp app(summary.id, summary.name, summary.developer, summary.iconURL, summary.bundleID, summary.subtitle,
                   summary.genres, m_services.timeSource()->now(), code);
    app.setMarkets({code});
    // A failed insert or save keeps nothing of the app, so picking again
    // inserts it anew (and sends its event then).
    auto writer = context.writer();
    const bool inserted = writer.insert(app);
    if (!save(writer) || !inserted)   // a failed insert makes the save fail and report
        return;
    if (m_services.analytics)
        m_services.analytics->track(AnalyticsEventName::appAdded,
                                    {{QStringLiteral("market"), code}, {QStringLiteral("source"), QStringLiteral("onboarding")}});
    // The id is kept only after a successful save, so a failed attempt leaves m_appID as it was.
    m_appID = app.persistentID;
    emit appChanged();
    setStep(OnboardingStep::market);
}

// The app step has no primary action; only pick leaves it. The market and keywords steps need a
// chosen app, and the permissions step can always finish.
bool OnboardingFlow::canAdvance() const {
    switch (m_step) {
    case OnboardingStep::app: return false;
    case OnboardingStep::market:
    case OnboardingStep::keywords: return m_appID.has_value();
    case OnboardingStep::permissions: return true;
    }
    return false;
}

void OnboardingFlow::advance() {
    if (m_finished || !canAdvance())
        return;
    // The app case cannot be reached here because canAdvance is false there; it is listed so the
    // switch covers every step.
    switch (m_step) {
    case OnboardingStep::app:
        return;
    case OnboardingStep::market:
        // The step moves to keywords even when the market could not be saved. A failed save leaves
        // the error line set.
        confirmMarket();
        setStep(OnboardingStep::keywords);
        return;
    case OnboardingStep::keywords:
        commitKeywords();
        setStep(OnboardingStep::permissions);
        return;
    case OnboardingStep::permissions:
        finish(true);
        return;
    }
}

// Overwrites the stored app's storefront code and markets with the chosen market alone, then
// queues discovery for that app and code only after the update is saved. A gone app or a missing
// discovery service writes or queues nothing further.
void OnboardingFlow::confirmMarket() {
    std::optional<TrackedApp> app = this->app();
    if (!app)
        return;
    const QString code = m_market.code().toLower();
    app->storefrontCode = code;
    app->setMarkets({code});
    auto writer = m_services.context->writer();
    const bool updated = writer.update(*app);
    if (!save(writer) || !updated)
        return;
    if (!m_services.discovery)
        return;
    // Runs on after the sheet has moved on or closed; the keywords step shows
    // what it stores as it arrives.
    m_services.discovery->queue().enqueue(DiscoveryRequest{app->persistentID, code, true, std::nullopt});
}

// Sends only suggestions that are still open in the market and ticked. Ticked terms that are no
// longer open are left out, and an empty choice sends nothing. A present app implies a store
// context, so the dereference below has one.
void OnboardingFlow::commitKeywords() {
    const std::optional<TrackedApp> app = this->app();
    if (!app || !m_services.discovery)
        return;
    const auto open = app->openSuggestions(*m_services.context, m_market.code().toLower());
    if (!open.ok()) {
        report(open.error());
        return;
    }
    std::vector<KeywordSuggestion> chosen;
    for (const KeywordSuggestion &suggestion : open.value())
        if (m_selectedTerms.contains(suggestion.term))
            chosen.push_back(suggestion);
    if (chosen.empty())
        return;
    // The service sends "keywords_added" and starts the first check of the new
    // keywords only, not a full refresh; it runs on after the sheet has closed.
    m_services.discovery->track(chosen, *app, KeywordsAddedSource::onboarding);
}

// The completed flag is written for both Skip and Done. m_finished is set first, so a second call,
// even from a handler of finished, does nothing. The event reports the step at the moment of
// finishing, for example the permissions step for Done.
void OnboardingFlow::finish(bool complete) {
    if (m_finished)
        return;
    m_finished = true;
    m_services.userDefaults().setValue(ViewSettingsKeys::onboardingCompleted, true);
    if (m_services.analytics)
        m_services.analytics->track(AnalyticsEventName::onboardingFinished,
                                    {{QStringLiteral("completed"), complete},
                                     {QStringLiteral("step"), OnboardingSteps::analyticsName(m_step)},
                                     {QStringLiteral("has_app"), m_appID.has_value()}});
    // The app is read again here, so a listener gets none when it was never chosen or has since
    // been removed.
    emit finished(app());
}

// Used by every write. A failure reports the store error and shows the save line, and the caller
// returns without changing the step or the id.
bool OnboardingFlow::save(StoreWriter &writer) {
    if (writer.save())
        return true;
    report(writer.error());
    setErrorMessage(saveFailedMessage());
    return false;
}

void OnboardingFlow::report(const StoreError &error) {
    if (m_services.runner)
        m_services.runner->report(error);
}

void OnboardingFlow::setStep(OnboardingStep step) {
    if (step == m_step)
        return;
    m_step = step;
    emit stepChanged();
}

void OnboardingFlow::setErrorMessage(std::optional<QString> message) {
    if (message == m_errorMessage)
        return;
    m_errorMessage = std::move(message);
    emit errorMessageChanged();
}

} // namespace Vemra
