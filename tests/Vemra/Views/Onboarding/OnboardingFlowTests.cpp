// The first-run sheet's frame and step machine over an on-disk store: what it
// writes, which events it sends, how it closes and how it fails.
#include "Vemra/Views/Onboarding/OnboardingAppStep.h"
#include "Vemra/Views/Onboarding/OnboardingKeywordsStep.h"
#include "Vemra/Views/Onboarding/OnboardingMarketStep.h"
#include "Vemra/Views/Onboarding/OnboardingView.h"

#include "Vemra/Views/Apps/AddAppModel.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "OnboardingFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using AppStoreClient::Storefront;
using Op = TestSupport::FakeAppStoreSearching::Operation;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

// A fixture over the scripted App Store and the fixture's own discovery service, so tests read the
// calls made and the events sent instead of real requests.
class OnboardingFlowTest : public OnboardingTest::OnboardingFixture {
protected:
    using SentEvent = AppsViewTest::SentEvent;

    std::unique_ptr<OnboardingView> openSheet() {
        auto sheet = std::make_unique<OnboardingView>(onboardingServices());
        sheet->open();
        // Lets the work queued by open() run before the test looks at the sheet.
        QCoreApplication::processEvents();
        return sheet;
    }
    OnboardingAppStep *appStep(OnboardingView &sheet) { return qobject_cast<OnboardingAppStep *>(sheet.stepWidget()); }
    // Types into the app step and lets the debounced search answer.
    void search(OnboardingView &sheet, const QString &text) {
        appStep(sheet)->queryField()->setText(text);
        // Advancing the virtual clock by the debounce interval lets the debounced search fire and
        // its answer arrive.
        settle(AddAppModel::debounceSeconds);
    }
    void choose(OnboardingView &sheet, int row = 0) {
        auto *step = appStep(sheet);
        ASSERT_TRUE(step);
        // The requested row must exist before it is clicked.
        ASSERT_GT(step->resultRows().size(), row);
        QTest::mouseClick(step->resultRows()[row]->actionButton(), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    void chooseMarket(OnboardingView &sheet, const QString &code) {
        auto *step = qobject_cast<OnboardingMarketStep *>(sheet.stepWidget());
        ASSERT_TRUE(step);
        const auto entries = StorefrontPicker::entries({});
        // Emitting activated with the index of the storefront in the picker's entries stands for
        // the user choosing it.
        emit step->picker()->menu()->activated(
            int(entries.indexOf(std::optional<Storefront>(*Storefronts::storefront(code)))));
    }
    void press(QAbstractButton *button) {
        // Only a visible and enabled button may be pressed, so a test cannot reach a step through
        // a control the user could not use.
        ASSERT_TRUE(button->isVisible() && button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    std::vector<SentEvent> eventsNamed(const QString &name) {
        // Collects the sent events with this name, in the order they were sent.
        std::vector<SentEvent> out;
        for (const auto &event : analytics.sent())
            if (event.name == name)
                out.push_back(event);
        return out;
    }
};

} // namespace

TEST(OnboardingSteps, TextsAndNamesOfEachStep) {
    struct Case { OnboardingStep step; QString title; std::optional<QString> primary; QString name; };
    // The app step has no primary button title, because picking a result moves the flow on by
    // itself.
    const Case cases[] = {
        {OnboardingStep::app, "Which app are we watching?", std::nullopt, "app"},
        {OnboardingStep::market, "Which country's App Store?", "Continue", "market"},
        {OnboardingStep::keywords, "What should it rank for?", "Start tracking", "keywords"},
        {OnboardingStep::permissions, "Two last questions.", "Done", "permissions"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(OnboardingSteps::title(c.step), c.title);
        EXPECT_EQ(OnboardingSteps::primaryButtonTitle(c.step), c.primary);
        EXPECT_EQ(OnboardingSteps::analyticsName(c.step), c.name);
        // Converting each step to its raw value and back must give the same step.
        EXPECT_EQ(OnboardingSteps::fromRawValue(OnboardingSteps::rawValue(c.step)), c.step);
    }
    // The tray is named only where the desktop has one.
    EXPECT_EQ(OnboardingSteps::subtitle(OnboardingStep::permissions, true),
              "Vemra only tracks while it runs, which is why it lives in the system tray.");
    EXPECT_EQ(OnboardingSteps::subtitle(OnboardingStep::permissions, false),
              "Vemra only tracks while it runs, which on this desktop means while its window is open.");
    // -1 and 4 match no step, so converting them gives no value.
    EXPECT_EQ(OnboardingSteps::fromRawValue(-1), std::nullopt);
    EXPECT_EQ(OnboardingSteps::fromRawValue(4), std::nullopt);
}

// Skip on the first step ends the sheet with no app, still stores the completion flag and reports
// completed false at step "app".
TEST_F(OnboardingFlowTest, SkipOnTheFirstStepRecordsTheFlagAndClosesWithoutAnApp) {
    auto sheet = openSheet();
    QSignalSpy finished(sheet.get(), &OnboardingView::onboardingFinished);
    EXPECT_FALSE(sheet->primaryButton()->isVisible());   // picking a result moves on
    EXPECT_EQ(sheet->skipButton()->accessibleName(), "Skip setup");

    press(sheet->skipButton());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].value<std::optional<TrackedApp>>().has_value());
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(defaults.storedBool(ViewSettingsKeys::onboardingCompleted), true);
    const auto events = eventsNamed("onboarding_finished");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].params["completed"], false);
    EXPECT_EQ(events[0].params["step"], "app");
    EXPECT_EQ(events[0].params["has_app"], false);
}

// Neither Escape nor a close request hides the sheet, and neither writes the completion flag.
TEST_F(OnboardingFlowTest, EscapeAndTheWindowsCloseRequestDoNotDismiss) {
    auto sheet = openSheet();
    QTest::keyClick(appStep(*sheet)->queryField(), Qt::Key_Escape);
    EXPECT_TRUE(sheet->isVisible());
    sheet->close();
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_FALSE(defaults.contains(ViewSettingsKeys::onboardingCompleted));
}

// The app is stored in the flow's market at pick time ("gb"); "Continue" then replaces its markets
// with the one chosen on the market step.
TEST_F(OnboardingFlowTest, ANewAppIsStoredInTheMarketOfThePickAndTakesTheMarketChosenNext) {
    appStore->setSearchResults("film", {listing(555, "Film Camera")});
    auto sheet = openSheet();
    sheet->flow().setMarket(*Storefronts::storefront("gb"));   // the user's region at pick time
    search(*sheet, "film");
    choose(*sheet);

    const auto stored = StoreTest::read(context().trackedApp(555));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->storefrontCode, "gb");
    EXPECT_EQ(stored->storefrontCodes, QStringList{"gb"});
    EXPECT_EQ(stored->name, "Film Camera");
    EXPECT_EQ(stored->addedAt, clock->now());
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::market);
    const auto added = eventsNamed("app_added");
    ASSERT_EQ(added.size(), 1u);
    EXPECT_EQ(added[0].params["market"], "gb");
    EXPECT_EQ(added[0].params["source"], "onboarding");

    // The market step shows the app and the flow's market; "Continue" replaces the markets.
    EXPECT_EQ(ViewTest::child<TextLabel>(*sheet, "onboarding.marketAppName")->text(), "Film Camera");
    EXPECT_EQ(sheet->primaryButton()->text(), "Continue");
    chooseMarket(*sheet, "de");
    EXPECT_EQ(sheet->flow().market().code(), "de");
    press(sheet->primaryButton());
    const auto moved = StoreTest::read(context().trackedApp(555));
    EXPECT_EQ(moved->storefrontCode, "de");
    EXPECT_EQ(moved->storefrontCodes, QStringList{"de"});
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::keywords);
    // The forced discovery of that market has been queued (and runs on its own).
    settle();
    // Settling runs the queued discovery, whose first lookup is for app 555 in "de".
    ASSERT_FALSE(appStore->calls(Op::lookup).isEmpty());
    EXPECT_EQ(appStore->calls(Op::lookup)[0].id, 555);
    EXPECT_EQ(appStore->calls(Op::lookup)[0].storefront.code(), "de");
}

// An app already in the store is reused: no second row, no rename from the listing, no app_added
// event, and the flow takes its first stored market, "fr".
TEST_F(OnboardingFlowTest, PickingAStoredAppCreatesNothingAndTakesItsPrimaryMarket) {
    addApp(555, "Film Camera", clock->now().addDays(-3), {"fr", "us"});
    appStore->setSearchResults("film", {listing(555, "Film Camera (new name)")});
    auto sheet = openSheet();
    search(*sheet, "film");
    choose(*sheet);
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::market);
    EXPECT_EQ(sheet->flow().market().code(), "fr");
    EXPECT_EQ(StoreTest::rows(context(), "ZTRACKEDAPP"), 1);
    EXPECT_EQ(StoreTest::read(context().trackedApp(555))->name, "Film Camera");
    EXPECT_TRUE(eventsNamed("app_added").empty());
}

// A refused read fails the lookup and a held write lock fails the save; both leave the flow on the
// app step with an error, and only the later successful pick sends app_added.
TEST_F(OnboardingFlowTest, AFailedLookupOrSaveKeepsTheAppStepAndAPickAfterwardsStoresAndReportsOnce) {
    appStore->setSearchResults("film", {listing(555, "Film Camera")});
    auto sheet = openSheet();
    search(*sheet, "film");
    {
        StoreTest::RefusedReads refused(context(), "ZTRACKEDAPP");
        choose(*sheet);
    }
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::app);
    EXPECT_EQ(sheet->errorLabel()->text(), "The app could not be looked up.");
    EXPECT_TRUE(sheet->errorLabel()->isVisible());

    {
        StoreTest::WriteLockHolder lock(context(), storePath());
        choose(*sheet);
    }
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::app);
    EXPECT_EQ(sheet->errorLabel()->text(), "Vemra could not save this. Your changes are not stored.");
    EXPECT_TRUE(runner->lastErrorMessage().has_value());
    EXPECT_EQ(StoreTest::rows(context(), "ZTRACKEDAPP"), 0);
    // No pending changes remain, so the failed insert does not ride along with the next save.
    EXPECT_FALSE(context().hasChanges());

    // The failed insert was rolled back: the next pick inserts, saves and sends its event.
    choose(*sheet);
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::market);
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    EXPECT_EQ(StoreTest::rows(context(), "ZTRACKEDAPP"), 1);
    EXPECT_EQ(eventsNamed("app_added").size(), 1u);
}

// The step still advances to keywords when the market save fails, but the error shows, the stored
// markets stay ["us"] and no discovery is queued.
TEST_F(OnboardingFlowTest, AFailedMarketSaveShowsOnTheKeywordsStepAndQueuesNoDiscovery) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now(), {"us"});
    appStore->setSearchResults("film", {listing(555, "Film Camera")});
    auto sheet = openSheet();
    search(*sheet, "film");
    choose(*sheet);
    chooseMarket(*sheet, "de");
    {
        StoreTest::WriteLockHolder lock(context(), storePath());
        press(sheet->primaryButton());
    }
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::keywords);
    EXPECT_EQ(sheet->errorLabel()->text(), "Vemra could not save this. Your changes are not stored.");
    EXPECT_EQ(StoreTest::read(context().trackedApp(555))->storefrontCodes, QStringList{"us"});
    settle();
    EXPECT_TRUE(appStore->calls(Op::lookup).isEmpty());
    EXPECT_FALSE(discovery->queue().isDraining());
    (void)app;
}

// The suggestions cover a plain case, a dismissed one, one in another market and one for a term
// already tracked, so the test can show which ticked terms become keywords.
TEST_F(OnboardingFlowTest, StartTrackingTracksTheTickedOpenSuggestionsAndChecksThemOnce) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now(), {"us"});
    suggest(app, "film camera", 9);
    suggest(app, "retro", 7);
    suggest(app, "grain", 5);
    suggest(app, "old dismissed", 8, {"autocomplete"}, "us", true);
    suggest(app, "in germany", 8, {"autocomplete"}, "de");
    addKeyword(app, "already");
    suggest(app, "already", 6);
    appStore->setSearchResults("film", {listing(555, "Film Camera")});

    auto sheet = openSheet();
    search(*sheet, "film");
    choose(*sheet);
    press(sheet->primaryButton());
    // Cancels the discovery that "Continue" queued for this app before the clock runs.
    discovery->cancel(app.persistentID);
    settle();
    ASSERT_EQ(sheet->flow().step(), OnboardingStep::keywords);
    EXPECT_EQ(sheet->primaryButton()->text(), "Start tracking");
    // Three dots in the accent colour mark steps one to three as reached; the fourth, not yet
    // reached, uses the control edge colour.
    EXPECT_EQ(sheet->progress()->dotColors(),
              (QList<PaletteRole>{PaletteRole::Brass, PaletteRole::Brass, PaletteRole::Brass, PaletteRole::ControlEdge}));
    EXPECT_EQ(sheet->progress()->accessibleName(), "Step 3 of 4");

    // Of these six terms, only "film camera" and "grain" are open suggestions for "us" that are
    // not yet tracked; the dismissed one, the one in "de" and the one never offered are skipped,
    // and "already" is not added a second time.
    sheet->flow().setSelectedTerms({"film camera", "grain", "old dismissed", "in germany", "already", "never offered"});
    appStore->clearCalls();
    press(sheet->primaryButton());
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::permissions);

    QStringList tracked;
    for (const auto &keyword : StoreTest::read(context().keywords(app.persistentID, "us")))
        tracked << keyword.term;
    EXPECT_EQ(tracked, (QStringList{"already", "film camera", "grain"}));
    const auto added = eventsNamed("keywords_added");
    ASSERT_EQ(added.size(), 1u);
    // The count covers only the two new keywords, not the already tracked one.
    EXPECT_EQ(added[0].params["count"], 2);
    EXPECT_EQ(added[0].params["source"], "onboarding");
    // The first rank check of the two new keywords only.
    settle(5);
    QStringList checked;
    for (const auto &call : appStore->calls(Op::ranking))
        checked << call.term;
    checked.sort();
    EXPECT_EQ(checked, (QStringList{"film camera", "grain"}));

    // "Done" completes.
    EXPECT_EQ(sheet->skipButton()->accessibleName(), "Close");
    QSignalSpy finished(sheet.get(), &OnboardingView::onboardingFinished);
    press(sheet->primaryButton());
    ASSERT_EQ(finished.size(), 1);
    EXPECT_EQ(finished[0][0].value<std::optional<TrackedApp>>()->adamID, 555);
    const auto done = eventsNamed("onboarding_finished");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].params["completed"], true);
    EXPECT_EQ(done[0].params["step"], "permissions");
    EXPECT_EQ(done[0].params["has_app"], true);
}

// With nothing ticked, "Start tracking" stores no keywords and sends no event; closing on the last
// step still counts as not completed.
TEST_F(OnboardingFlowTest, NothingTickedTracksNothingAndCloseOnTheLastStepIsNotComplete) {
    const TrackedApp app = addApp(555, "Film Camera", clock->now(), {"us"});
    suggest(app, "retro", 7);
    appStore->setSearchResults("film", {listing(555, "Film Camera")});
    auto sheet = openSheet();
    search(*sheet, "film");
    choose(*sheet);
    press(sheet->primaryButton());
    discovery->cancel(app.persistentID);
    settle();
    sheet->flow().setSelectedTerms({});
    press(sheet->primaryButton());
    EXPECT_EQ(sheet->flow().step(), OnboardingStep::permissions);
    // These services know of no system tray, and the sheet does not promise one.
    EXPECT_EQ(sheet->subtitleLabel()->text(),
              "Vemra only tracks while it runs, which on this desktop means while its window is open.");
    EXPECT_TRUE(StoreTest::read(context().keywords(app.persistentID)).empty());
    EXPECT_TRUE(eventsNamed("keywords_added").empty());

    press(sheet->skipButton());
    const auto done = eventsNamed("onboarding_finished");
    ASSERT_EQ(done.size(), 1u);
    EXPECT_EQ(done[0].params["completed"], false);
    EXPECT_EQ(done[0].params["step"], "permissions");
}

// The flow itself, without a view: the primary action is a no-op without an app, and once the app
// is deleted the flow can still advance and finishes with no app.
TEST_F(OnboardingFlowTest, ThePrimaryButtonNeedsAnAppOnTheMarketAndKeywordsSteps) {
    OnboardingFlow flow(onboardingServices());
    EXPECT_FALSE(flow.canAdvance());
    // Without an app the machine cannot leave the app step by its button…
    flow.advance();
    EXPECT_EQ(flow.step(), OnboardingStep::app);
    // …and with an app that is deleted meanwhile, the keywords step shows nothing.
    const TrackedApp app = addApp(555, "Film Camera", clock->now());
    flow.pick(listing(555, "Film Camera"));
    ASSERT_EQ(flow.step(), OnboardingStep::market);
    EXPECT_TRUE(flow.canAdvance());
    EXPECT_TRUE(StoreTest::removeSaved(context(), app));
    flow.advance();
    EXPECT_EQ(flow.step(), OnboardingStep::keywords);
    flow.advance();
    EXPECT_EQ(flow.step(), OnboardingStep::permissions);
    EXPECT_TRUE(flow.canAdvance());
    QSignalSpy finished(&flow, &OnboardingFlow::finished);
    flow.advance();
    ASSERT_EQ(finished.size(), 1);
    EXPECT_FALSE(finished[0][0].value<std::optional<TrackedApp>>().has_value());
    // The flow has already finished, so a second finish sends nothing.
    flow.finish(false);   // once only
    EXPECT_EQ(finished.size(), 1);
}
