#pragma once
// The middle column of the main window for the selected app: a header with
// the app's name, its markets and the "View" picker of the four tabs, and
// below it the chosen tab (tracking, research, competitors, insights). The
// main window makes a new column whenever another app is selected, with the
// app's stored filter and its initial tab; those initial values are neither
// stored again nor reported.
//
// The column owns the app's one KeywordFilter that all tabs share: the
// tracking and research tabs edit the whole filter, the competitors and
// insights tabs only its market (setMarketCode), so a market chosen in one
// tab is the market of all four. Every change of the filter is stored under
// "keywordFilter.<adamID>"; every change of the tab is stored under
// "keywordTab.<adamID>" and then reported as "tab_selected". Switching tabs
// builds the newly shown tab anew.
//
// The insights tab (InsightsTabView) is built by the column itself: it binds
// the filter's market both ways and its "show" goes to show(term, market);
// its term check adds the term through the discovery service when the
// environment has one. The research and competitors tabs are views of other
// areas: each is built by the column's factory for it (ViewFactories, given
// when the column is built), which gets the column (for the filter, the
// selections, the focus token and the two cross-tab actions); without that
// factory, the tab's place stays empty.
//
//   views.competitorsTab = [](KeywordColumnView &column) {
//       auto *tab = new CompetitorsTabView(..., column.filter().marketCode);
//       QObject::connect(&column, &KeywordColumnView::filterChanged, tab, ...);   // the market binding
//       ... tab asks column.setMarketCode(code) and column.show(term, code)
//       return tab;
//   };
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Components/ViewFactories.h"
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordTab.h"
#include "Vemra/Views/Keywords/OpenSuggestionCount.h"

#include "Vemra/Store/StoreChanges.h"
#include "Vemra/Store/TrackedApp.h"

#include "Platform/Clock.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace Vemra {

class TextLabel;
class TrackingTabView;

class KeywordColumnView : public QWidget {
    Q_OBJECT
public:
    // `views`: the research and competitors tabs (the rest is passed on to them).
    KeywordColumnView(const VemraEnvironment &environment, const ViewFactories &views, PersistentID appID,
                      KeywordTab tab, KeywordFilter filter,
                      PersistentID selectedKeywordID = 0, PersistentID selectedSuggestionID = 0,
                      int addFocusToken = 0, int searchFocusToken = 0,
                      PerAppPreferences preferences = PerAppPreferences(),
                      std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    const VemraEnvironment &environment() const { return m_environment; }
    const ViewFactories &views() const { return m_views; }
    PersistentID appID() const { return m_appID; }
    std::optional<TrackedApp> app() const { return m_app; }

    // The tab: a change is stored, reported and shown.
    KeywordTab tab() const { return m_tab; }
    void setTab(KeywordTab tab);
    // The four segments of the picker; research carries the number of waiting suggestions.
    QList<SegmentedControl::Segment> tabSegments() const;

    // The shared filter: a change is stored and passed to the tabs (filterChanged).
    const KeywordFilter &filter() const { return m_filter; }
    void setFilter(const KeywordFilter &filter);
    // The binding of the competitors and insights tabs: the filter's market alone.
    void setMarketCode(const std::optional<QString> &code);

    PersistentID selectedKeywordID() const { return m_selectedKeyword; }
    void setSelectedKeywordID(PersistentID id);
    PersistentID selectedSuggestionID() const { return m_selectedSuggestion; }
    void setSelectedSuggestionID(PersistentID id);

    int searchFocusToken() const { return m_searchFocusToken; }
    void setAddFocusToken(int token);
    void setSearchFocusToken(int token);

    // Shows a term: clears the text and the market, then selects the first
    // tracked keyword of that term (and storefront, when given) in the tracking
    // tab, else the first such suggestion in the research tab.
    void show(const QString &term, const std::optional<QString> &market = std::nullopt);
    // The research tab's openDetail: selects the suggestion, then asks for the detail column.
    void openSuggestionDetail(PersistentID id);

    QWidget *tabContent() const { return m_content; }
    TrackingTabView *trackingTab() const;
    SegmentedControl *tabPicker() const { return m_picker; }

signals:
    void tabChanged(Vemra::KeywordTab tab);
    void filterChanged(const Vemra::KeywordFilter &filter);
    void selectedKeywordChanged(Vemra::PersistentID id);
    void selectedSuggestionChanged(Vemra::PersistentID id);
    void searchFocusTokenChanged(int token);
    // Requests for the main window.
    void addByHand();
    void discoverKeywords();
    void openDetail();

private:
    // The app, its markets and the number of waiting suggestions; `changes`
    // names what the store saved (empty at first: everything is read).
    void reloadApp(const StoreChanges &changes);
    void showTab();
    QWidget *makeTrackingTab();
    QWidget *makeInsightsTab();

    VemraEnvironment m_environment;
    ViewFactories m_views;
    PersistentID m_appID;
    std::optional<TrackedApp> m_app;
    OpenSuggestionCount m_openSuggestions;
    int m_waiting = 0;
    KeywordTab m_tab;
    KeywordFilter m_filter;
    PersistentID m_selectedKeyword;
    PersistentID m_selectedSuggestion;
    int m_addFocusToken;
    int m_searchFocusToken;
    PerAppPreferences m_preferences;
    std::shared_ptr<Platform::Clock> m_clock;

    TextLabel *m_name;
    QHBoxLayout *m_markets;
    SegmentedControl *m_picker;
    QVBoxLayout *m_body;
    QPointer<QWidget> m_content;
};

} // namespace Vemra
