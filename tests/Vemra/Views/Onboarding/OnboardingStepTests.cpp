// The four steps of the first-run sheet on their own: the app search, the
// market picker, the keyword list with its rules, and the two permissions.
#include "Vemra/Views/Onboarding/OnboardingAppStep.h"
#include "Vemra/Views/Onboarding/OnboardingFlow.h"
#include "Vemra/Views/Onboarding/OnboardingKeywordsStep.h"
#include "Vemra/Views/Onboarding/OnboardingMarketStep.h"
#include "Vemra/Views/Onboarding/OnboardingPermissionsStep.h"

#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Apps/AddAppModel.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "AppStoreClient/AppStoreClientError.h"

#include "OnboardingFixture.h"

#include <QAbstractItemModelTester>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using AppStoreClient::Storefront;
using Op = TestSupport::FakeAppStoreSearching::Operation;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

// A suggestion for the "us" market with no app set. Its default source, "autocomplete", is one the
// preselection never ticks.
KeywordSuggestion offered(const QString &term, double score, QStringList sources = {"autocomplete"}) {
    KeywordSuggestion suggestion(term, "us", std::move(sources), std::nullopt, score, QDateTime(), false, false);
    return suggestion;
}

// A click on the box itself (a checkbox takes clicks on its box and label only).
void clickBox(QCheckBox *box) { QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2)); }

// Keeps the list order, so comparisons check ordering as well as membership.
QStringList termsOf(const std::vector<KeywordSuggestion> &suggestions) {
    QStringList terms;
    for (const auto &suggestion : suggestions)
        terms << suggestion.term;
    return terms;
}

// Each test starts with its own flow whose market is the US. The market step then shows "us" and
// searches run there.
class OnboardingStepTest : public OnboardingTest::OnboardingFixture {
protected:
    void SetUp() override {
        OnboardingFixture::SetUp();
        // The flow is built after the base `SetUp` and reset before the base `TearDown`. It never
        // exists without the fixture's services.
        flow = std::make_unique<OnboardingFlow>(onboardingServices());
        flow->setMarket(*Storefronts::storefront("us"));
    }
    void TearDown() override {
        flow.reset();
        OnboardingFixture::TearDown();
    }
    // The flow with `app` chosen, on the keywords step.
    void chooseApp(const TrackedApp &app) {
        // `pick` puts the flow on the market step. `ASSERT_EQ` here only returns from this helper,
        // so the calling test carries on after a failure.
        flow->pick(app.summary());
        ASSERT_EQ(flow->step(), OnboardingStep::market);
    }

    // Owned here, so steps built in a test can take it by reference for the whole test.
    std::unique_ptr<OnboardingFlow> flow;
};

} // namespace

// --- app step -------------------------------------------------------------------

TEST_F(OnboardingStepTest, TheAppSearchWaitsForTwoLettersAndAPauseAndSearchesTheMarket) {
    // Different results for "film" and "fil" make it visible which term a request carried.
    appStore->setSearchResults("film", {listing(1, "Film Camera"), listing(2, "Filmic")});
    appStore->setSearchResults("fil", {listing(3, "Filer")});
    QList<AppStoreClient::AppSummary> picked;
    // The step searches "de", not the flow's market, and collects every pick in `picked`.
    OnboardingAppStep step(onboardingServices(), *Storefronts::storefront("de"),
                           [&](const AppStoreClient::AppSummary &summary) { picked << summary; });
    showWindow(step, {492, 340});
    // The query field takes focus as soon as the step is shown.
    EXPECT_TRUE(step.queryField()->hasFocus());
    EXPECT_EQ(step.messageText(), OnboardingAppStep::hint());

    // Whitespace alone, one letter, and one letter padded with spaces all count as under two
    // letters after trimming. The hint stays and no request is made.
    for (const QString text : {"f", "   ", "  f  "}) {
        step.queryField()->setText(text);
        settle();
        EXPECT_EQ(step.messageText(), OnboardingAppStep::hint());
    }
    EXPECT_EQ(appStore->callCount(Op::searchApps), 0);

    // Two letters, then a third within the pause: one request, for all three, trimmed.
    step.queryField()->setText(" fi");
    // " fi" is typed, then " fil " 0.2 later, which restarts the wait. At 0.4 nothing has been
    // sent; at 0.5, which is 0.3 after the last change, one request goes out. The pause therefore
    // lies between 0.2 and 0.3.
    settle(0.2);
    step.queryField()->setText(" fil ");
    settle(0.2);
    EXPECT_EQ(appStore->callCount(Op::searchApps), 0);
    settle(0.1);
    ASSERT_EQ(appStore->callCount(Op::searchApps), 1);
    EXPECT_EQ(appStore->calls(Op::searchApps)[0].term, "fil");
    EXPECT_EQ(appStore->calls(Op::searchApps)[0].storefront.code(), "de");
    // Each search asks the store for at most 15 apps.
    EXPECT_EQ(appStore->calls(Op::searchApps)[0].limit, 15);

    step.queryField()->setText("film");
    settle();
    // The rows are indexed below, so the test stops here if results are not shown.
    ASSERT_EQ(step.shown(), OnboardingAppStep::Shown::results);
    ASSERT_EQ(step.resultRows().size(), 2);
    EXPECT_EQ(step.resultRows()[0]->actionButton()->text(), "Choose");
    // Clicking the second row's button hands listing 2 to the callback once.
    QTest::mouseClick(step.resultRows()[1]->actionButton(), Qt::LeftButton);
    ASSERT_EQ(picked.size(), 1);
    EXPECT_EQ(picked[0].id, 2);

    // Back to one letter: the hint again, no request.
    step.queryField()->setText("f");
    settle();
    EXPECT_EQ(step.shown(), OnboardingAppStep::Shown::message);
    EXPECT_EQ(step.messageText(), OnboardingAppStep::hint());
    // Two requests in all, "fil" and "film". Dropping back to one letter adds none.
    EXPECT_EQ(appStore->callCount(Op::searchApps), 2);
}

TEST_F(OnboardingStepTest, TheAppSearchSaysNothingFoundFailsVisiblyAndLooksUpPastedLinks) {
    appStore->setSearchResults("film", {listing(1, "Film Camera")});
    // Only the term "broken" fails, with HTTP status 500.
    appStore->fail(Op::searchApps, AppStoreClient::AppStoreClientError::httpStatus(500), "broken");
    appStore->setListing(1234567890, listing(1234567890, "Halide"));
    OnboardingAppStep step(onboardingServices(), *Storefronts::storefront("de"), [](const auto &) {});
    showWindow(step, {492, 340});

    step.queryField()->setText("nothing like it");
    settle();
    EXPECT_EQ(step.messageSymbol(), "exclamationmark.triangle");
    // The message names the market of the step's storefront, here "de" as Germany.
    EXPECT_EQ(step.messageText(), "Nothing found in Germany.");

    step.queryField()->setText("film");
    settle();
    EXPECT_EQ(step.shown(), OnboardingAppStep::Shown::results);
    step.queryField()->setText("broken");
    settle();
    EXPECT_EQ(step.shown(), OnboardingAppStep::Shown::message);
    EXPECT_EQ(step.messageSymbol(), "exclamationmark.triangle");
    EXPECT_NE(step.messageText(), OnboardingAppStep::hint());
    // After a failed search the earlier "film" rows are either gone or hidden.
    EXPECT_TRUE(step.resultRows().isEmpty() || !step.resultRows()[0]->isVisible());

    // A pasted App Store link is looked up by its id, not searched as text.
    step.queryField()->setText("https://apps.apple.com/de/app/halide/id1234567890");
    // The link's id 1234567890 goes to a lookup.
    settle();
    ASSERT_EQ(appStore->callCount(Op::lookup), 1);
    EXPECT_EQ(appStore->calls(Op::lookup)[0].id, 1234567890);
    ASSERT_EQ(step.resultRows().size(), 1);
    EXPECT_EQ(step.resultRows()[0]->summary().name, "Halide");
    // Three searches: "nothing like it", "film" and "broken". The link adds no search.
    EXPECT_EQ(appStore->callCount(Op::searchApps), 3);
}

// --- market step ----------------------------------------------------------------

TEST_F(OnboardingStepTest, TheMarketStepWritesTheFlowsMarketAndShowsTheAppOnlyWhenThereIsOne) {
    // Without an app there is no app panel. The picker starts on the flow's market, "us", set in
    // `SetUp`.
    OnboardingMarketStep withoutApp(std::nullopt, *flow);
    EXPECT_EQ(withoutApp.findChild<QWidget *>("onboarding.marketApp"), nullptr);
    EXPECT_EQ(withoutApp.picker()->selection().code(), "us");
    EXPECT_EQ(withoutApp.picker()->label()->text(), "Country");
    // One menu entry for each known storefront.
    EXPECT_EQ(withoutApp.picker()->menu()->count(), Storefronts::all().size());

    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    OnboardingMarketStep step(app, *flow);
    ASSERT_NE(step.findChild<QWidget *>("onboarding.marketApp"), nullptr);
    EXPECT_EQ(ViewTest::child<TextLabel>(step, "onboarding.marketAppDeveloper")->text(), "Dev");
    const auto entries = StorefrontPicker::entries({});
    // Emits the menu's `activated` signal at the index of "jp" among
    // `StorefrontPicker::entries({})`, as a user choosing Japan would.
    emit step.picker()->menu()->activated(int(entries.indexOf(std::optional<Storefront>(*Storefronts::storefront("jp")))));
    EXPECT_EQ(flow->market().code(), "jp");
    // The step changes only the flow's market; the stored app keeps "us".
    EXPECT_EQ(StoreTest::read(context().trackedApp(555))->storefrontCode, "us");   // nothing stored here
}

// --- keywords step: rules ------------------------------------------------------

TEST(OnboardingKeywordsRules, VisibleSuggestionsFilterFoldedAndPutTheTickedFirst) {
    // Scores fall from 9 to 6, so this is also the order of the unticked rows.
    const std::vector<KeywordSuggestion> list = {offered("café finder", 9), offered("film", 8), offered("cafe art", 7),
                                                 offered("retro film", 6)};
    // Each case gives a query, the ticked terms and the terms expected. The query is trimmed and
    // compared without case or accents, so " CAFE " and "Café" both match "café finder" and "cafe
    // art". Ticked terms come first in list order, so "cafe art" stays before "retro film".
    struct Case { QString query; QSet<QString> selected; QStringList expected; };
    const Case cases[] = {
        {"", {}, {"café finder", "film", "cafe art", "retro film"}},
        {"", {"retro film", "cafe art"}, {"cafe art", "retro film", "café finder", "film"}},
        {"   ", {}, {"café finder", "film", "cafe art", "retro film"}},
        {" CAFE ", {}, {"café finder", "cafe art"}},
        {"Café", {"cafe art"}, {"cafe art", "café finder"}},
        {"film", {"retro film"}, {"retro film", "film"}},
        {"retro  film", {}, {}},   // inner spaces are not normalised for the filter
        {"zz", {}, {}},
    };
    // Each failure names its query.
    for (const Case &c : cases)
        EXPECT_EQ(termsOf(OnboardingKeywords::visible(list, c.query, c.selected)), c.expected) << c.query.toStdString();
}

// The offered terms and the terms tracked in the market both exclude a query from becoming an own
// term.
TEST(OnboardingKeywordsRules, TheOwnTermIsTheNormalFormOfANewTermOfTwoLettersOrMore) {
    const QStringList offeredTerms = {"film camera", "retro"};
    const QSet<QString> tracked = {"grain"};
    struct Case { QString query; std::optional<QString> term; };
    // The own term is lowercased, trimmed, and inner whitespace is collapsed ("AB  Cd" gives "ab
    // cd"). It is null under two letters, for an offered term, or for a tracked one compared
    // without case. "film" stays new because only whole terms count, not "film camera".
    const Case cases[] = {
        {"", std::nullopt},
        {"a", std::nullopt},
        {"   ", std::nullopt},
        {" a ", std::nullopt},
        {"ab", "ab"},
        {"AB  Cd", "ab cd"},
        {"  Film   Camera ", std::nullopt},   // offered
        {"GRAIN", std::nullopt},              // tracked in the market
        {"film", "film"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(OnboardingKeywords::customTerm(c.query, offeredTerms, tracked), c.term) << c.query.toStdString();
}

// Only ideas with a "title" source qualify, and the top three by score are ticked. "popular" at 10
// lacks it. "b title" and "a title" tie at 9 and keep their list order; "d title" and "e title"
// are fourth and fifth.
TEST(OnboardingKeywordsRules, PreselectionTakesTheThreeBestTitleIdeas) {
    const std::vector<KeywordSuggestion> list = {
        offered("popular", 10, {"autocomplete"}), offered("b title", 9, {"title"}),
        offered("a title", 9, {"autocomplete", "title"}), offered("c title", 8, {"title"}),
        offered("d title", 7, {"title"}), offered("e title", 6, {"title"})};
    EXPECT_EQ(OnboardingKeywords::preselection(list), (QStringList{"b title", "a title", "c title"}));
    // With no title idea nothing is preselected.
    EXPECT_TRUE(OnboardingKeywords::preselection({offered("x", 1, {"description"}), offered("y", 2, {"search"})}).isEmpty());
}

// --- keywords step: widget ----------------------------------------------------------

TEST_F(OnboardingStepTest, IdeasArriveArePreselectedOnceAndKeepTheTicksUntilAllOfThemGo) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    chooseApp(app);
    OnboardingKeywordsStep step(app, *flow);
    // `Fatal` mode stops the test at the first breach of the model contract during any change
    // below.
    QAbstractItemModelTester tester(&step.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    showWindow(step, {492, 340});
    // Nothing stored yet: the list is hidden and the no-suggestions text shows.
    EXPECT_FALSE(step.showsList());
    EXPECT_EQ(step.emptyText()->text(), OnboardingKeywordsStep::noSuggestionsText());
    EXPECT_EQ(step.selectedCountLabel()->text(), "0 keywords selected.");

    // The first ideas arrive in one save, as a discovery stores them.
    std::vector<KeywordSuggestion> batch = {offered("film", 9, {"title"}), offered("camera", 8, {"title"}),
                                            offered("retro", 10, {"autocomplete"}), offered("photo", 5, {"title"}),
                                            offered("lens", 4, {"title"})};
    // All five ideas are inserted for this app and written in one save, so they reach the step as
    // one arrival.
    auto writer = context().writer();
    for (auto &suggestion : batch) {
        suggestion.appID = app.persistentID;
        ASSERT_TRUE(writer.insert(suggestion));
    }
    ASSERT_TRUE(writer.save());
    applySaves();
    // Copies kept so these two ideas can be removed later by their stored identity.
    const KeywordSuggestion film = batch[0];
    const KeywordSuggestion camera = batch[1];
    EXPECT_TRUE(step.showsList());
    // The title ideas by score are film 9, camera 8, photo 5 and lens 4, so the first three are
    // ticked. "retro" at 10 has no title source.
    EXPECT_EQ(flow->selectedTerms(), (QSet<QString>{"film", "camera", "photo"}));
    // Ticked rows first, then the rest by score: retro 10, lens 4.
    EXPECT_EQ(termsOf(step.listModel().rows()), (QStringList{"film", "camera", "photo", "retro", "lens"}));
    EXPECT_EQ(step.selectedCountLabel()->text(), "3 keywords selected.");

    // Unticking by a click on the row moves it down; later arrivals tick nothing.
    QListView *list = step.list();
    // Row 2 is "photo"; a click on its row unticks it.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(step.listModel().index(2)).center());
    EXPECT_EQ(flow->selectedTerms(), (QSet<QString>{"film", "camera"}));
    // "grain" is a title idea but arrives after the preselection ran, so it stays unticked.
    suggest(app, "grain", 3, {"title"});
    applySaves();
    EXPECT_EQ(flow->selectedTerms(), (QSet<QString>{"film", "camera"}));

    // One ticked idea goes: only it is unticked.
    ASSERT_TRUE(StoreTest::removeSaved(context(), film));
    applySaves();
    EXPECT_EQ(flow->selectedTerms(), QSet<QString>{"camera"});
    // The last ticked idea goes: the preselection runs again on what is offered.
    ASSERT_TRUE(StoreTest::removeSaved(context(), camera));
    applySaves();
    // With no ticks left the preselection runs again over what is still offered. The title ideas
    // left are photo 5, lens 4 and grain 3; retro again lacks a title source.
    EXPECT_EQ(flow->selectedTerms(), (QSet<QString>{"photo", "lens", "grain"}));
}

TEST_F(OnboardingStepTest, SpaceTicksTheRowInPlaceAndTheKeyboardStaysOnIt) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    // Scores 10 to 7 put the rows in the order retro, grain, lens, vintage.
    for (const auto &[term, score] : {std::pair{"retro", 10.0}, {"grain", 9.0}, {"lens", 8.0}, {"vintage", 7.0}})
        suggest(app, term, score);
    chooseApp(app);
    OnboardingKeywordsStep step(app, *flow);
    QAbstractItemModelTester tester(&step.listModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    showWindow(step, {492, 340});
    step.activateWindow();
    QListView *list = step.list();
    list->setFocus();
    list->setCurrentIndex(step.listModel().index(2));   // "lens"
    // Counts resets from here to the end. Ticking and unticking move rows without resetting the
    // model.
    QSignalSpy resets(&step.listModel(), &QAbstractItemModel::modelReset);

    QTest::keyClick(list, Qt::Key_Space);   // ticked: it rises to the top
    EXPECT_EQ(termsOf(step.listModel().rows()), (QStringList{"lens", "retro", "grain", "vintage"}));
    EXPECT_EQ(list->currentIndex().data().toString(), "lens");
    // The rows glide there: "lens" starts from its old place two rows down, the two it passed one row up.
    EXPECT_EQ(step.rowShift("lens"), 2 * 28);
    EXPECT_EQ(step.rowShift("retro"), -28);
    EXPECT_EQ(step.rowShift("vintage"), 0);
    // After 600 of animation time every shift is back to 0.
    animations->advance(600);
    EXPECT_EQ(step.rowShift("lens"), 0);
    EXPECT_EQ(step.rowShift("retro"), 0);
    QTest::keyClick(list, Qt::Key_Down);
    // Among ticked rows, score orders them: retro 10 before lens 8.
    QTest::keyClick(list, Qt::Key_Space);   // "retro" joins it, ahead by its score
    EXPECT_EQ(termsOf(step.listModel().rows()), (QStringList{"retro", "lens", "grain", "vintage"}));
    EXPECT_EQ(list->currentIndex().data().toString(), "retro");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Space);   // "lens" unticked: back among the rest, in score order
    // Unticked "lens" (8) falls between grain 9 and vintage 7, and the current index follows it to
    // row 2.
    EXPECT_EQ(termsOf(step.listModel().rows()), (QStringList{"retro", "grain", "lens", "vintage"}));
    EXPECT_EQ(list->currentIndex().data().toString(), "lens");
    EXPECT_EQ(flow->selectedTerms(), QSet<QString>{"retro"});

    // Saves that change nothing offered leave the rows alone.
    suggest(app, "other market", 5, {"autocomplete"}, "de");
    applySaves();
    EXPECT_EQ(list->currentIndex().data().toString(), "lens");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(QApplication::focusWidget(), list);
}

TEST_F(OnboardingStepTest, TypingFiltersOffersTheOwnTermAndReturnAddsIt) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    // "tracked one" is tracked in the market but is not offered.
    addKeyword(app, "tracked one");
    suggest(app, "retro film", 9);
    suggest(app, "film camera", 8);
    chooseApp(app);
    OnboardingKeywordsStep step(app, *flow);
    showWindow(step, {492, 340});
    QLineEdit *field = step.queryField();
    field->setFocus();

    struct Case { QString typed; bool ownTerm; bool noMatch; int rows; };
    // Each case gives the typed text, the own-term button, the no-match line and the row count.
    // "film" is new and also filters both offered terms. "Film Camera" equals an offered term, so
    // no button and one row. "tracked one" is tracked, so no button, and it matches nothing
    // offered.
    const Case cases[] = {
        {"", false, false, 2},
        {"x", false, true, 0},            // one letter, nothing matches
        {"xy", true, false, 0},           // the own-term button only
        {"film", true, false, 2},         // a new term that also filters
        {"Film Camera", false, false, 1}, // equals an offered term
        {"tracked one", false, true, 0},  // tracked in the market
    };
    for (const Case &c : cases) {
        field->setText(c.typed);
        EXPECT_EQ(step.ownTermButton()->isVisible(), c.ownTerm) << c.typed.toStdString();
        EXPECT_EQ(step.noMatchLabel()->isVisible(), c.noMatch) << c.typed.toStdString();
        EXPECT_EQ(int(step.listModel().rows().size()), c.rows) << c.typed.toStdString();
    }

    // Return without an own term does nothing (and does not leave the field).
    field->setText("tracked one");
    // With no own term, Return leaves the text in the field.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "tracked one");

    field->setText("  Old   SCHOOL ");
    // The label shows the normal form, "old school", in curly quotes.
    EXPECT_EQ(ViewTest::child<TextLabel>(step, "onboarding.addOwnTermText")->text(), "Add \u2018old school\u2019");
    EXPECT_EQ(ViewTest::child<TextLabel>(step, "onboarding.addOwnTermKey")->text(), "Enter");   // the key's name here
    // Return with an own term clears the field and ticks the term. It puts it first, stores it
    // with a "search" source and badge, and sends no `keyword_checked` event.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_EQ(field->text(), "");
    EXPECT_TRUE(flow->selectedTerms().contains("old school"));
    const auto rows = termsOf(step.listModel().rows());
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), "old school");
    const auto stored = StoreTest::read(context().suggestions(app.persistentID, "us"));
    const auto own = std::find_if(stored.begin(), stored.end(), [](const auto &s) { return s.term == "old school"; });
    ASSERT_NE(own, stored.end());
    EXPECT_TRUE(own->sourcesRaw.contains("search"));
    EXPECT_TRUE(analytics.sentNames().filter("keyword_checked").isEmpty());   // silently
    EXPECT_EQ(step.listModel().data(step.listModel().index(0), OnboardingSuggestionListModel::BadgeTextRole), "Search");

    // The count ignores ticked terms that are not offered.
    QSet<QString> terms = flow->selectedTerms();
    terms.insert("not offered");
    // Adds a ticked term that nothing offers.
    flow->setSelectedTerms(terms);
    ASSERT_EQ(terms.size(), 2);   // "old school" and the one not offered
    // Of the two ticked terms only "old school" is offered, so the label says one.
    EXPECT_EQ(step.selectedCountLabel()->text(), "1 keyword selected.");
}

// The step follows a discovery's saves by what they name: another app's ideas
// read nothing, the app's ideas only themselves. A failed read keeps the ideas
// offered and says so; the next save reads everything again.
TEST_F(OnboardingStepTest, TheStepReadsWhatTheSavesNameAndSaysWhenItCannot) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    const TrackedApp other = addApp(556, "Other", clock->now());
    chooseApp(app);
    // Reads of a table fail from the end of the next save on.
    std::optional<const char *> refuse;
    std::optional<StoreTest::RefusedReads> refused;
    // Connected before the step is built, so this handler runs before the step's own. The refusal
    // is in place when the step reads.
    QObject::connect(&context(), &ModelContext::didSave, &context(), [&] {
        if (refuse)
            refused.emplace(context(), *refuse);
    });
    OnboardingKeywordsStep step(app, *flow);
    auto *readError = step.findChild<QWidget *>("onboarding.readError");
    ASSERT_NE(readError, nullptr);
    // Full reads so far, the baseline for the checks below.
    const int fullReads = step.keywords().fullReads();
    for (const char *term : {"retro", "film", "camera"})
        suggest(app, term, 5);   // a discovery's saves, in one turn
    applySaves();
    // Three saves, each naming one of this app's suggestions: three named reads and no full one.
    EXPECT_EQ(step.keywords().namedReads(), 3);
    // The tracked-app table is refused, but the save is for the other app. The step reads nothing,
    // so it neither fails nor reports an error.
    refuse = "ZTRACKEDAPP";
    suggest(other, "lens", 7);
    applySaves();
    EXPECT_EQ(step.keywords().fullReads(), fullReads);
    EXPECT_EQ(step.keywords().namedReads(), 3);
    EXPECT_EQ(termsOf(step.keywords().offered()), (QStringList{"camera", "film", "retro"}));
    EXPECT_FALSE(runner->lastErrorMessage());
    EXPECT_TRUE(readError->isHidden());

    refused.reset();
    // This app's suggestion is saved while the suggestion table is refused. The read fails, the
    // three ideas stay offered, and the read-error line and the runner's error message both show.
    refuse = "ZKEYWORDSUGGESTION";
    suggest(app, "grain", 6);
    applySaves();
    EXPECT_EQ(termsOf(step.keywords().offered()), (QStringList{"camera", "film", "retro"}));
    EXPECT_TRUE(step.keywords().readFailed());
    EXPECT_FALSE(readError->isHidden());
    EXPECT_TRUE(runner->lastErrorMessage());

    refused.reset();
    refuse.reset();
    // The first save after a failure, even one for another app, reads everything. "grain" then
    // appears, ahead of the others by its score of 6.
    suggest(other, "zoom", 1);   // nothing shown, but the save after a failure reads everything
    applySaves();
    EXPECT_EQ(termsOf(step.keywords().offered()), (QStringList{"grain", "camera", "film", "retro"}));
    EXPECT_TRUE(readError->isHidden());
}

TEST_F(OnboardingStepTest, WhileTheAppsDiscoveryRunsTheStepSaysSo) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    chooseApp(app);
    // Held store requests keep the discovery running until `releaseHeld`.
    appStore->hold();
    discovery->queue().enqueue(DiscoveryRequest{app.persistentID, "us", true, std::nullopt});
    QCoreApplication::processEvents();
    ASSERT_TRUE(discovery->isDiscovering(app.persistentID));

    OnboardingKeywordsStep step(app, *flow);
    showWindow(step, {492, 340});
    // While the app's discovery runs, the empty state says so and the still-looking line shows.
    EXPECT_EQ(step.emptyText()->text(), OnboardingKeywordsStep::discoveringText());
    EXPECT_TRUE(step.stillLooking()->isVisible());
    suggest(app, "film", 9, {"title"});
    applySaves();
    EXPECT_TRUE(step.showsList());
    // Ideas arriving show the list, but the line stays while the discovery runs.
    EXPECT_TRUE(step.stillLooking()->isVisible());

    // Cancelling first and then releasing the held requests lets the discovery end. The settle
    // lets the step see it.
    discovery->cancel(app.persistentID);
    appStore->releaseHeld();
    settle();
    EXPECT_FALSE(discovery->isDiscovering(app.persistentID));
    EXPECT_FALSE(step.stillLooking()->isVisible());
}

// --- permissions step ----------------------------------------------------------------

TEST_F(OnboardingStepTest, TheAlertBoxFollowsTheSettingAndThePermission) {
    using Status = NotificationAuthorizationStatus;
    struct Case { Status status; bool grants; std::optional<bool> setting; bool shownOn; int requests; };
    // Each case gives status, grant, stored setting, expected box and expected requests. No stored
    // setting with an authorized status gives a checked box and one request. A stored false, a
    // denied status or a provisional one each leave the box off with no request.
    const Case cases[] = {
        {Status::authorized, true, std::nullopt, true, 1},   // on, and the handler's request runs once
        {Status::authorized, true, false, false, 0},
        {Status::denied, false, true, false, 0},
        {Status::provisional, true, true, false, 0},
    };
    for (const Case &c : cases) {
        center->status = c.status;
        center->grants = c.grants;
        // Request count reset per case, so each case counts only its own step.
        center->requests = 0;
        if (c.setting)
            defaults.setValue(TrackingSettingsKeys::notificationsEnabled, *c.setting);
        else
            defaults.remove(TrackingSettingsKeys::notificationsEnabled);
        OnboardingPermissionsStep step(onboardingServices());
        showWindow(step, {492, 340});
        settle();
        EXPECT_EQ(step.notificationsBox()->isChecked(), c.shownOn);
        EXPECT_EQ(center->requests, c.requests);
        // The stored setting after the step is exactly what the case put there.
        EXPECT_EQ(defaults.storedBool(TrackingSettingsKeys::notificationsEnabled), c.setting);   // never written here
    }
}

TEST_F(OnboardingStepTest, RefusedAlertsSnapBackAndTheCaptionSaysNoServiceAnswered) {
    // With no service granting alerts, the caption says so from the start.
    center->status = NotificationAuthorizationStatus::denied;
    center->grants = false;
    OnboardingPermissionsStep step(onboardingServices());
    showWindow(step, {492, 340});
    settle();
    EXPECT_EQ(step.notificationsCaption()->text(),
              "No notification service answered on this desktop, so Vemra cannot show alerts.");
    clickBox(step.notificationsBox());
    settle();
    // The click asks once, and being refused, the box returns to unchecked.
    EXPECT_EQ(center->requests, 1);
    EXPECT_FALSE(step.notificationsBox()->isChecked());

    // Now the service grants, so the next click keeps the box checked and the caption describes
    // the alerts.
    center->status = NotificationAuthorizationStatus::authorized;
    center->grants = true;
    clickBox(step.notificationsBox());
    settle();
    EXPECT_TRUE(step.notificationsBox()->isChecked());
    EXPECT_EQ(step.notificationsCaption()->text(),
              "A notification when you enter the Top 10, leave it, or move five places or more.");
    // Switching it off changes only the box.
    clickBox(step.notificationsBox());
    EXPECT_FALSE(step.notificationsBox()->isChecked());
    // Unchecking asks nothing more, and the setting is never written by the step.
    EXPECT_EQ(center->requests, 2);
    EXPECT_FALSE(defaults.contains(TrackingSettingsKeys::notificationsEnabled));
}

TEST_F(OnboardingStepTest, TheLoginBoxShowsTheItemAndChangesItAtOnce) {
    loginItem.enabled = true;
    OnboardingPermissionsStep step(onboardingServices());
    showWindow(step, {492, 340});
    settle();
    // The box starts from the login item's current state, and showing it makes no change call.
    EXPECT_TRUE(step.launchAtLoginBox()->isChecked());
    EXPECT_TRUE(loginItem.changes.isEmpty());   // not registered again

    // One click sends one change, to off, and the item follows.
    clickBox(step.launchAtLoginBox());
    EXPECT_EQ(loginItem.changes, QList<bool>{false});
    EXPECT_FALSE(loginItem.enabled);

    // A change that fails shows the real state again.
    loginItem.fails = true;
    // The change to on is attempted and fails. The box and `launchAtLogin()` both report off, the
    // item's real state.
    clickBox(step.launchAtLoginBox());
    EXPECT_EQ(loginItem.changes, (QList<bool>{false, true}));
    EXPECT_FALSE(step.launchAtLoginBox()->isChecked());
    EXPECT_FALSE(step.launchAtLogin());
}
