/*
 * Tests the markets editor. First it covers the static MarketsEditorModel functions that plan a
 * save and that fold and filter the market list. Then it covers MarketsEditorView, a sheet where
 * markets are ticked, searched and then saved or cancelled. The fixture builds a DiscoveryService
 * on the apps fixture's store and swaps the queue's perform step for a recorder, so a save's
 * discovery requests land in `queued` instead of running. After each save, the tests read the
 * store back to check the stored markets, paused keywords, deleted suggestions, queued requests
 * and the single analytics event. A held write lock is used to make a save fail.
 */
#include "Vemra/Views/Apps/MarketsEditorView.h"
#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Discovery/DiscoveryService.h"

#include "AppsFixture.h"

#include <QAbstractButton>
#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using AppStoreClient::Storefront;

namespace {

// Reduces storefronts to their codes, keeping their order, so results compare as a QStringList.
QStringList codes(const QList<Storefront> &markets) {
    QStringList result;
    for (const Storefront &market : markets)
        result << market.code();
    return result;
}

QSet<QString> set(const QStringList &codes) { return QSet<QString>(codes.begin(), codes.end()); }

class MarketsEditorTest : public AppsViewTest::AppsFixture {
protected:
    void SetUp() override {
        AppsFixture::SetUp();
        // Built after the base SetUp, because it takes the fixture's context, app store and clock.
        discovery = std::make_unique<DiscoveryService>(context(), appStore, nullptr, clock);
        // The queue records what reaches it instead of running discoveries.
        discovery->queue().setPerform([this](DiscoveryRequest request, Platform::CancellationToken) -> QCoro::Task<void> {
            // Records the request and finishes at once, ignoring the cancellation token, so no
            // real discovery work happens in these tests.
            queued.append(request);
            co_return;
        });
    }
    void TearDown() override {
        // Destroyed before the base teardown, so the service is gone before the fixture it was
        // built on is torn down.
        discovery.reset();
        AppsFixture::TearDown();
    }
    // Each editor gets a copy of the fixture's services with discovery pointed at the recording
    // service.
    std::unique_ptr<MarketsEditorView> editor(const TrackedApp &app) {
        auto services = this->services();
        services.discovery = discovery.get();
        return std::make_unique<MarketsEditorView>(app, services);
    }
    // The row of a market in the list.
    QModelIndex row(const MarketsEditorView &view, const QString &code) {
        // Finds the code's position in visibleMarkets() and uses it as the model row, relying on
        // the model listing the visible markets in that order. An invalid index means the market
        // is filtered out.
        const auto visible = view.visibleMarkets();
        for (int i = 0; i < visible.size(); ++i)
            if (visible[i].code() == code)
                return view.marketModel()->index(i, 0);
        return {};
    }
    void click(MarketsEditorView &view, const QString &code) {
        const QModelIndex index = row(view, code);
        ASSERT_TRUE(index.isValid()) << code.toStdString();
        // Scrolls the row into view first, because a row outside the viewport has a visual rect
        // that a click at its centre would miss.
        view.marketList()->scrollTo(index);
        QTest::mouseClick(view.marketList()->viewport(), Qt::LeftButton, {},
                          view.marketList()->visualRect(index).center());
    }
    std::vector<Keyword> keywords(const TrackedApp &app) { return StoreTest::read(context().keywords(app.persistentID)); }

    std::unique_ptr<DiscoveryService> discovery;
    QList<DiscoveryRequest> queued;
};

} // namespace

TEST(MarketsEditorModel, SavePlanKeepsTheOldOrderAndAddsInTableOrder) {
    // plan() returns the new list, the removed codes and the codes to queue. In the third case, us
    // is kept and de and gb are appended as Germany before United Kingdom. Only those two are
    // queued. A reordered selection with the same codes changes nothing.
    struct Case { QStringList current; QStringList selected; MarketSavePlan plan; };
    const Case cases[] = {
        // Nothing changed: the same list, nothing removed or added.
        {{"us", "de"}, {"de", "us"}, {{"us", "de"}, {}, {}}},
        // Removing the first market keeps the rest in order; added ones follow by
        // English name (Austria, Japan, United Kingdom) and are queued by code.
        {{"us", "de", "fr"}, {"de", "gb", "jp", "at"}, {{"de", "at", "jp", "gb"}, {"us", "fr"}, {"at", "gb", "jp"}}},
        {{"us"}, {"us", "gb", "de"}, {{"us", "de", "gb"}, {}, {"de", "gb"}}},
        // A market the table lacks stays where it was.
        {{"xx", "us"}, {"xx", "us", "ca"}, {{"xx", "us", "ca"}, {}, {"ca"}}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MarketsEditorModel::plan(c.current, set(c.selected)), c.plan) << c.current.join(',').toStdString();
}

TEST(MarketsEditorModel, SearchFoldsCaseAndAccentsAndFindsCodes) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Folding lowercases letters and strips accents, so Ä becomes a, not ae. It keeps spaces;
    // blank queries match everything because the search trims them, not because the fold does.
    EXPECT_EQ(MarketsEditorModel::folded("  Perú ÄÖ"), "  peru ao");
    struct Case { QString query; QStringList includes; QStringList excludes; };
    const Case cases[] = {
        {"", {"us", "de"}, {}},
        {"   ", {"us", "de"}, {}},
        // A code finds its market although no name holds the letters.
        {"DE", {"de"}, {"us"}},
        {"de", {"de", "se"}, {"us"}},   // and names that hold them: "Sweden"
        {"peru", {"pe"}, {"us"}},
        {"Perú", {"pe"}, {"us"}},
        {"  united  ", {"us", "gb", "ae"}, {"de"}},
        {"zzz", {}, {"us", "de"}},
    };
    for (const Case &c : cases) {
        const QStringList visible = codes(MarketsEditorModel::visibleMarkets(c.query, {}));
        for (const QString &code : c.includes)
            EXPECT_TRUE(visible.contains(code)) << c.query.toStdString() << " " << code.toStdString();
        for (const QString &code : c.excludes)
            EXPECT_FALSE(visible.contains(code)) << c.query.toStdString() << " " << code.toStdString();
    }
    // A blank query shows the whole table, whose 115 entries the picker test also asserts.
    EXPECT_EQ(MarketsEditorModel::visibleMarkets("   ", {}).size(), 115);
    EXPECT_TRUE(MarketsEditorModel::visibleMarkets("zzz", {}).isEmpty());

    // Names in the user's language, with and without accents, and the English name still.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_TRUE(codes(MarketsEditorModel::visibleMarkets("osterreich", {})).contains("at"));
    EXPECT_TRUE(codes(MarketsEditorModel::visibleMarkets("ÖSTERREICH", {})).contains("at"));
    EXPECT_TRUE(codes(MarketsEditorModel::visibleMarkets("Danemark", {})).contains("dk"));
    EXPECT_TRUE(codes(MarketsEditorModel::visibleMarkets("austria", {})).contains("at"));
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    // Ticked markets first, each group in table order.
    const QStringList united = codes(MarketsEditorModel::visibleMarkets("united", {"us"}));
    EXPECT_EQ(united.first(), "us");
    EXPECT_EQ(united.mid(1), (QStringList{"ae", "gb"}));
}

TEST_F(MarketsEditorTest, TheSummaryShowsTheAppsNameAsStored) {
    // The "%1" in the name must come out literally, so the name is not run through argument
    // substitution.
    const TrackedApp app = addApp(2, "Halide%1", clock->now(), {"us", "de"});
    EXPECT_EQ(editor(app)->summaryText(), "Halide%1 is tracked in 2 markets.");
}

TEST_F(MarketsEditorTest, TheLastMarketCannotBeUnticked) {
    const TrackedApp app = addApp(1, "Halide", clock->now(), {"us", "de"});
    auto view = editor(app);
    // The fatal tester aborts on any model inconsistency while rows are ticked, reordered and
    // filtered below.
    QAbstractItemModelTester tester(view->marketModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    showWindow(*view);
    EXPECT_EQ(view->summaryText(), "Halide is tracked in 2 markets.");
    // The list follows table order by name, not the stored order us, de.
    EXPECT_EQ(codes(view->visibleMarkets()).mid(0, 2), (QStringList{"de", "us"}));   // Germany before United States

    // Unticking de leaves us as the only market. Its row turns disabled with an explanatory
    // tooltip, while de has none.
    click(*view, "de");
    EXPECT_EQ(view->selected(), set({"us"}));
    EXPECT_EQ(view->summaryText(), "Halide is tracked in 1 market.");
    const QModelIndex us = row(*view, "us");
    EXPECT_FALSE(us.flags().testFlag(Qt::ItemIsEnabled));
    EXPECT_EQ(us.data(Qt::ToolTipRole).toString(), "At least one market has to stay selected");
    EXPECT_EQ(row(*view, "de").data(Qt::ToolTipRole).toString(), "");
    // A click on the disabled row and a direct setChecked false both leave us ticked.
    click(*view, "us");
    view->setChecked("us", false);
    EXPECT_EQ(view->selected(), set({"us"}));
    EXPECT_TRUE(view->isLastSelected("us"));

    // Ticking moves the market up to the ticked group at once.
    view->searchField()->setText("united");
    EXPECT_EQ(codes(view->visibleMarkets()), (QStringList{"us", "ae", "gb"}));
    // Ticking gb moves it into the ticked group. Within that group, United Kingdom comes before
    // United States, giving gb, us, ae.
    click(*view, "gb");
    EXPECT_EQ(codes(view->visibleMarkets()), (QStringList{"gb", "us", "ae"}));
    view->searchField()->setText("zzz");
    // A query that matches nothing leaves the model with zero rows.
    EXPECT_EQ(view->marketModel()->rowCount(), 0);
}

TEST_F(MarketsEditorTest, SavingPausesAndDeletesInRemovedMarketsAndQueuesTheAdded) {
    const TrackedApp app = addApp(1, "Halide", clock->now(), {"us", "de", "fr"});
    const TrackedApp other = addApp(2, "Other", clock->now(), {"de"});
    const Keyword usWord = addKeyword(app, "camera", "us");
    const Keyword deWord = addKeyword(app, "kamera", "de");
    const Keyword dePaused = addKeyword(app, "foto", "de", true);
    const Keyword frWord = addKeyword(app, "appareil", "fr");
    const Keyword otherDe = addKeyword(other, "kamera", "de");
    addSuggestion(app, "film", "de");
    addSuggestion(app, "linse", "de");
    addSuggestion(app, "lens", "us");
    addSuggestion(other, "film", "de");

    auto view = editor(app);
    QSignalSpy saved(view.get(), &MarketsEditorView::saved);
    view->open();
    // The net change removes de and fr and adds jp and gb. Toggling gb off and on again does not
    // alter that.
    view->setChecked("de", false);
    view->setChecked("fr", false);
    view->setChecked("jp", true);
    view->setChecked("gb", true);
    view->setChecked("gb", false);   // unticked and ticked again: an ordinary add
    view->setChecked("gb", true);
    QTest::mouseClick(view->saveButton(), Qt::LeftButton);

    ASSERT_EQ(saved.size(), 1);
    EXPECT_FALSE(view->isVisible());
    const auto stored = StoreTest::stored(context(), app);
    // The removed markets drop out, and the added markets follow in table order, Japan before
    // United Kingdom. storefrontCode stays us, the first remaining market.
    EXPECT_EQ(stored->storefrontCodes, (QStringList{"us", "jp", "gb"}));
    EXPECT_EQ(stored->storefrontCode, "us");
    // Every keyword in de or fr is paused, including "foto", which was already paused, and
    // keywords in us are not. No keyword is deleted.
    for (const Keyword &keyword : keywords(app)) {
        const bool inRemoved = keyword.storefrontCode == "de" || keyword.storefrontCode == "fr";
        EXPECT_EQ(keyword.isPaused, inRemoved) << keyword.term.toStdString();
    }
    EXPECT_EQ(keywords(app).size(), 4);   // paused, never deleted
    // The other app's keyword in de is left untouched, so the pausing is limited to this app.
    EXPECT_FALSE(StoreTest::stored(context(), otherDe)->isPaused);
    QStringList suggestions;
    for (const auto &s : StoreTest::read(context().suggestions(app.persistentID)))
        suggestions << s.term + "@" + s.storefrontCode;
    // Both of this app's suggestions in de are deleted, while the suggestion in us and the other
    // app's suggestion in de remain.
    EXPECT_EQ(suggestions, QStringList{"lens@us"});
    EXPECT_EQ(StoreTest::read(context().suggestions(other.persistentID)).size(), 1);
    // The queue runs on the event loop, so pending events are drained before `queued` is read.
    Platform::VirtualClock::drainEvents();
    // Requests are queued in code order, gb before jp, which differs from the stored table order
    // jp, gb.
    EXPECT_EQ(queued, (QList<DiscoveryRequest>{{app.persistentID, "gb", false, std::nullopt},
                                               {app.persistentID, "jp", false, std::nullopt}}));
    const auto events = analytics.sent();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "markets_changed");
    // count is the number of markets after the save: us, jp and gb.
    EXPECT_EQ(events[0].params["count"], 3);
    Q_UNUSED(usWord);
    Q_UNUSED(deWord);
    Q_UNUSED(dePaused);
    Q_UNUSED(frWord);
}

TEST_F(MarketsEditorTest, SavingWithoutAChangeStillRecordsTheCount) {
    const TrackedApp app = addApp(1, "Halide", clock->now(), {"us", "de"});
    const Keyword word = addKeyword(app, "kamera", "de");
    auto view = editor(app);
    view->open();
    // Return in the search field saves. Nothing changed, so nothing is queued or paused, yet one
    // event with count 2 is still sent.
    QTest::keyClick(view->searchField(), Qt::Key_Return);   // Return saves
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(StoreTest::stored(context(), app)->storefrontCodes, (QStringList{"us", "de"}));
    EXPECT_FALSE(StoreTest::stored(context(), word)->isPaused);
    EXPECT_TRUE(queued.isEmpty());
    const auto events = analytics.sent();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].params["count"], 2);
}

TEST_F(MarketsEditorTest, APresentersQueuerGetsTheAddedMarketsInsteadOfTheService) {
    const TrackedApp app = addApp(1, "Halide", clock->now(), {"us"});
    QList<std::pair<PersistentID, QString>> handed;
    auto services = this->services();
    services.discovery = discovery.get();
    // With a queuer callback given, each added market is handed to it as an app id and code, and
    // the service's queue stays empty.
    MarketsEditorView view(app, services, [&](PersistentID id, const QString &code) { handed.append({id, code}); });
    view.open();
    view.setChecked("de", true);
    view.save();
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(handed, (QList<std::pair<PersistentID, QString>>{{app.persistentID, "de"}}));
    EXPECT_TRUE(queued.isEmpty());
}

TEST_F(MarketsEditorTest, AFailedSaveStoresNothingAndKeepsTheSheetOpen) {
    const TrackedApp app = addApp(1, "Halide", clock->now(), {"us", "de"});
    const Keyword word = addKeyword(app, "kamera", "de");
    addSuggestion(app, "film", "de");
    auto view = editor(app);
    QSignalSpy saved(view.get(), &MarketsEditorView::saved);
    view->open();
    view->setChecked("de", false);
    view->setChecked("gb", true);
    {
        // While this lock is held, the save cannot write. The lock is released at the end of the
        // block, before Cancel is clicked.
        StoreTest::WriteLockHolder lock(context(), storePath());
        view->save();
    }
    // The failed save keeps the sheet open with the user's ticks intact. It stores, pauses,
    // deletes, queues and records nothing, and reports an error through the runner.
    EXPECT_TRUE(view->isVisible());
    EXPECT_EQ(view->selected(), set({"us", "gb"}));
    EXPECT_TRUE(saved.isEmpty());
    EXPECT_TRUE(runner->lastErrorMessage().has_value());
    EXPECT_EQ(StoreTest::stored(context(), app)->storefrontCodes, (QStringList{"us", "de"}));
    EXPECT_FALSE(StoreTest::stored(context(), word)->isPaused);
    EXPECT_EQ(StoreTest::read(context().suggestions(app.persistentID)).size(), 1);
    EXPECT_TRUE(queued.isEmpty());
    EXPECT_TRUE(analytics.sent().isEmpty());

    // Cancel leaves with nothing written.
    QTest::mouseClick(view->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(StoreTest::stored(context(), app)->storefrontCodes, (QStringList{"us", "de"}));
}

TEST_F(MarketsEditorTest, Screenshots) {
    const TrackedApp app = addApp(1, "Halide Mark II", clock->now(), {"us", "de", "gb"});
    // Unlike the other views, this one is shown on its own rather than through the shared page
    // helper. It is built anew for each scheme, with jp ticked and then "ar" typed.
    for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        auto view = editor(app);
        view->setPalette(Appearance::widgetPalette(scheme));
        view->show();
        view->setChecked("jp", true);
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*view, QStringLiteral("apps-markets-editor-%1")
                                            .arg(scheme == ColorScheme::light ? "light" : "dark"));
        view->searchField()->setText("ar");
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*view, QStringLiteral("apps-markets-editor-search-%1")
                                            .arg(scheme == ColorScheme::light ? "light" : "dark"));
        // The sheet's width stays at 420 after the search text changes.
        EXPECT_EQ(view->width(), 420);
    }
    // Resets the scheme to light so later tests start from it.
    Appearance::shared().setSchemeOverride(ColorScheme::light);
}
