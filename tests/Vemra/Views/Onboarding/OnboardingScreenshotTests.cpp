// Each step of the first-run sheet rendered in light and dark to
// <build>/screenshots/onboarding-sheet-<state>-<light|dark>.png.
#include "Vemra/Views/Onboarding/OnboardingAppStep.h"
#include "Vemra/Views/Onboarding/OnboardingView.h"

#include "Vemra/Views/Apps/AddAppModel.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "OnboardingFixture.h"

#include <QLineEdit>

using namespace Vemra;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

// Each `render` call makes a new sheet per scheme and drives it to one state. `app` is the tracked
// app picked by the states from the market state on.
class OnboardingScreenshots : public OnboardingTest::OnboardingFixture {
protected:
    // Builds the sheet afresh in each scheme, brings it to its state with
    // `prepare`, checks that it shows that step whole (only texts in `mayCut`
    // may be cut) with its error line only on an error, and writes its grab.
    void render(const QString &state, OnboardingStep step, const std::function<void(OnboardingView &)> &prepare,
                bool error = false, const QStringList &mayCut = {}) {
        // A fresh sheet for each scheme, so nothing chosen or typed in the light pass carries into
        // the dark one. The scheme override and the palette both come from the same `scheme`
        // value.
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setSchemeOverride(scheme);
            OnboardingView sheet(onboardingServices());
            sheet.setPalette(Appearance::widgetPalette(scheme));
            sheet.setFont(TypeScale::body());
            sheet.show();
            // Lets the show and layout events run before `prepare` acts on the sheet.
            QCoreApplication::processEvents();
            prepare(sheet);
            // Moves the animation driver on by 400 before any check. The layout check and the grab
            // then see the sheet after that much animation time, not partway through a step
            // change.
            animations->advance(400);
            QCoreApplication::processEvents();
            // `mayCut` goes both to the layout check and to the grab. The long title in the
            // app-results state may be elided without failing the whole-layout check.
            EXPECT_TRUE(ViewTest::laidOutWhole(sheet, mayCut)) << state.toStdString();
            EXPECT_EQ(sheet.flow().step(), step) << state.toStdString();
            // `isVisibleTo(&sheet)` judges the error line against the sheet itself, not against
            // the top-level window.
            EXPECT_EQ(sheet.errorLabel()->isVisibleTo(&sheet), error) << state.toStdString();
            if (error) {
                EXPECT_FALSE(sheet.errorLabel()->text().isEmpty());
            }
            ViewTest::saveScreenshot(sheet, QStringLiteral("onboarding-sheet-%1-%2")
                                                .arg(state, scheme == ColorScheme::light ? "light" : "dark"),
                                     mayCut);
            // Cancels any discovery for `app` that this pass left running, then settles. The next
            // scheme's sheet then starts with nothing in flight.
            discovery->cancel(app.persistentID);
            settle();
        }
        // Leaves the light scheme in force after both passes.
        Appearance::shared().setSchemeOverride(ColorScheme::light);
    }
    // Typing into the app step's query field only starts a search after the debounce, so the
    // settle waits `AddAppModel::debounceSeconds`. Only valid while the sheet is on the app step,
    // since `qobject_cast` yields null for any other step widget.
    void search(OnboardingView &sheet, const QString &text) {
        qobject_cast<OnboardingAppStep *>(sheet.stepWidget())->queryField()->setText(text);
        settle(AddAppModel::debounceSeconds);
    }
    // To the keywords step with the app chosen in the US.
    void toKeywords(OnboardingView &sheet) {
        // The market is set before the pick, so both the pick and the advance use the US
        // storefront. The pick puts the flow on the market step, and the one advance moves it on
        // to keywords.
        sheet.flow().setMarket(*Storefronts::storefront("us"));
        sheet.flow().pick(app.summary());
        QCoreApplication::processEvents();
        sheet.flow().advance();
        QCoreApplication::processEvents();
    }

    // Assigned by the test before the market state. Earlier renders only pass its default
    // `persistentID` to the discovery cancel.
    TrackedApp app;
};

} // namespace

TEST_F(OnboardingScreenshots, EachStepInBothSchemes) {
    // Six listings for "film" fill the result list. The third one's long title is the one the
    // app-results state lets elide.
    appStore->setSearchResults("film", {listing(1, "Film Camera"), listing(2, "Filmic Pro"),
                                        listing(3, "Film Camera — Vintage Filters, Light Leaks and Grain for Photos"),
                                        listing(4, "Darkroom"), listing(5, "VSCO"), listing(6, "Lightroom")});
    // Untouched sheet: the app step with its hint.
    render("app-hint", OnboardingStep::app, [](OnboardingView &) {});
    render("app-results", OnboardingStep::app, [this](OnboardingView &sheet) {
        search(sheet, "film");
        // One row for each of the six stored listings.
        EXPECT_EQ(sheet.findChildren<AppResultRow *>().size(), 6);
    }, false, {"Film Camera — Vintage Filters, Light Leaks and Grain for Photos"});
    // A query with no stored results shows the nothing-found message, still on the app step with
    // no error line.
    render("app-nothing-found", OnboardingStep::app, [this](OnboardingView &sheet) { search(sheet, "nothing like it"); });

    app = addApp(555, "Film Camera — Vintage Filters", clock->now(), {"us"});
    // Picking moves the flow to the market step. Choosing "de" shows the picker on a market other
    // than the default.
    render("market", OnboardingStep::market, [this](OnboardingView &sheet) {
        sheet.flow().pick(app.summary());
        sheet.flow().setMarket(*Storefronts::storefront("de"));
    });
    // Rendered before any suggestion is stored, so the keywords step shows its empty state.
    render("keywords-empty", OnboardingStep::keywords, [this](OnboardingView &sheet) { toKeywords(sheet); });

    // Suggestions are stored with mixed scores and sources. The three "title" ideas (film camera
    // 9, vintage filters 8, camera filters 3) are the ones the preselection ticks; the others
    // appear unticked below them.
    suggest(app, "film camera", 9, {"title"});
    suggest(app, "vintage filters", 8, {"title"});
    suggest(app, "retro camera app", 10, {"autocomplete"});
    suggest(app, "light leaks", 7, {"competitorTitle"});
    suggest(app, "grain", 6, {"description"});
    suggest(app, "disposable camera", 5, {"autocomplete", "competitorTitle"});
    suggest(app, "old photo look", 4, {"combination"});
    suggest(app, "camera filters", 3, {"title"});
    suggest(app, "analog", 2, {"search"});
    render("keywords", OnboardingStep::keywords, [this](OnboardingView &sheet) { toKeywords(sheet); });
    render("keywords-own-term", OnboardingStep::keywords, [this](OnboardingView &sheet) {
        toKeywords(sheet);
        // The double space and capital letters show the own-term offer in normal form, "film
        // look".
        sheet.findChild<QLineEdit *>("onboarding.keywordQuery")->setText("Film  Look");
    });
    // One advance past keywords reaches permissions. The settle lets the permission checks the
    // step starts finish before the grab.
    render("permissions", OnboardingStep::permissions, [this](OnboardingView &sheet) {
        toKeywords(sheet);
        sheet.flow().advance();
        QCoreApplication::processEvents();
        settle();
    });
    // The advance runs while a write lock on the store is held, and the lock is released before
    // settling. The state expected is the keywords step with a non-empty error line shown.
    render("error", OnboardingStep::keywords, [this](OnboardingView &sheet) {
        sheet.flow().pick(app.summary());
        {
            StoreTest::WriteLockHolder lock(context(), storePath());
            sheet.flow().advance();
        }
        settle();
    }, true);
}
