/*
 * Builds and drives the keyword column: the constructor lays out the header and body, reads the
 * app once, then builds the current tab. A StoreChangeBatch on the main context calls reloadApp
 * after each batch of saves to apps, keywords or suggestions, which refreshes the name, the market
 * labels and the research badge count. Most setters return early on an unchanged value, otherwise
 * store or forward the new one and emit the matching signal. The tabs' own signals come back
 * through these same setters, so the equality checks end the round trip. showTab throws the shown
 * tab away and builds the chosen one afresh from the column's current state.
 */
#include "Vemra/Views/Keywords/KeywordColumnView.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Insights/InsightsTabModel.h"
#include "Vemra/Views/Insights/InsightsTabView.h"
#include "Vemra/Views/Insights/MetadataAuditCard.h"   // complete types for the tab's accessors
#include "Vemra/Views/Insights/MetadataPlanCard.h"
#include "Vemra/Views/Keywords/KeywordSort.h"
#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Keywords/TrackingTabView.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Analytics/AnalyticsService.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "AppStoreClient/Storefront.h"

#include <QHBoxLayout>
#include <QVBoxLayout>


namespace Vemra {

namespace {

// A value outside the four cases gets an empty title.
QString pickerTitle(KeywordTab tab) {
    switch (KeywordTab::Value(tab)) {
    case KeywordTab::tracking: return KeywordColumnView::tr("Tracking");
    case KeywordTab::research: return KeywordColumnView::tr("Research");
    case KeywordTab::competitors: return KeywordColumnView::tr("Competitors");
    case KeywordTab::insights: return KeywordColumnView::tr("Insights");
    }
    return {};
}

} // namespace

KeywordColumnView::KeywordColumnView(const VemraEnvironment &environment, const ViewFactories &views,
                                     PersistentID appID, KeywordTab tab, KeywordFilter filter,
                                     PersistentID selectedKeywordID, PersistentID selectedSuggestionID,
                                     int addFocusToken, int searchFocusToken, PerAppPreferences preferences,
                                     std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_environment(environment), m_views(views), m_appID(appID), m_tab(tab),
      m_filter(std::move(filter)),
      m_selectedKeyword(selectedKeywordID), m_selectedSuggestion(selectedSuggestionID),
      m_addFocusToken(addFocusToken), m_searchFocusToken(searchFocusToken), m_preferences(preferences),
      m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("keywordColumn"));
    fillWithBase(this);

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);

    auto *header = new QVBoxLayout;
    header->setContentsMargins(16, 12, 16, 8);
    header->setSpacing(8);
    auto *identity = new QVBoxLayout;
    identity->setSpacing(4);
    m_name = new TextLabel(QString(), TypeScale::headline(), PaletteRole::Ink);
    m_name->setObjectName(QStringLiteral("appName"));
    identity->addWidget(m_name);
    m_markets = new QHBoxLayout;
    m_markets->setSpacing(8);
    identity->addLayout(m_markets);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(8);
    titleRow->addLayout(identity);
    titleRow->addSpacing(8);
    titleRow->addStretch(1);
    header->addLayout(titleRow);

    auto *pickerRow = new QHBoxLayout;
    pickerRow->setSpacing(0);
    // The picker starts without segments. reloadApp sets them after the first successful read of
    // the app, and again whenever they are still empty.
    m_picker = new SegmentedControl(tr("View"), int(KeywordTab::Value(m_tab)), {});
    m_picker->setObjectName(QStringLiteral("tabPicker"));
    // Each picked segment goes through setTab, so the choice is stored, reported and shown like
    // any other tab change.
    connect(m_picker, &SegmentedControl::selectionWritten, this,
            [this](const QVariant &value) { setTab(KeywordTab(KeywordTab::Value(value.toInt()))); });
    pickerRow->addWidget(m_picker);
    pickerRow->addStretch(1);
    header->addLayout(pickerRow);
    stack->addLayout(header);

    m_body = new QVBoxLayout;
    m_body->setContentsMargins(0, 0, 0, 0);
    stack->addLayout(m_body, 1);

    // The app gives the name and markets, and keywords and suggestions give the waiting count for
    // the research badge. Each batch reaches reloadApp with what was touched.
    auto *saves = new StoreChangeBatch(m_environment.container->mainContext(),
                                       RecordType::TrackedApp | RecordType::Keyword | RecordType::KeywordSuggestion,
                                       this);
    connect(saves, &StoreChangeBatch::changed, this, &KeywordColumnView::reloadApp);
    // The app is read before the first tab is built, so makeTrackingTab can find the app's adamID
    // for the stored sort order.
    reloadApp({});
    showTab();
}

void KeywordColumnView::reloadApp(const StoreChanges &changes) {
    ModelContext &context = m_environment.container->mainContext();
    // A failed read is reported and leaves the header, the count and the picker as they were.
    auto app = context.fetch<TrackedApp>(m_appID);
    if (!app.ok()) {
        m_environment.runner->report(app.error());
        return;
    }
    // The old codes are taken before m_app is replaced, so the labels can be kept when a save left
    // the markets unchanged.
    const QStringList markets = m_app ? m_app->marketCodes() : QStringList();
    // True at construction, and also while earlier reads found no app. It forces a label rebuild
    // and a full count.
    const bool first = !m_app;
    // Empty when the app is no longer stored. The name then clears, the labels go and the count
    // drops to 0.
    m_app = *app;
    m_name->setText(m_app ? m_app->name : QString());
    // The market labels are made again only when the markets changed.
    if (first || !m_app || m_app->marketCodes() != markets) {
        clearLayout(m_markets);
        if (m_app)
            for (const AppStoreClient::Storefront &market : m_app->markets()) {
                auto *label =
                    new StorefrontLabel(market.flag(), market.code(), AppStoreClient::countryName(market.code()));
                m_markets->addWidget(label);
            }
        // The trailing stretch keeps the labels packed to the left.
        m_markets->addStretch(1);
    }
    const int waiting = m_waiting;
    // The count is read in full the first time, then updated from the saved changes alone. If
    // either step fails, valueOr keeps the last count, so a badge of 3 stays 3.
    if (m_app)
        m_waiting = (first ? m_openSuggestions.reload(context, *m_app)
                           : m_openSuggestions.apply(context, *m_app, changes))
                        .valueOr(m_waiting);
    else
        m_waiting = 0;
    // The segments are rebuilt only at first, while none were ever set, or when the badge number
    // changed.
    if (first || m_waiting != waiting || m_picker->segments().isEmpty())
        m_picker->setSegments(tabSegments());
}

QList<SegmentedControl::Segment> KeywordColumnView::tabSegments() const {
    std::optional<qint64> waiting;
    // Only the research segment carries a count, and only with an app held and at least one
    // waiting suggestion. For example, m_waiting 3 puts 3 on research and nothing elsewhere, and
    // m_waiting 0 shows no number.
    if (m_app && m_waiting > 0)
        waiting = m_waiting;
    QList<SegmentedControl::Segment> segments;
    // One segment per allCases value, in that order. Each is keyed by the tab's int value, the
    // same value selectionWritten hands back to setTab.
    for (KeywordTab::Value tab : KeywordTab::allCases)
        segments.append({pickerTitle(tab), int(tab), tab == KeywordTab::research ? waiting : std::nullopt,
                         std::nullopt, false});
    return segments;
}

void KeywordColumnView::setTab(KeywordTab tab) {
    // Writing the shown tab rebuilds, stores and reports nothing.
    if (KeywordTab::Value(tab) == KeywordTab::Value(m_tab))
        return;
    m_tab = tab;
    m_picker->setSelection(int(KeywordTab::Value(tab)));
    // Without an app there is no adamID for the key, so the choice is neither stored nor reported,
    // though the tab is still shown.
    if (m_app) {
        m_preferences.save(m_tab, PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, m_app->adamID));
        if (m_environment.analytics)
            m_environment.analytics->track(AnalyticsEventName::tabSelected,
                                           {{QStringLiteral("tab"), m_tab.rawValue()}});
    }
    // The rebuild comes before tabChanged, so listeners already find the new tab in tabContent().
    showTab();
    emit tabChanged(m_tab);
}

void KeywordColumnView::setFilter(const KeywordFilter &filter) {
    // An unchanged filter is neither stored nor announced. This also stops the tracking tab's own
    // filterEdited from coming back as a second change.
    if (filter == m_filter)
        return;
    m_filter = filter;
    if (m_app)
        m_preferences.save(m_filter, PerAppPreferences::key(PerAppPreferences::keywordFilterPrefix, m_app->adamID));
    // Only the tracking tab is told directly. The insights tab and the factory-built tabs follow
    // filterChanged.
    if (auto *tracking = trackingTab())
        tracking->setFilter(m_filter);
    emit filterChanged(m_filter);
}

void KeywordColumnView::setMarketCode(const std::optional<QString> &code) {
    // Goes through setFilter, so a market change is stored and announced like any other filter
    // change while the rest of the filter stays.
    KeywordFilter changed = m_filter;
    changed.marketCode = code;
    setFilter(changed);
}

void KeywordColumnView::setSelectedKeywordID(PersistentID id) {
    if (id == m_selectedKeyword)
        return;
    m_selectedKeyword = id;
    // The tracking tab's selectionWritten comes back here and stops at the equality check.
    if (auto *tracking = trackingTab())
        tracking->setSelection(id);
    emit selectedKeywordChanged(id);
}

void KeywordColumnView::setSelectedSuggestionID(PersistentID id) {
    if (id == m_selectedSuggestion)
        return;
    m_selectedSuggestion = id;
    // No tab is told directly; only this signal carries the change.
    emit selectedSuggestionChanged(id);
}

void KeywordColumnView::setAddFocusToken(int token) {
    // There is no equality check, so every call reaches the tracking tab, even with the same
    // token, and no signal is emitted.
    m_addFocusToken = token;
    if (auto *tracking = trackingTab())
        tracking->setAddFocusToken(token);
}

void KeywordColumnView::setSearchFocusToken(int token) {
    if (token == m_searchFocusToken)
        return;
    m_searchFocusToken = token;
    if (auto *tracking = trackingTab())
        tracking->setSearchFocusToken(token);
    emit searchFocusTokenChanged(token);
}

void KeywordColumnView::show(const QString &term, const std::optional<QString> &market) {
    // The text and market are cleared first, so they stay cleared even when nothing matches or a
    // read fails.
    KeywordFilter cleared = m_filter;
    cleared.text.clear();
    cleared.marketCode.reset();
    setFilter(cleared);
    if (!m_app)
        return;
    ModelContext &context = m_environment.container->mainContext();
    // The term must match exactly, case included. The storefront counts only when a market was
    // given, so "maps" with no market matches a "maps" keyword in any storefront.
    const auto matches = [&](const QString &candidateTerm, const QString &code) {
        return candidateTerm == term && (!market || code == *market);
    };
    auto keywords = m_app->keywords(context);
    if (!keywords.ok()) {
        m_environment.runner->report(keywords.error());
        return;
    }
    // Tracked keywords win over suggestions, and the first match in the relation's order is taken.
    for (const Keyword &keyword : *keywords)
        if (matches(keyword.term, keyword.storefrontCode)) {
            // The tab is switched first, so the rebuilt tracking tab exists when
            // setSelectedKeywordID hands it the id.
            setTab(KeywordTab::tracking);
            setSelectedKeywordID(keyword.persistentID);
            return;
        }
    // Suggestions are read only when no tracked keyword matched.
    auto suggestions = m_app->suggestions(context);
    if (!suggestions.ok()) {
        m_environment.runner->report(suggestions.error());
        return;
    }
    for (const KeywordSuggestion &suggestion : *suggestions)
        if (matches(suggestion.term, suggestion.storefrontCode)) {
            setTab(KeywordTab::research);
            setSelectedSuggestionID(suggestion.persistentID);
            return;
        }
}

void KeywordColumnView::openSuggestionDetail(PersistentID id) {
    // The selection and its signal come before openDetail, so the main window already sees the new
    // id.
    setSelectedSuggestionID(id);
    emit openDetail();
}

TrackingTabView *KeywordColumnView::trackingTab() const {
    // Null while another tab is shown or after the tab was deleted, because m_content is a
    // QPointer and the cast checks the type.
    return qobject_cast<TrackingTabView *>(m_content.data());
}

QWidget *KeywordColumnView::makeTrackingTab() {
    // With no app the sort is looked up under adamID 0. A missing stored state falls back to a
    // default KeywordSortState.
    const qint64 adamID = m_app ? m_app->adamID : 0;
    const auto stored =
        m_preferences.load<KeywordSortState>(PerAppPreferences::key(PerAppPreferences::keywordSortPrefix, adamID));
    auto *tab = new TrackingTabView(m_environment, m_appID, m_filter, m_selectedKeyword,
                                    keywordSortOrder(stored.value_or(KeywordSortState())), m_addFocusToken,
                                    m_searchFocusToken, m_preferences, m_clock);
    // The tab's edits come back through the column's setters, so they are stored and announced
    // like the column's own changes.
    connect(tab, &TrackingTabView::filterEdited, this, &KeywordColumnView::setFilter);
    connect(tab, &TrackingTabView::selectionWritten, this, &KeywordColumnView::setSelectedKeywordID);
    connect(tab, &TrackingTabView::showResearch, this, [this] { setTab(KeywordTab::research); });
    connect(tab, &TrackingTabView::addByHand, this, &KeywordColumnView::addByHand);
    connect(tab, &TrackingTabView::discoverKeywords, this, &KeywordColumnView::discoverKeywords);
    connect(tab, &TrackingTabView::openDetail, this, [this](PersistentID id) {
        setSelectedKeywordID(id);
        emit openDetail();
    });
    return tab;
}

QWidget *KeywordColumnView::makeInsightsTab() {
    ModelContext &context = m_environment.container->mainContext();
    // The model gets the market as it is now. Later changes reach the tab through the
    // filterChanged connection below.
    auto model = std::make_unique<InsightsTabModel>(context, m_environment.runner, m_environment.metrics, m_appID,
                                                    m_filter.marketCode, m_preferences.defaults(), m_clock);
    if (DiscoveryService *discovery = m_environment.discovery)
        model->setAddTerm([discovery, &context](const QString &term, PersistentID appID,
                                                const QString &code) -> std::optional<PersistentID> {
            auto app = context.fetch<TrackedApp>(appID);
            if (!app.ok() || !*app)
                return std::nullopt;
            const auto suggestion = discovery->addTerm(term, **app, code);
            return suggestion ? std::optional<PersistentID>(suggestion->persistentID) : std::nullopt;
        });
    auto *tab = new InsightsTabView(std::move(model), m_clock);
    // An empty code from the tab means no market: "" becomes nullopt, and on the way back nullopt
    // becomes "".
    const auto noneWhenEmpty = [](const QString &code) {
        return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
    };
    // The tab binds the filter's market only.
    connect(tab, &InsightsTabView::marketCodeWritten, this,
            [this, noneWhenEmpty](const QString &code) { setMarketCode(noneWhenEmpty(code)); });
    // The tab is the connection's context, so the binding ends when the tab is deleted.
    connect(this, &KeywordColumnView::filterChanged, tab,
            [tab](const KeywordFilter &filter) { tab->setColumnMarket(filter.marketCode.value_or(QString())); });
    connect(tab, &InsightsTabView::showRequested, this,
            [this, noneWhenEmpty](const QString &term, const QString &code) { show(term, noneWhenEmpty(code)); });
    return tab;
}

void KeywordColumnView::showTab() {
    if (m_content) {
        // Hidden at once: until the loop deletes it, the old tab would still be
        // drawn, at its old size, under the new one.
        m_body->removeWidget(m_content);
        m_content->hide();
        m_content->deleteLater();
    }
    QWidget *content = nullptr;
    // Tracking and insights are built here. Research and competitors need their factories and fall
    // through to the placeholder without them.
    if (KeywordTab::Value(m_tab) == KeywordTab::tracking) {
        content = makeTrackingTab();
    } else if (KeywordTab::Value(m_tab) == KeywordTab::insights) {
        content = makeInsightsTab();
    } else if (KeywordTab::Value(m_tab) == KeywordTab::research && m_views.researchTab) {
        content = m_views.researchTab(*this);
    } else if (KeywordTab::Value(m_tab) == KeywordTab::competitors && m_views.competitorsTab) {
        content = m_views.competitorsTab(*this);
    }
    if (!content) {
        content = new QWidget;   // that tab's view has not been provided
        content->setObjectName(QStringLiteral("emptyTab"));
    }
    m_content = content;
    m_body->addWidget(content, 1);
}

} // namespace Vemra
