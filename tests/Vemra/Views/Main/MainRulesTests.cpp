// The main window's rules: onboarding and the question, the selection, the
// tabs and the detail column, the sheets' flags, the banners.
#include "MainViewFixture.h"

#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Components/AnalyticsPromptBanner.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Main/MainBanners.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Main/MainToolbar.h"

#include <QAbstractButton>
#include <QPointer>
#include <QTest>

using namespace Vemra;

namespace {

class MainRules : public MainViewTests::MainViewFixture {
protected:
    // Returns the empty state's title, or an empty QString when the window's empty state is not an
    // EmptyStateView; qobject_cast also yields null for a null pointer, so a check against a title
    // fails instead of crashing.
    QString emptyTitle() {
        auto *empty = qobject_cast<EmptyStateView *>(view->emptyState());
        return empty ? empty->titleLabel()->text() : QString();
    }
};

// Onboarding shows only when there is no app and no stored flag. In the other three cases the flag
// reads true once the model is built. For example, Case{true, false, false, true} has an app and a
// stored false, so onboarding stays hidden and true is stored.
TEST_F(MainRules, OnboardingShowsOnlyOnAFirstRunAndApprovesAppsAddedWithoutIt) {
    struct Case {
        bool hasApp;
        std::optional<bool> completed;   // none: never stored
        bool shows;
        bool storedAfter;
    };
    // Only the first case shows onboarding; its flag stays unstored, so toBool reads false
    // afterwards.
    for (const Case &c : {Case{false, std::nullopt, true, false}, Case{true, false, false, true},
                          Case{false, true, false, true}, Case{true, std::nullopt, false, true}}) {
        SCOPED_TRACE(testing::Message() << c.hasApp << " " << c.completed.value_or(-1));
        // Cleared each round so a value stored by an earlier case cannot decide this one.
        defaults.remove(ViewSettingsKeys::onboardingCompleted);
        if (c.completed)
            defaults.setValue(ViewSettingsKeys::onboardingCompleted, *c.completed);
        // The app is kept so it can be removed at the end of the round, leaving the next case with
        // no app unless it asks for one.
        std::optional<TrackedApp> app;
        if (c.hasApp)
            app = addApp(100, "Photo Lab");
        // Each case builds a fresh model on the same environment and defaults, without a window.
        MainViewModel rules(environment, defaults);
        EXPECT_EQ(rules.shouldShowOnboarding(), c.shows);
        EXPECT_EQ(defaults.value(ViewSettingsKeys::onboardingCompleted).toBool(), c.storedAfter);
        if (app)
            removeApp(*app);
    }
}

// The analytics question is held back while the onboarding sheet shows and appears once it closes.
// After a decline, a new window shows neither the sheet nor the question.
TEST_F(MainRules, TheQuestionWaitsForOnboardingAndNeverComesBackOnceAnswered) {
    defaults.remove(ViewSettingsKeys::onboardingCompleted);
    // A stored false marks the question as still due.
    defaults.setValue(AnalyticsSettingsKeys::promptShown, false);
    // A QPointer nulls itself if the dialog is deleted. It is reset before the second window, so a
    // non-null value there means the factory ran again.
    QPointer<QDialog> onboarding;
    std::function<void(std::optional<PersistentID>)> finish;
    // The factory keeps the dialog and its finish callback, so the test decides when and how
    // onboarding ends.
    viewFactories.onboardingSheet = [&](const VemraEnvironment &, auto onFinished, QWidget *parent) {
        onboarding = new QDialog(parent);
        finish = std::move(onFinished);
        return onboarding.data();
    };
    makeView();
    ASSERT_TRUE(onboarding);
    EXPECT_TRUE(onboarding->isVisible());
    EXPECT_TRUE(model().showsOnboarding());
    EXPECT_FALSE(model().showsAnalyticsPrompt());
    EXPECT_EQ(view->banners()->promptBanner(), nullptr);

    // Onboarding picked an app; the sheet closes itself.
    const TrackedApp app = addApp(100, "Photo Lab");
    // The app is reported through the callback before the dialog closes. That is how the model
    // comes to select it.
    finish(app.persistentID);
    onboarding->accept();
    pass();
    EXPECT_EQ(model().selectedAppID(), app.persistentID);
    EXPECT_FALSE(model().showsOnboarding());
    ASSERT_NE(view->banners()->promptBanner(), nullptr);
    EXPECT_TRUE(view->banners()->isVisible());

    // Declining stores the answer; the prompt leaves over 0.25 s.
    view->banners()->promptBanner()->declineButton()->click();
    EXPECT_FALSE(model().showsAnalyticsPrompt());
    pass(300);
    EXPECT_EQ(view->banners()->promptBanner(), nullptr);
    EXPECT_FALSE(view->banners()->isVisible());
    // A decline stores that the question was shown and leaves sharing off.
    EXPECT_TRUE(defaults.value(AnalyticsSettingsKeys::promptShown).toBool());
    EXPECT_FALSE(defaults.value(AnalyticsSettingsKeys::enabled).toBool());

    // A new window decides anew: no onboarding, no question.
    onboarding = nullptr;
    makeView();
    // With an app now stored and the question answered, the new window makes no sheet and asks
    // nothing.
    EXPECT_FALSE(onboarding);
    EXPECT_FALSE(model().showsAnalyticsPrompt());
}

// No onboardingSheet factory is set here, so no sheet is made and nothing holds the question back.
TEST_F(MainRules, WithoutAnOnboardingSheetTheQuestionShowsAtOnce) {
    defaults.remove(ViewSettingsKeys::onboardingCompleted);
    defaults.setValue(AnalyticsSettingsKeys::promptShown, false);
    makeView();
    EXPECT_FALSE(model().showsOnboarding());
    EXPECT_TRUE(model().showsAnalyticsPrompt());
    // Sharing stores both keys as true, unlike the decline above, which leaves enabled false.
    view->banners()->promptBanner()->shareButton()->click();
    pass(300);
    EXPECT_TRUE(defaults.value(AnalyticsSettingsKeys::promptShown).toBool());
    EXPECT_TRUE(defaults.value(AnalyticsSettingsKeys::enabled).toBool());
}

// The question slides in when the onboarding sheet has closed and out when it
// is answered, the split view below moving with it; with reduce motion the
// room opens and closes at once.
TEST_F(MainRules, TheQuestionSlidesInAndOutWithTheContentBelowItAndAtOnceUnderReduceMotion) {
    // Runs once animated and once under reduce motion. The override is set on the shared
    // Appearance before each round's window is built.
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        Appearance::shared().setReduceMotionOverride(reduce);
        defaults.remove(QStringLiteral("onboardingCompleted"));
        defaults.setValue(QStringLiteral("analyticsPromptShown"), false);
        QPointer<QDialog> onboarding;
        std::function<void(std::optional<PersistentID>)> finish;
        viewFactories.onboardingSheet = [&](const VemraEnvironment &, auto onFinished, QWidget *parent) {
            onboarding = new QDialog(parent);
            finish = std::move(onFinished);
            return onboarding.data();
        };
        makeView();
        ASSERT_TRUE(onboarding);
        // QRect::bottom() is the last row inside the toolbar, so +1 is the first row below it,
        // where the split view sits while no banner shows.
        const int top = view->toolbar()->geometry().bottom() + 1;
        EXPECT_EQ(view->splitView()->y(), top);

        // Onboarding ends without a picked app. The question still follows once the sheet has
        // closed.
        finish(std::nullopt);
        onboarding->accept();
        // At 70 ms the slide-in is under way, so with motion the split view's y lies strictly
        // between top and top + full. Under reduce motion it is already at top + full.
        pass(70);
        ASSERT_TRUE(view->banners()->promptBanner());
        const int comingIn = view->splitView()->y();
        pass(600);
        const int full = view->banners()->promptBanner()->height();
        // A real height is required so the strict in-between checks mean something. For example,
        // with top 50 and full 40, the split view ends at y 90.
        ASSERT_GT(full, 20);
        EXPECT_EQ(view->banners()->height(), full);
        EXPECT_EQ(view->splitView()->y(), top + full);
        if (reduce) {
            EXPECT_EQ(comingIn, top + full);
        } else {   // on its way down
            EXPECT_GT(comingIn, top);
            EXPECT_LT(comingIn, top + full);
        }

        // Declining starts the slide-out. At 70 ms the split view is again strictly between the
        // two positions, or already back at top under reduce motion.
        view->banners()->promptBanner()->declineButton()->click();
        pass(70);
        if (reduce) {
            EXPECT_EQ(view->splitView()->y(), top);
        } else {   // on its way up
            EXPECT_GT(view->splitView()->y(), top);
            EXPECT_LT(view->splitView()->y(), top + full);
        }
        pass(600);
        EXPECT_EQ(view->splitView()->y(), top);
        EXPECT_EQ(view->banners()->promptBanner(), nullptr);
        EXPECT_FALSE(view->banners()->isVisible());
        // The factory captures this round's locals by reference, so it is cleared together with
        // the view before those locals go out of scope.
        view.reset();
        viewFactories.onboardingSheet = {};
    }
}

// Covers all four combinations of a database warning (a temporary store) and a pending question.
TEST_F(MainRules, BannersStackWarningFirstAndTakeNoHeightWithoutOne) {
    struct Case {
        bool temporary;
        bool prompt;
    };
    for (const Case &c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
        SCOPED_TRACE(testing::Message() << c.temporary << c.prompt);
        // This StoreState lives only for one round, so environment.storeState is pointed back at
        // the fixture's own storeState before the round ends.
        StoreState state(c.temporary);
        environment.storeState = &state;
        // The flag is the inverse of the case: a stored true means the question was already asked,
        // so no prompt.
        defaults.setValue(AnalyticsSettingsKeys::promptShown, !c.prompt);
        makeView();
        MainBanners *banners = view->banners();
        EXPECT_EQ(banners->isVisible(), c.temporary || c.prompt);
        EXPECT_EQ(banners->warningBanner() != nullptr, c.temporary);
        EXPECT_EQ(banners->promptBanner() != nullptr, c.prompt);
        if (!c.temporary && !c.prompt) {   // the split view starts right under the toolbar
            EXPECT_EQ(view->splitView()->y(), view->toolbar()->geometry().bottom() + 1);
        }
        // Maps a banner's origin into the banners container. A warning at 0 and a prompt at the
        // warning's height together prove they are stacked with no gap.
        const auto top = [banners](QWidget *banner) { return banner->mapTo(banners, QPoint(0, 0)).y(); };
        if (c.temporary) {
            EXPECT_EQ(banners->warningBanner()->message(), MainViewModel::databaseWarning());
            EXPECT_EQ(top(banners->warningBanner()), 0);
        }
        if (c.temporary && c.prompt) {   // directly under the warning, no gap
            EXPECT_EQ(top(banners->promptBanner()), top(banners->warningBanner()) + banners->warningBanner()->height());
        }
        view.reset();
        environment.storeState = &storeState;
    }
}

// The earliest-added app is selected at first appearance, whatever its keyword count. Its tab
// comes from its own stored preference or the default rule.
TEST_F(MainRules, TheEarliestAppIsSelectedAtAppearanceWithItsInitialTab) {
    // Inserted directly with an added date one day back, so its date is later than the one addApp
    // gives.
    TrackedApp later(200, "Later", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, clock->now().addDays(-1), "us");
    ASSERT_TRUE(StoreTest::insertSaved(context(), later));
    const TrackedApp earliest = addApp(100, "Earliest");   // added 60 days ago
    // Three keywords on the later app; the earliest app has none.
    for (const char *term : {"a", "b", "c"})
        addKeyword(later, term);
    // Stores insights only under the later app's key, so switching to it must read that key.
    preferences.save(KeywordTab(KeywordTab::insights),
                     PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, later.adamID));
    makeView();
    EXPECT_EQ(model().selectedAppID(), earliest.persistentID);
    EXPECT_EQ(KeywordTab::Value(model().tab()), KeywordTab::research);   // fewer than 3 keywords
    ASSERT_NE(view->keywordColumn(), nullptr);
    EXPECT_EQ(view->keywordColumn()->appID(), earliest.persistentID);
    // One check run for the first selection; each later selection adds one.
    EXPECT_EQ(model().selectionChecksStarted(), 1);

    // Another app: a fresh column, its stored tab, the selections cleared, its checks started.
    model().setSelectedKeywordID(42);
    model().setSelectedAppID(later.persistentID);
    pass();
    EXPECT_EQ(KeywordTab::Value(model().tab()), KeywordTab::insights);
    EXPECT_FALSE(model().selectedKeywordID());
    EXPECT_EQ(view->keywordColumn()->appID(), later.persistentID);
    EXPECT_EQ(model().selectionChecksStarted(), 2);
}

// An app deleted outside the window keeps its id selected, but the window shows empty states and
// never that app's column or menu.
TEST_F(MainRules, AStaleSelectionShowsTheEmptyStatesAndNeverAnApp) {
    const TrackedApp first = addApp(100, "First");
    const TrackedApp second = addApp(200, "Second");
    makeView();
    ASSERT_EQ(model().selectedAppID(), first.persistentID);

    // Deleted elsewhere (an assistant): the id stays, the app reads as none.
    removeApp(first);
    pass();
    EXPECT_EQ(model().selectedAppID(), first.persistentID);
    EXPECT_FALSE(model().selectedApp());
    EXPECT_EQ(view->keywordColumn(), nullptr);
    // Another app still exists, so the empty state asks for a selection rather than an app.
    EXPECT_EQ(emptyTitle(), "Select an app.");
    EXPECT_FALSE(view->toolbar()->showsMore());

    removeApp(second);
    pass();
    // With no app left, the title changes and the empty state offers an action button that opens
    // the add-app sheet.
    EXPECT_EQ(emptyTitle(), "No app yet.");
    auto *empty = qobject_cast<EmptyStateView *>(view->emptyState());
    ASSERT_NE(empty->actionButton(), nullptr);
    empty->actionButton()->click();
    pass();
    EXPECT_TRUE(model().isAddingApp());
    ASSERT_NE(view->addAppSheet(), nullptr);
    // Rejecting the sheet clears isAddingApp, so the flag follows the sheet's life.
    view->addAppSheet()->reject();
    pass();
    EXPECT_FALSE(model().isAddingApp());
}

// Removing the selected app from the sidebar moves the selection to the remaining app and rebuilds
// the column for it.
TEST_F(MainRules, RemovingTheSelectedAppFromTheSidebarMovesTheSelection) {
    const TrackedApp first = addApp(100, "First");
    const TrackedApp second = addApp(200, "Second");
    makeView();
    view->sidebar()->remove(first.persistentID);
    pass();
    EXPECT_EQ(model().selectedAppID(), second.persistentID);
    EXPECT_EQ(view->keywordColumn()->appID(), second.persistentID);
}

// The detail column can be toggled only for a tracking keyword or a research suggestion;
// competitors and insights never allow it.
TEST_F(MainRules, DetailFollowsTabAndSelection) {
    const TrackedApp app = addApp(100, "Photo Lab");
    const Keyword keyword = addKeyword(app, "photo editor");
    addSuggestion(app, "photo filter");
    // The one suggestion added above, read back for its id.
    const PersistentID suggestion = app.suggestions(context()).value().front().persistentID;
    makeView();

    struct Case {
        KeywordTab::Value tab;
        bool keyword;
        bool suggestion;
        bool canToggle;
    };
    // For example, research with a keyword but no suggestion cannot toggle, because research's
    // detail follows the suggestion, not the keyword.
    for (const Case &c : {Case{KeywordTab::tracking, false, true, false}, Case{KeywordTab::tracking, true, false, true},
                          Case{KeywordTab::research, true, false, false}, Case{KeywordTab::research, false, true, true},
                          Case{KeywordTab::competitors, true, true, false}, Case{KeywordTab::insights, true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.tab << c.keyword << c.suggestion);
        model().setTab(c.tab);
        model().setSelectedKeywordID(c.keyword ? std::optional(keyword.persistentID) : std::nullopt);
        model().setSelectedSuggestionID(c.suggestion ? std::optional(suggestion) : std::nullopt);
        EXPECT_EQ(model().canToggleDetail(), c.canToggle);
        EXPECT_EQ(view->toolbar()->detailAction()->isEnabled(), c.canToggle);
        // While disabled, the action's tooltip says why instead of offering to show or hide.
        if (!c.canToggle) {
            EXPECT_EQ(view->toolbar()->detailAction()->toolTip(), "Select a keyword to see its detail");
        }
    }

    // Closing, then another selection or another tab, shows it again.
    model().setTab(KeywordTab::tracking);
    model().setSelectedKeywordID(keyword.persistentID);
    EXPECT_TRUE(model().showsDetail());
    EXPECT_EQ(view->toolbar()->detailAction()->toolTip(), "Hide the detail column");
    view->toolbar()->detailAction()->trigger();
    EXPECT_FALSE(model().showsDetail());
    EXPECT_EQ(view->toolbar()->detailAction()->toolTip(), "Show the detail column");
    // Clearing and then setting the same id counts as a new selection and reopens the detail.
    model().setSelectedKeywordID(std::nullopt);
    model().setSelectedKeywordID(keyword.persistentID);
    EXPECT_TRUE(model().showsDetail());
    model().closeDetail();
    model().setTab(KeywordTab::research);
    model().setTab(KeywordTab::tracking);
    EXPECT_TRUE(model().showsDetail());
}

// A stored market is used whenever the storefront table knows the code, even outside the app's
// markets ("fr"). No market, or an unknown one ("zz"), falls back to "gb".
TEST_F(MainRules, ActiveStorefrontIsTheFilterMarketWhenTheTableKnowsIt) {
    TrackedApp app = addApp(100, "Photo Lab", {"gb", "de"});
    MainViewModel rules(environment, defaults);
    struct Case {
        std::optional<QString> market;
        QString expected;
    };
    for (const Case &c : {Case{std::nullopt, "gb"}, Case{"de", "de"}, Case{"zz", "gb"}, Case{"fr", "fr"}}) {
        KeywordFilter filter;
        filter.marketCode = c.market;
        // Each case overwrites the filter stored under the app's adamID. The same model is asked
        // again, so it reads the current stored value.
        preferences.save(filter, PerAppPreferences::key(PerAppPreferences::keywordFilterPrefix, app.adamID));
        EXPECT_EQ(rules.activeStorefront(app).code(), c.expected) << c.market.value_or("none").toStdString();
    }
}

// With no app, the app-bound sheet flags refuse to turn on, and no sheet is built.
TEST_F(MainRules, AppSheetFlagsAreIgnoredWithoutAnApp) {
    makeView();
    model().setAddingKeywords(true);
    model().setShowingDiscovery(true);
    model().setEditingMarkets(true);
    EXPECT_FALSE(model().isAddingKeywords());
    EXPECT_FALSE(model().isShowingDiscovery());
    EXPECT_FALSE(model().isEditingMarkets());
    EXPECT_EQ(view->addKeywordsSheet(), nullptr);
    EXPECT_EQ(view->marketsSheet(), nullptr);
}

// A newly stored app opens discovery in its market, but only after the add-app sheet has closed. A
// known app, or no pick, opens nothing.
TEST_F(MainRules, ANewAppLeadsIntoDiscoveryInItsMarketAndAKnownOneDoesNot) {
    // Sets up discoveryOpenedFor and trackedCallback, which the checks below read.
    recordDiscoverySheets();
    makeView();
    model().setAddingApp(true);
    ASSERT_NE(view->addAppSheet(), nullptr);
    // The sheet stored a new app (primary market "gb"), told the window, then closes.
    TrackedApp added = addApp(300, "New App", {"gb"});
    // True marks the app as newly added; the selection moves to it at once.
    model().appAdded(added.persistentID, true);
    EXPECT_EQ(model().selectedAppID(), added.persistentID);
    EXPECT_TRUE(discoveryOpenedFor.isEmpty());   // never while the add-app sheet shows
    // Only after the sheet closes and events run does discovery open, with the app's market.
    view->addAppSheet()->accept();
    pass();
    ASSERT_EQ(discoveryOpenedFor.size(), 1);
    EXPECT_EQ(discoveryOpenedFor.front(), std::pair(added.persistentID, QString("gb")));
    ASSERT_NE(view->discoverySheet(), nullptr);

    // Tracking from the sheet shows the tracking tab.
    trackedCallback();
    EXPECT_EQ(KeywordTab::Value(model().tab()), KeywordTab::tracking);
    view->discoverySheet()->accept();
    pass();
    EXPECT_FALSE(model().isShowingDiscovery());

    // An app already tracked, or a sheet closed without a pick: nothing follows.
    for (bool pick : {true, false}) {
        model().setAddingApp(true);
        if (pick)
            model().appAdded(added.persistentID, false);
        view->addAppSheet()->reject();
        pass();
        EXPECT_EQ(discoveryOpenedFor.size(), 1);
    }
}

// The shortcuts raise counters on the model, not on a column, so they work with no app selected:
// Ctrl+N once gives 1, Ctrl+F twice gives 2.
TEST_F(MainRules, ShortcutsRaiseTheFocusTokensEvenWithoutAnApp) {
    makeView();
    QTest::keyClick(view.get(), Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    QTest::keyClick(view.get(), Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(model().addFocusToken(), 1);
    EXPECT_EQ(model().searchFocusToken(), 2);
    // A column built later starts from the raised values.
    const TrackedApp app = addApp(100, "Photo Lab");
    model().setSelectedAppID(app.persistentID);
    pass();
    ASSERT_NE(view->keywordColumn(), nullptr);
    // The column is built after the key presses and takes the model's current search token.
    EXPECT_EQ(view->keywordColumn()->searchFocusToken(), 2);
}

} // namespace
