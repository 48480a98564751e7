/*
 * Tests the keyword column. It covers the tab picker and the per-app tab stored in the defaults,
 * and the filter that all tabs share and that is stored per app. It also covers `show()`, which
 * routes a term to the tracking or research tab; the research badge; the insights tab sharing the
 * market; and building tabs from the ViewFactories each column was given. The fixture tracks
 * "photo editor" in both us and de and "collage maker" in us. Each column reads the stored filter
 * when built, so a later column starts where the last one left off.
 */
#include "Vemra/Views/Keywords/KeywordColumnView.h"

#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Insights/InsightsTabModel.h"
#include "Vemra/Views/Insights/InsightsTabView.h"
#include "Vemra/Views/Insights/MetadataAuditCard.h"
#include "Vemra/Views/Insights/MetadataPlanCard.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Keywords/TrackingTabView.h"

#include "KeywordViewFixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using KeywordViewTests::KeywordViewFixture;

namespace {

class KeywordColumnTest : public KeywordViewFixture {
protected:
    void SetUp() override {
        KeywordViewFixture::SetUp();
        app = addApp(42, "Lumen", {"us", "de"});
        photoUS = addKeyword(app, "photo editor", "us");
        photoDE = addKeyword(app, "photo editor", "de");
        addKeyword(app, "collage maker", "us");
    }
    // The stored filter for adamID 42 is read at build time, which is how a second column picks up
    // the first one's filter.
    std::unique_ptr<KeywordColumnView> makeColumn(KeywordTab tab = KeywordTab::tracking) {
        return std::make_unique<KeywordColumnView>(environment, views, app.persistentID, tab,
                                                   storedKeywordFilter(preferences, app.adamID), 0, 0, 0, 0, preferences,
                                                   clock);
    }
    // Reads the raw stored value as UTF-8. The tab is written as a quoted string, so the
    // expectations include the quotes.
    QString stored(const QString &prefix) {
        return QString::fromUtf8(defaults.value(PerAppPreferences::key(prefix, 42)).toByteArray());
    }

    ViewFactories views;   // no research or competitors view unless a test gives one
    TrackedApp app;
    Keyword photoUS, photoDE;
};

} // namespace

// Building a column writes neither the tab key nor the filter key. Only a real change stores the
// tab, then buffers one event and emits tabChanged once. Leaving tracking clears `trackingTab()`.
// Research shows "emptyTab" because no research factory is given.
TEST_F(KeywordColumnTest, OpeningStoresNothingAndTabChangesAreStoredThenReported) {
    auto column = makeColumn();
    EXPECT_FALSE(defaults.contains(PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, 42)));
    EXPECT_FALSE(defaults.contains(PerAppPreferences::key(PerAppPreferences::keywordFilterPrefix, 42)));
    ASSERT_TRUE(column->trackingTab());
    const int events = bufferedEvents();
    QSignalSpy changed(column.get(), &KeywordColumnView::tabChanged);

    column->trackingTab()->showResearch();   // the research hint
    EXPECT_EQ(column->tab(), KeywordTab::research);
    EXPECT_EQ(stored(PerAppPreferences::keywordTabPrefix), "\"research\"");
    EXPECT_EQ(bufferedEvents(), events + 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(column->trackingTab(), nullptr);
    EXPECT_EQ(column->tabContent()->objectName(), "emptyTab");   // no research view provided here

    // Setting the tab that is already shown stores nothing and buffers no event.
    column->setTab(KeywordTab::research);   // no change: nothing
    EXPECT_EQ(bufferedEvents(), events + 1);
    QTest::mouseClick(column->tabPicker()->segmentButtons().at(3), Qt::LeftButton);
    EXPECT_EQ(column->tab(), KeywordTab::insights);
    EXPECT_TRUE(qobject_cast<InsightsTabView *>(column->tabContent()));
    EXPECT_EQ(stored(PerAppPreferences::keywordTabPrefix), "\"insights\"");
    EXPECT_EQ(bufferedEvents(), events + 2);

    // The next column of this app opens on the stored tab (3 keywords).
    EXPECT_EQ(initialKeywordTab(preferences, 42, 3), KeywordTab::insights);
}

// Typing "col" is stored with the filter and leaves only "collage maker" among the shown rows.
TEST_F(KeywordColumnTest, TheFilterIsSharedStoredAndReadBack) {
    auto column = makeColumn();
    showWindow(*column, {1000, 600});
    TrackingTabView *tracking = column->trackingTab();
    QTest::keyClicks(tracking->filterBar()->searchField(), "col");
    EXPECT_EQ(column->filter().text, "col");
    EXPECT_EQ(storedKeywordFilter(preferences, 42).text, "col");   // the search text is stored too
    EXPECT_EQ(tracking->rows().shown.size(), 1);

    // The competitors and insights tabs bind only the market: one market for all tabs.
    QSignalSpy filters(column.get(), &KeywordColumnView::filterChanged);
    // A market change keeps the search text, emits filterChanged once and is stored, so a column
    // built next gets an equal filter.
    column->setMarketCode(QStringLiteral("de"));
    EXPECT_EQ(tracking->filter().marketCode, "de");
    EXPECT_EQ(tracking->filter().text, "col");
    EXPECT_EQ(filters.count(), 1);
    EXPECT_EQ(storedKeywordFilter(preferences, 42).marketCode, "de");

    auto next = makeColumn();   // the next time the app is selected
    EXPECT_EQ(next->filter(), column->filter());
}

// `show` always clears text and market but keeps other bounds such as minPopularity 30. A tracked
// term opens the tracking tab and selects that keyword in the given market. Without a market, the
// first stored of the two keywords is picked. A term found only among suggestions opens research
// with that suggestion selected, and an unknown term still opens research with text and market
// cleared.
TEST_F(KeywordColumnTest, ShowingATermClearsTextAndMarketAndSelectsIt) {
    addSuggestion(app, "picture frame", "de");
    auto column = makeColumn(KeywordTab::insights);
    KeywordFilter filter;
    filter.text = "zzz";
    filter.marketCode = "us";
    filter.minPopularity = 30;
    column->setFilter(filter);

    column->show("photo editor", QStringLiteral("de"));
    EXPECT_EQ(column->tab(), KeywordTab::tracking);
    EXPECT_EQ(column->selectedKeywordID(), photoDE.persistentID);
    EXPECT_EQ(column->filter().text, "");
    EXPECT_EQ(column->filter().marketCode, std::nullopt);
    EXPECT_EQ(column->filter().minPopularity, 30);   // other bounds stay
    ASSERT_TRUE(column->trackingTab());
    EXPECT_EQ(column->trackingTab()->table()->selectedKeyword(), photoDE.persistentID);

    column->show("photo editor");   // in two markets, no market given: the first stored
    EXPECT_EQ(column->selectedKeywordID(), photoUS.persistentID);

    column->show("picture frame");
    EXPECT_EQ(column->tab(), KeywordTab::research);
    EXPECT_NE(column->selectedSuggestionID(), 0);

    column->setFilter(filter);
    column->show("neither");
    EXPECT_EQ(column->tab(), KeywordTab::research);
    EXPECT_EQ(column->filter().text, "");
    EXPECT_EQ(column->filter().marketCode, std::nullopt);
}

// Of the four suggestions only "picture frame" counts. "photo editor" is tracked in us, "sticker"
// lies outside us and de, and "selfie" is dismissed. applySaves has to run before the column sees
// stored changes, and only the research segment at index 1 carries a badge.
TEST_F(KeywordColumnTest, TheResearchBadgeCountsOnlyWaitingSuggestions) {
    auto column = makeColumn();
    EXPECT_EQ(column->tabSegments().at(1).badge, std::nullopt);
    addSuggestion(app, "picture frame", "us");
    addSuggestion(app, "photo editor", "us");   // tracked there
    addSuggestion(app, "sticker", "fr");        // outside the app's markets
    Vemra::KeywordSuggestion dismissed("selfie", "us", {}, std::nullopt, 0, clock->now(), true, false);
    dismissed.appID = app.persistentID;
    ASSERT_TRUE(StoreTest::insertSaved(context(), dismissed));
    applySaves();
    const auto segments = column->tabSegments();
    EXPECT_EQ(segments.at(1).title, "Research");
    EXPECT_EQ(segments.at(1).badge, 1);
    for (int i : {0, 2, 3})
        EXPECT_EQ(segments.at(i).badge, std::nullopt);
    EXPECT_EQ(column->tabPicker()->segmentButtons().at(1)->badgeText(), "1");

    // Tracked at last, it no longer waits.
    addKeyword(app, "picture frame");
    applySaves();
    EXPECT_EQ(column->tabSegments().at(1).badge, std::nullopt);
}

// The market the insights model uses is the column's filter market. Its own selectMarket writes
// that market back and stores it, and `setMarketCode` on the column reaches the model. A term it
// asks to show goes to the tracking tab through the same path as `show`, so the market filter is
// cleared.
TEST_F(KeywordColumnTest, TheInsightsTabSharesTheMarketAndShowsTerms) {
    auto column = makeColumn();
    showWindow(*column, {1000, 600});
    // A market chosen in the tracking tab's switcher is the insights tab's market.
    MarketSwitcher *switcher = column->trackingTab()->marketSwitcher();
    ASSERT_TRUE(switcher && switcher->segmentedControl());
    QTest::mouseClick(switcher->segmentedControl()->segmentButtons().at(2), Qt::LeftButton);   // DE
    EXPECT_EQ(column->filter().marketCode, "de");

    column->setTab(KeywordTab::insights);
    auto *insights = qobject_cast<InsightsTabView *>(column->tabContent());
    ASSERT_TRUE(insights);
    EXPECT_EQ(insights->model().activeMarketCode(), "de");
    EXPECT_EQ(insights->model().appID(), app.persistentID);

    // Its own switcher writes the shared market; the column's market reaches it.
    insights->model().selectMarket("us");
    EXPECT_EQ(column->filter().marketCode, "us");
    EXPECT_EQ(storedKeywordFilter(preferences, 42).marketCode, "us");
    column->setMarketCode(QStringLiteral("de"));
    EXPECT_EQ(insights->model().activeMarketCode(), "de");

    // A term it shows goes to the tracking tab, selected.
    emit insights->showRequested("photo editor", "de");
    EXPECT_EQ(column->tab(), KeywordTab::tracking);
    EXPECT_EQ(column->selectedKeywordID(), photoDE.persistentID);
    EXPECT_EQ(column->filter().marketCode, std::nullopt);
}

// The factory receives the column being built. `openSuggestionDetail` records the id as selected
// and emits openDetail once.
TEST_F(KeywordColumnTest, TabFactoriesFillTheOtherTabs) {
    KeywordColumnView *seen = nullptr;
    views.competitorsTab = [&](KeywordColumnView &column) {
        seen = &column;
        auto *widget = new QWidget;
        widget->setObjectName("competitorsTab");
        return widget;
    };
    auto column = makeColumn();
    column->setTab(KeywordTab::competitors);
    EXPECT_EQ(seen, column.get());
    EXPECT_EQ(column->tabContent()->objectName(), "competitorsTab");
    QSignalSpy detail(column.get(), &KeywordColumnView::openDetail);
    column->openSuggestionDetail(77);
    EXPECT_EQ(column->selectedSuggestionID(), 77);
    EXPECT_EQ(detail.count(), 1);
}

// The factories are the column's own: columns built one after the other in
// one process with different factories, or none, each build their tabs with
// their own, whichever tab they show later.
TEST_F(KeywordColumnTest, EachColumnBuildsItsTabsWithTheFactoriesItWasGiven) {
    const auto named = [](const QString &name) {
        return [name](KeywordColumnView &) {
            auto *widget = new QWidget;
            widget->setObjectName(name);
            return widget;
        };
    };
    views.researchTab = named("firstResearch");
    views.competitorsTab = named("firstCompetitors");
    auto first = makeColumn(KeywordTab::research);
    views = {};
    views.researchTab = named("secondResearch");
    auto second = makeColumn(KeywordTab::research);
    views = {};
    auto bare = makeColumn(KeywordTab::research);

    EXPECT_EQ(first->tabContent()->objectName(), "firstResearch");
    EXPECT_EQ(second->tabContent()->objectName(), "secondResearch");
    EXPECT_EQ(bare->tabContent()->objectName(), "emptyTab");
    for (KeywordColumnView *column : {first.get(), second.get(), bare.get()})
        column->setTab(KeywordTab::competitors);
    EXPECT_EQ(first->tabContent()->objectName(), "firstCompetitors");
    EXPECT_EQ(second->tabContent()->objectName(), "emptyTab");
    EXPECT_EQ(bare->tabContent()->objectName(), "emptyTab");
}

// One waiting suggestion is added so the research badge appears in the tracking-tab shot.
TEST_F(KeywordColumnTest, Screenshot) {
    addSuggestion(app, "picture frame", "us");
    screenshots("column", {1000, 560}, [&] { return makeColumn(); });
    screenshots("column-insights", {1000, 760}, [&] { return makeColumn(KeywordTab::insights); });
}
