/*
 * Holds the main window's state and keeps it in step with the store. A StoreChangeBatch on the
 * main context re-reads the app list when apps change, and emits `changed` only for saves that
 * touch the apps or the selected keyword or suggestion. Selecting an app resets the keyword,
 * suggestion and detail state, picks the initial tab and starts a background facts and discovery
 * check. The sheet flags, the onboarding and analytics flags and the focus tokens are plain
 * fields; every setter that alters one emits `changed`. The selected records are never cached as
 * truth: each getter fetches from the store and falls back to the last read only when the fetch
 * fails.
 */
#include "Vemra/Views/Main/MainViewModel.h"

#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Tracking/TrackingScheduler.h"

#include <algorithm>

namespace Vemra {

namespace {

// The selection task: the facts check, then the discovery check in the app's
// active storefront. The app is read again after the first wait; when it has
// gone meanwhile the task ends there.
QCoro::Task<void> runSelectionChecks(ModelContext *context, MetricsService *metrics, DiscoveryService *discovery,
                                     PersistentID appID, QString storefrontCode) {
    // A missing metrics service skips only the facts step; the discovery step still runs.
    if (metrics)
        co_await metrics->refreshFactsIfNeeded(appID);
    if (!discovery)
        co_return;
    // The row is fetched again because the app may have been deleted during the wait. A failed
    // fetch and a missing row both end the task without a discovery call.
    auto stored = context->fetch<TrackedApp>(appID);
    if (!stored.ok() || !*stored)
        co_return;
    // Named, not temporaries of the co_await expression (GCC 12 may destroy those twice).
    TrackedApp app = **stored;
    // The storefront code was fixed when the task started, so a market change during the wait does
    // not reach this call.
    co_await discovery->discoverIfNeeded(std::move(app), std::move(storefrontCode));
}

} // namespace

// m_preferences reads from the same defaults object that the onboarding and analytics flags use.
MainViewModel::MainViewModel(const VemraEnvironment &environment, Platform::UserDefaults &defaults, QObject *parent)
    : QObject(parent), m_environment(environment), m_defaults(defaults), m_preferences(defaults) {
    // The batch is a child of this model, so Qt deletes it with the model and it stops delivering
    // changes.
    auto *saves = new StoreChangeBatch(m_environment.container->mainContext(),
                                       RecordType::TrackedApp | RecordType::Keyword | RecordType::KeywordSuggestion,
                                       this);
    connect(saves, &StoreChangeBatch::changed, this, [this](const StoreChanges &changes) {
        // What the window shows of keywords and suggestions is the selected
        // one (the detail, the toggle): other rows' saves change nothing here.
        const auto names = [&](RecordType type, const std::optional<PersistentID> &id) {
            // Matches when the batch touches the type, an id of it is selected, and the batch
            // either names no ids for that type or names the selected one. Example: a batch naming
            // Keyword ids {4, 7} matches a selected keyword 7 but not 9.
            return changes.touches(type) && id && (!changes.isNamed(type) || changes.ids(type).contains(*id));
        };
        // After a failed read every batch reads the apps again until one succeeds.
        const bool apps = m_appsStale || changes.touches(RecordType::TrackedApp);
        if (apps)
            reloadApps();
        // A batch that touches apps always emits, even when the reload has just failed and the old
        // list is kept.
        if (apps || names(RecordType::Keyword, m_selectedKeywordID) ||
            names(RecordType::KeywordSuggestion, m_selectedSuggestionID))
            emit changed();
    });
    // If this first read fails, m_appsStale is set, so the first change batch tries the read
    // again.
    reloadApps();
}

void MainViewModel::reloadApps() {
    auto apps = m_environment.container->mainContext().fetchAll<TrackedApp>();
    // On failure m_apps keeps its previous contents and the error goes to the runner's report,
    // which MainView shows in its error banner.
    if (!apps.ok()) {
        // The apps read last stay.
        m_appsStale = true;
        m_environment.runner->report(apps.error());
        return;
    }
    m_appsStale = false;
    m_apps = std::move(*apps);
    // Ties on addedAt fall back to persistentID, so the order is deterministic. Example: two apps
    // added at the same moment with ids 5 and 3 list 3 first.
    std::stable_sort(m_apps.begin(), m_apps.end(), [](const TrackedApp &a, const TrackedApp &b) {
        if (a.addedAt != b.addedAt)
            return a.addedAt < b.addedAt;
        return a.persistentID < b.persistentID;
    });
}

// --- selection ---------------------------------------------------------------

void MainViewModel::setSelectedAppID(std::optional<PersistentID> id) {
    // Choosing the same app again does nothing: no reset, no signals and no new check task.
    if (id == m_selectedAppID)
        return;
    m_selectedAppID = id;
    m_selectedKeywordID.reset();
    m_selectedSuggestionID.reset();
    m_isDetailClosedForSelection = false;
    // This runs after the id is stored, because applyInitialTab reads selectedApp().
    applyInitialTab();
    emit selectedAppChanged();
    emit changed();
    // The task starts only after both signals, so the view has already rebuilt for the new app.
    startSelectionTask();
}

void MainViewModel::setSelectedKeywordID(std::optional<PersistentID> id) {
    if (id == m_selectedKeywordID)
        return;
    m_selectedKeywordID = id;
    detailSelectionChanged();
}

void MainViewModel::setSelectedSuggestionID(std::optional<PersistentID> id) {
    if (id == m_selectedSuggestionID)
        return;
    m_selectedSuggestionID = id;
    detailSelectionChanged();
}

void MainViewModel::setTab(KeywordTab tab) {
    // Tabs are compared by their Value, so a tab equal to the current one neither emits nor
    // reopens the detail.
    if (KeywordTab::Value(tab) == KeywordTab::Value(m_tab))
        return;
    m_tab = tab;
    detailSelectionChanged();
}

void MainViewModel::detailSelectionChanged() {
    // A new selection, or another tab, shows the detail column again.
    m_isDetailClosedForSelection = false;
    emit changed();
}

std::optional<TrackedApp> MainViewModel::selectedApp() const {
    if (!m_selectedAppID)
        return std::nullopt;
    // Only ids present in m_apps are looked up. A stored app that has not been reloaded into the
    // list yet reads as none.
    for (const TrackedApp &app : m_apps)
        if (app.persistentID == *m_selectedAppID) {
            // The list may lag behind a save in progress: the store decides,
            // unless it cannot be read (then the app as last listed stays).
            auto stored = m_environment.container->mainContext().fetch<TrackedApp>(app.persistentID);
            if (!stored.ok())
                return app;
            // A successful fetch of a deleted row yields none here, even though the list still has
            // the app.
            return *stored;
        }
    return std::nullopt;
}

std::optional<Keyword> MainViewModel::selectedKeyword() const {
    // Without a selected app that is still listed, no keyword is returned, whatever id is held.
    if (!m_selectedKeywordID || !selectedApp())
        return std::nullopt;
    auto keyword = m_environment.container->mainContext().fetch<Keyword>(*m_selectedKeywordID);
    // The fallback applies only when the cached keyword has the selected id. Otherwise a failed
    // read reads as none.
    if (!keyword.ok())   // the keyword as last read stays
        return m_lastKeyword && m_lastKeyword->persistentID == *m_selectedKeywordID ? m_lastKeyword : std::nullopt;
    // A keyword belonging to another app reads as none and does not replace the cache.
    if (!*keyword || (*keyword)->appID != *m_selectedAppID)
        return std::nullopt;
    // The cache is mutable so this const getter can record the last good read.
    m_lastKeyword = *keyword;
    return *keyword;
}

std::optional<KeywordSuggestion> MainViewModel::selectedSuggestion() const {
    if (!m_selectedSuggestionID || !selectedApp())
        return std::nullopt;
    auto suggestion = m_environment.container->mainContext().fetch<KeywordSuggestion>(*m_selectedSuggestionID);
    if (!suggestion.ok())   // the suggestion as last read stays
        return m_lastSuggestion && m_lastSuggestion->persistentID == *m_selectedSuggestionID ? m_lastSuggestion
                                                                                            : std::nullopt;
    if (!*suggestion || (*suggestion)->appID != *m_selectedAppID)
        return std::nullopt;
    m_lastSuggestion = *suggestion;
    return *suggestion;
}

bool MainViewModel::canToggleDetail() const {
    // Only the tracking and research tabs have a detail for their own selection. The competitors
    // and insights tabs never offer the toggle.
    switch (KeywordTab::Value(m_tab)) {
    case KeywordTab::tracking: return selectedKeyword().has_value();
    case KeywordTab::research: return selectedSuggestion().has_value();
    case KeywordTab::competitors:
    case KeywordTab::insights: return false;
    }
    // Reached only for a Value outside the listed cases.
    return false;
}

void MainViewModel::toggleDetail() {
    // This flips the flag without checking canToggleDetail(). showsDetail() still requires both
    // conditions.
    m_isDetailClosedForSelection = !m_isDetailClosedForSelection;
    emit changed();
}

void MainViewModel::closeDetail() {
    if (m_isDetailClosedForSelection)
        return;
    m_isDetailClosedForSelection = true;
    emit changed();
}

void MainViewModel::openDetail() {
    if (!m_isDetailClosedForSelection)
        return;
    m_isDetailClosedForSelection = false;
    emit changed();
}

AppStoreClient::Storefront MainViewModel::activeStorefront(const TrackedApp &app) const {
    // A fresh PerAppPreferences is built on each call. The filter is keyed by the app's adamID.
    PerAppPreferences preferences(m_defaults);
    const KeywordFilter filter = storedKeywordFilter(preferences, app.adamID);
    // A saved market code that the storefront table does not know falls through to the primary
    // storefront.
    if (filter.marketCode)
        if (auto storefront = AppStoreClient::Storefronts::storefront(*filter.marketCode))
            return *storefront;
    return app.primaryStorefront();
}

void MainViewModel::applyInitialTab() {
    const auto app = selectedApp();
    if (!app)
        return;
    // A failed keyword read counts as zero keywords.
    const qint64 count = app->keywords(m_environment.container->mainContext()).valueOr({}).size();
    const KeywordTab tab = initialKeywordTab(m_preferences, app->adamID, count);
    // The detail flag is reset only when the tab actually changes. No signal is sent here; every
    // caller emits its own.
    if (KeywordTab::Value(tab) != KeywordTab::Value(m_tab)) {
        m_tab = tab;
        m_isDetailClosedForSelection = false;
    }
}

void MainViewModel::startSelectionTask() {
    const auto app = selectedApp();
    if (!app)
        return;
    // The counter rises only when a task actually starts, that is, when the selected app is
    // listed.
    ++m_selectionChecks;
    // Not awaited and not cancelled: a check for an earlier selection still makes its calls.
    runSelectionChecks(&m_environment.container->mainContext(), m_environment.metrics, m_environment.discovery,
                       app->persistentID, activeStorefront(*app).code());
}

// --- sheets --------------------------------------------------------------------

void MainViewModel::setAddingApp(bool on) {
    if (on == m_isAddingApp)
        return;
    m_isAddingApp = on;
    emit changed();
}

void MainViewModel::setAddingKeywords(bool on) {
    // Turning a sheet off is always allowed; only opening one needs a selected app.
    if (on && !selectedApp())
        return;
    if (on == m_isAddingKeywords)
        return;
    m_isAddingKeywords = on;
    emit changed();
}

void MainViewModel::setShowingDiscovery(bool on) {
    if (on && !selectedApp())
        return;
    if (on == m_isShowingDiscovery)
        return;
    m_isShowingDiscovery = on;
    emit changed();
}

void MainViewModel::setEditingMarkets(bool on) {
    if (on && !selectedApp())
        return;
    if (on == m_isEditingMarkets)
        return;
    m_isEditingMarkets = on;
    emit changed();
}

void MainViewModel::editMarkets(PersistentID appID) {
    // Selecting first lets setEditingMarkets see the new app. If the id is not listed, the editor
    // stays closed.
    setSelectedAppID(appID);
    setEditingMarkets(true);
}

void MainViewModel::appAdded(PersistentID appID, bool created) {
    // The sheet stored the app: the list must know it before it is selected.
    reloadApps();
    setSelectedAppID(appID);
    // This is read by appSheetDismissed to open the discovery sheet once the add-app sheet is
    // gone.
    m_opensDiscoveryAfterAdd = created;
    if (created && m_environment.discovery) {
        const auto app = selectedApp();
        if (app) {
            const auto known = AppStoreClient::Storefronts::storefront(app->storefrontCode);
            // A storefront code the table knows is normalised through it; any other code is only
            // lowercased.
            const QString code = known ? known->code() : app->storefrontCode.toLower();
            // Not awaited: the discovery runs in the service's queue.
            DiscoveryRequest request{app->persistentID, code, true, std::nullopt};
            m_environment.discovery->queue().enqueue(std::move(request));
        }
    }
    // This emits even when setSelectedAppID returned early because the app was already selected.
    emit changed();
}

void MainViewModel::appSheetDismissed() {
    setAddingApp(false);
    if (!m_opensDiscoveryAfterAdd)
        return;
    m_opensDiscoveryAfterAdd = false;
    // setShowingDiscovery may refuse when no app is selected. The extra emit still tells the view
    // that the pending flag has been cleared.
    setShowingDiscovery(true);
    emit changed();
}

void MainViewModel::tracked() { setTab(KeywordTab::tracking); }

// --- detail column actions ------------------------------------------------------

void MainViewModel::trackSuggestion(PersistentID suggestionID) {
    const auto app = selectedApp();
    if (!app)
        return;
    auto suggestion = m_environment.container->mainContext().fetch<KeywordSuggestion>(suggestionID);
    // The suggestion is tracked only when the fetch succeeds and the row exists. The selection is
    // cleared in every case where an app is selected.
    if (suggestion.ok() && *suggestion && m_environment.discovery)
        m_environment.discovery->track({**suggestion}, *app, KeywordsAddedSource::discovery);
    setSelectedSuggestionID(std::nullopt);
}

void MainViewModel::analyzeSuggestion(PersistentID suggestionID) {
    const auto app = selectedApp();
    if (!app || !m_environment.metrics)
        return;
    m_environment.metrics->measure({suggestionID}, app->persistentID);
}

// --- onboarding and the analytics question ---------------------------------------

bool MainViewModel::shouldShowOnboarding() {
    // A stored completion flag always wins. With no apps at all, onboarding is shown.
    if (m_defaults.value(ViewSettingsKeys::onboardingCompleted).toBool())
        return false;
    if (m_apps.empty())
        return true;
    // Apps exist although onboarding never finished (added by an assistant, say).
    m_defaults.setValue(ViewSettingsKeys::onboardingCompleted, true);
    return false;
}

void MainViewModel::setShowsOnboarding(bool on) {
    if (on == m_showsOnboarding)
        return;
    m_showsOnboarding = on;
    // Closing onboarding brings up the analytics question unless promptShown is already set.
    if (!on)
        m_showsAnalyticsPrompt = !m_defaults.value(AnalyticsSettingsKeys::promptShown).toBool();
    emit changed();
}

void MainViewModel::onboardingFinished(std::optional<PersistentID> appID) {
    if (!appID)
        return;
    reloadApps();
    // Selecting the same id would return early, so the tab is reapplied here against the
    // just-reloaded store.
    if (appID == m_selectedAppID) {
        applyInitialTab();
        emit changed();
    } else {
        setSelectedAppID(appID);
    }
}

void MainViewModel::shareAnalytics() {
    m_showsAnalyticsPrompt = false;
    emit changed();
    if (m_environment.analytics)
        m_environment.analytics->setEnabled(true);
}

void MainViewModel::declineAnalytics() {
    m_showsAnalyticsPrompt = false;
    emit changed();
    if (m_environment.analytics)
        m_environment.analytics->setEnabled(false);
}

QString MainViewModel::databaseWarning() {
    return tr("Vemra could not open its database. Nothing you change now will be saved. Quit and relaunch; if it "
              "persists, export your data from Settings and contact support.");
}

QString MainViewModel::warning() const {
    // A null storeState counts as a store that is not temporary, so the warning is empty.
    return m_environment.storeState && m_environment.storeState->isTemporary() ? databaseWarning() : QString();
}

// --- shortcuts ---------------------------------------------------------------------

void MainViewModel::raiseAddFocusToken() {
    // The tokens only grow; a new value, not its size, is what asks the view to move focus again.
    ++m_addFocusToken;
    emit changed();
}

void MainViewModel::raiseSearchFocusToken() {
    ++m_searchFocusToken;
    emit changed();
}

void MainViewModel::appear() {
    if (m_environment.scheduler)
        m_environment.scheduler->start();
    // m_apps is sorted oldest first, so the front is the earliest added app.
    if (!m_selectedAppID && !m_apps.empty()) {
        setSelectedAppID(m_apps.front().persistentID);
    }
    // This runs again so that an app already selected before appear() also gets its initial tab.
    applyInitialTab();
    m_showsOnboarding = shouldShowOnboarding();
    // The question waits while onboarding shows; setShowsOnboarding(false) raises it later if it
    // is still due.
    m_showsAnalyticsPrompt = m_defaults.value(AnalyticsSettingsKeys::promptShown).toBool() ? false : !m_showsOnboarding;
    emit changed();
}

void MainViewModel::refreshAll() {
    // While a refresh is running the button does nothing, so two full runs never overlap from
    // here.
    if (m_environment.runner->isRefreshing())
        return;
    // Not awaited: the runner's progress drives the button.
    m_environment.runner->refresh(m_environment.runner->allKeywordIDs(), true);
}

} // namespace Vemra
