#pragma once
// The state and the rules of the main window. MainView and its frame (banners,
// split view, toolbar, sheets, detail column) only show what this holds and
// forward what the user does to it.
//
// It owns every piece of window state: the selected app, keyword and
// suggestion, the keyword column's tab, the four sheet flags, whether the
// detail column was closed for the current selection, onboarding and the
// analytics question, and the two focus tokens (Ctrl+N, Ctrl+F). Records are
// never kept: the selection is a set of ids, and selectedApp(),
// selectedKeyword() and selectedSuggestion() read the store again on every
// call, so an app removed from the sidebar or deleted with all data simply
// reads as none. A read that fails answers what was read last, never none.
//
// The apps list follows the store (re-read after every save that touches
// apps, and after any save while the last read failed), sorted by addedAt,
// oldest first. Every change emits `changed`; the
// view re-renders from the getters.
//
// Services may be missing in tests (discovery, metrics, analytics, scheduler):
// the calls that need one are then skipped.
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Keywords/KeywordTab.h"

#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/TrackedApp.h"

#include "AppStoreClient/Storefront.h"
#include "Platform/UserDefaults.h"

#include <QObject>

#include <optional>
#include <vector>

namespace Vemra {

class MainViewModel : public QObject {
    Q_OBJECT
public:
    // `defaults`: the user defaults of onboarding, the question and the per-app
    // preferences (the standard ones in the application).
    MainViewModel(const VemraEnvironment &environment, Platform::UserDefaults &defaults, QObject *parent = nullptr);

    const VemraEnvironment &environment() const { return m_environment; }
    Platform::UserDefaults &defaults() const { return m_defaults; }

    // The apps, oldest added first (as last read from the store).
    const std::vector<TrackedApp> &apps() const { return m_apps; }

    // --- selection ----------------------------------------------------------
    std::optional<PersistentID> selectedAppID() const { return m_selectedAppID; }
    // Clears the keyword and suggestion selection, applies the new app's initial
    // tab and starts the facts and discovery checks for it.
    void setSelectedAppID(std::optional<PersistentID> id);
    std::optional<PersistentID> selectedKeywordID() const { return m_selectedKeywordID; }
    void setSelectedKeywordID(std::optional<PersistentID> id);
    std::optional<PersistentID> selectedSuggestionID() const { return m_selectedSuggestionID; }
    void setSelectedSuggestionID(std::optional<PersistentID> id);
    KeywordTab tab() const { return m_tab; }
    void setTab(KeywordTab tab);

    // Read afresh on every call; none when the id names no stored row (or the
    // row belongs to another app).
    std::optional<TrackedApp> selectedApp() const;
    std::optional<Keyword> selectedKeyword() const;
    std::optional<KeywordSuggestion> selectedSuggestion() const;

    bool canToggleDetail() const;
    bool showsDetail() const { return canToggleDetail() && !m_isDetailClosedForSelection; }
    bool isDetailClosedForSelection() const { return m_isDetailClosedForSelection; }
    void toggleDetail();
    void closeDetail();
    void openDetail();

    // The storefront of the market saved in the app's keyword filter when the
    // table knows it, else the app's primary storefront.
    AppStoreClient::Storefront activeStorefront(const TrackedApp &app) const;

    // --- sheets -------------------------------------------------------------
    bool isAddingApp() const { return m_isAddingApp; }
    bool isAddingKeywords() const { return m_isAddingKeywords; }
    bool isShowingDiscovery() const { return m_isShowingDiscovery; }
    bool isEditingMarkets() const { return m_isEditingMarkets; }
    void setAddingApp(bool on);
    // The three app sheets only open while an app is selected: without one the
    // request is ignored (an empty modal sheet would trap the user).
    void setAddingKeywords(bool on);
    void setShowingDiscovery(bool on);
    void setEditingMarkets(bool on);
    // The sidebar's "Markets…": selects the app, then opens the editor.
    void editMarkets(PersistentID appID);

    // The add-app sheet's callback: selects the app; a newly created one gets a
    // forced discovery in its storefront and the discovery sheet once the
    // add-app sheet has gone.
    void appAdded(PersistentID appID, bool created);
    // The add-app sheet went away.
    void appSheetDismissed();
    // The discovery sheet tracked terms.
    void tracked();

    // --- detail column actions ---------------------------------------------
    void trackSuggestion(PersistentID suggestionID);
    void analyzeSuggestion(PersistentID suggestionID);

    // --- onboarding and the analytics question -----------------------------
    // Also stores "onboardingCompleted" = true when apps exist without it.
    bool shouldShowOnboarding();
    bool showsOnboarding() const { return m_showsOnboarding; }
    // The onboarding sheet opened or closed; closing brings the question when it is due.
    void setShowsOnboarding(bool on);
    void onboardingFinished(std::optional<PersistentID> appID);
    bool showsAnalyticsPrompt() const { return m_showsAnalyticsPrompt; }
    void shareAnalytics();
    void declineAnalytics();
    // The database warning while the store is temporary, else empty.
    QString warning() const;
    static QString databaseWarning();

    // --- shortcuts ----------------------------------------------------------
    int addFocusToken() const { return m_addFocusToken; }
    int searchFocusToken() const { return m_searchFocusToken; }
    void raiseAddFocusToken();
    void raiseSearchFocusToken();

    // The appearance steps: selects the earliest app when none is, applies the
    // initial tab, decides onboarding and the question.
    void appear();
    // The toolbar's refresh: every keyword, a full run.
    void refreshAll();

    // Number of selection tasks started (facts check, then discovery check).
    int selectionChecksStarted() const { return m_selectionChecks; }

signals:
    void changed();
    // The app of the selection changed (a new keyword column is due).
    void selectedAppChanged();

private:
    void reloadApps();
    void applyInitialTab();
    void detailSelectionChanged();
    void startSelectionTask();

    VemraEnvironment m_environment;
    Platform::UserDefaults &m_defaults;
    PerAppPreferences m_preferences;
    std::vector<TrackedApp> m_apps;
    bool m_appsStale = false;   // the last read of the apps failed
    // The selected keyword and suggestion as last read, for a read that fails.
    mutable std::optional<Keyword> m_lastKeyword;
    mutable std::optional<KeywordSuggestion> m_lastSuggestion;

    std::optional<PersistentID> m_selectedAppID;
    std::optional<PersistentID> m_selectedKeywordID;
    std::optional<PersistentID> m_selectedSuggestionID;
    KeywordTab m_tab = KeywordTab::tracking;
    bool m_isAddingApp = false;
    bool m_isAddingKeywords = false;
    bool m_isShowingDiscovery = false;
    bool m_isEditingMarkets = false;
    bool m_opensDiscoveryAfterAdd = false;
    bool m_showsAnalyticsPrompt = false;
    bool m_showsOnboarding = false;
    int m_addFocusToken = 0;
    int m_searchFocusToken = 0;
    bool m_isDetailClosedForSelection = false;
    int m_selectionChecks = 0;
};

} // namespace Vemra
