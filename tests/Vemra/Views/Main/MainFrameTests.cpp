// The main window's frame as widgets: the column widths, the detail column,
// the toolbar and its refresh button, and the sheets and detail when their
// records disappear underneath them.
#include "MainViewFixture.h"

#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Keywords/KeywordColumnView.h"
#include "Vemra/Views/Keywords/KeywordDetailView.h"
#include "Vemra/Views/Main/MainBanners.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Main/MainToolbar.h"

#include <QApplication>
#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>
#include <QToolButton>

using namespace Vemra;

namespace {

class MainFrame : public MainViewTests::MainViewFixture {
protected:
    QWidget *host() { return view->splitView()->findChild<QWidget *>("mainSplit.detailHost"); }
    QWidget *content() { return view->splitView()->findChild<QWidget *>("mainSplit.content"); }
};

TEST_F(MainFrame, ColumnsKeepTheirWidthsAndTheDetailSlidesIn) {
    const TrackedApp app = addApp(100, "Photo Lab");
    const Keyword keyword = addKeyword(app, "photo editor");
    makeView({1240, 680});
    EXPECT_EQ(view->sidebar()->width(), MainSplitView::sidebarIdealWidth);
    EXPECT_FALSE(host()->isVisible());

    model().setTab(KeywordTab::tracking);
    model().setSelectedKeywordID(keyword.persistentID);
    // Half-way the column is narrower and translucent, its content still 420 wide.
    pass(60);
    EXPECT_GT(view->splitView()->detailHostWidth(), 0);
    EXPECT_LT(view->splitView()->detailHostWidth(), MainSplitView::detailWidth);
    EXPECT_LT(view->splitView()->detailOpacity(), 1.0);
    EXPECT_EQ(view->detailColumn()->width(), MainSplitView::detailWidth);
    pass(600);
    EXPECT_EQ(host()->width(), MainSplitView::detailWidth);
    EXPECT_GE(content()->width(), MainSplitView::contentMinimumWidth);
    EXPECT_EQ(view->detailColumn()->shown(), MainDetailColumn::Shown::keyword);
    EXPECT_NE(view->detailColumn()->findChild<KeywordDetailView *>(), nullptr);

    // The sidebar gives way down to 200 and no further; the content never under 560.
    view->splitView()->setSizes({50, 2000});
    pass();
    EXPECT_EQ(view->sidebar()->width(), MainSplitView::sidebarMinimumWidth);
    view->splitView()->setSizes({2000, 50});
    pass();
    EXPECT_GE(content()->width(), MainSplitView::contentMinimumWidth);
    EXPECT_EQ(host()->width(), MainSplitView::detailWidth);

    // Hidden: it slides out, then neither divider nor column remains.
    model().closeDetail();
    pass(600);
    EXPECT_FALSE(host()->isVisible());
    EXPECT_FALSE(view->splitView()->findChild<QWidget *>("mainSplit.divider")->isVisible());
}

// On a screen without room for every column at its minimum the detail keeps a
// usable width: the sidebar gives way first (the toolbar brings it back, and so
// does a wider screen), then the middle column scrolls sideways. The window
// never grows past its screen, and no column is laid out under its minimum.
TEST_F(MainFrame, OnSmallScreensTheSidebarGivesWayThenTheContentScrollsAndTheDetailStaysUsable) {
    const Keyword keyword = addKeyword(addApp(100, "Photo Lab"), "photo editor");
    struct Case {
        int screen;
        bool sidebar;        // still shown with the detail open
        int detail;          // the detail column's width
        bool scrolls;        // the middle column scrolls sideways
    };
    for (const Case &c : {Case{1280, true, MainSplitView::detailWidth, false},
                          Case{1024, false, MainSplitView::detailWidth, false},
                          Case{800, false, MainSplitView::detailMinimumWidth, true}}) {
        SCOPED_TRACE(c.screen);
        ViewTest::ScreenSize screen({c.screen, 760});
        ASSERT_TRUE(screen.applied());
        makeView({c.screen, 700});
        const int width = view->width();
        ASSERT_LE(width, c.screen);
        EXPECT_TRUE(view->sidebar()->isVisible());
        model().setTab(KeywordTab::tracking);
        model().setSelectedKeywordID(keyword.persistentID);
        pass(600);

        EXPECT_EQ(view->width(), width);
        EXPECT_EQ(view->sidebar()->isVisible(), c.sidebar);
        if (c.sidebar) {
            EXPECT_GE(view->sidebar()->width(), MainSplitView::sidebarMinimumWidth);
        }
        EXPECT_EQ(host()->width(), c.detail);
        EXPECT_EQ(view->detailColumn()->width(), c.detail);
        // The middle column keeps its minimum, wholly reachable in its scroll area.
        EXPECT_GE(content()->width(), MainSplitView::contentMinimumWidth);
        auto *scroll = view->splitView()->findChild<QScrollArea *>("mainSplit.contentScroll");
        EXPECT_TRUE(scroll);
        const auto scrollsSideways = [scroll] { return scroll && scroll->horizontalScrollBar()->isVisible(); };
        EXPECT_EQ(scrollsSideways(), c.scrolls);
        if (scroll) {
            EXPECT_EQ(scroll->viewport()->width() + scroll->horizontalScrollBar()->maximum(), content()->width());
        }
        // Nothing lies outside the window.
        EXPECT_LE(host()->mapTo(view.get(), QPoint(host()->width(), 0)).x(), view->width());
        ViewTest::saveScreenshot(*view, QStringLiteral("main-window-detail-on-a-%1-screen").arg(c.screen), {},
                                 c.scrolls ? QStringList{"mainSplit.contentScroll"} : QStringList{});

        if (!c.sidebar) {
            // The toolbar brings the sidebar back: the middle column scrolls, the detail stays.
            QAbstractButton *toggle = view->toolbar()->findChild<QAbstractButton *>("mainToolbar.sidebar");
            ASSERT_TRUE(toggle);
            EXPECT_TRUE(toggle->isVisible());
            toggle->click();
            pass();
            EXPECT_TRUE(view->sidebar()->isVisible());
            EXPECT_GE(view->sidebar()->width(), MainSplitView::sidebarMinimumWidth);
            EXPECT_GE(host()->width(), MainSplitView::detailMinimumWidth);
            EXPECT_GE(content()->width(), MainSplitView::contentMinimumWidth);
            EXPECT_TRUE(scrollsSideways());
            EXPECT_EQ(view->width(), width);
            toggle->click();
            pass();
            EXPECT_FALSE(view->sidebar()->isVisible());

            // A wider screen gives every column its room again.
            ViewTest::setScreenSize({1600, 900});
            view->resize(1400, 700);
            pass();
            EXPECT_TRUE(view->sidebar()->isVisible());
            EXPECT_EQ(host()->width(), MainSplitView::detailWidth);
            EXPECT_FALSE(scrollsSideways());
        }
        // Closed, the detail leaves its room to the sidebar and the middle column.
        model().closeDetail();
        pass(600);
        EXPECT_TRUE(view->sidebar()->isVisible());
        EXPECT_FALSE(scrollsSideways());
        view.reset();
    }
}

// The toolbar's sidebar button is the user's choice: it holds while the room
// stays the same, however often the detail opens and closes; a change of room
// decides again.
TEST_F(MainFrame, TheUsersSidebarChoiceHoldsWhileTheDetailComesAndGoesUntilTheRoomChanges) {
    const TrackedApp app = addApp(100, "Photo Lab");
    const Keyword first = addKeyword(app, "photo editor");
    const Keyword second = addKeyword(app, "photo filters");
    ViewTest::ScreenSize screen({1024, 760});
    ASSERT_TRUE(screen.applied());
    makeView({1024, 700});
    QAbstractButton *toggle = view->toolbar()->findChild<QAbstractButton *>("mainToolbar.sidebar");
    ASSERT_TRUE(toggle);
    model().setTab(KeywordTab::tracking);
    const auto open = [&](const Keyword &keyword) {
        model().setSelectedKeywordID(keyword.persistentID);
        model().openDetail();
        pass(600);
        ASSERT_TRUE(model().showsDetail());
    };
    const auto close = [&] {
        model().closeDetail();
        pass(600);
        ASSERT_FALSE(model().showsDetail());
    };
    ASSERT_TRUE(view->sidebar()->isVisible());

    // Hidden by the user without the detail: hidden with it and after it.
    toggle->click();
    pass();
    ASSERT_FALSE(view->sidebar()->isVisible());
    for (const Keyword &keyword : {first, second}) {
        SCOPED_TRACE(keyword.term.toStdString());
        open(keyword);
        EXPECT_FALSE(view->sidebar()->isVisible());
        close();
        EXPECT_FALSE(view->sidebar()->isVisible());
    }

    // Shown by the user beside the detail, where the room would hide it: shown
    // after the detail closes and when it opens again (the middle column scrolls).
    toggle->click();
    pass();
    ASSERT_TRUE(view->sidebar()->isVisible());
    open(first);
    EXPECT_TRUE(view->sidebar()->isVisible());
    close();
    EXPECT_TRUE(view->sidebar()->isVisible());
    open(second);
    EXPECT_TRUE(view->sidebar()->isVisible());
    EXPECT_GE(view->splitView()->detailHostWidth(), MainSplitView::detailMinimumWidth);

    // Hidden again, then the room changes: a wide screen shows the sidebar
    // beside the detail, and back on the small screen the room decides again.
    toggle->click();
    pass();
    ASSERT_FALSE(view->sidebar()->isVisible());
    ViewTest::setScreenSize({1600, 900});
    view->resize(1400, 700);
    pass();
    EXPECT_TRUE(view->sidebar()->isVisible());
    close();
    ViewTest::setScreenSize({1024, 760});
    view->resize(1024, 700);
    pass();
    EXPECT_TRUE(view->sidebar()->isVisible());
    open(first);
    EXPECT_FALSE(view->sidebar()->isVisible());
}

// The middle column scrolls sideways only: its scroll area is never shorter
// than the column's minimum, so neither is the window, and a long table keeps
// its own vertical bar, the only one in the column.
TEST_F(MainFrame, TheMiddleColumnScrollsSidewaysOnlyAndKeepsItsMinimumHeight) {
    const TrackedApp app = addApp(100, "Photo Lab");
    Keyword keyword;
    for (int i = 0; i < 40; ++i)
        keyword = addKeyword(app, QStringLiteral("photo term %1").arg(i));
    for (const int width : {800, 1024}) {
        SCOPED_TRACE(width);
        ViewTest::ScreenSize screen({width, 600});
        ASSERT_TRUE(screen.applied());
        makeView({width, 560});
        model().setTab(KeywordTab::tracking);
        model().setSelectedKeywordID(keyword.persistentID);
        pass(600);
        auto *scroll = view->splitView()->findChild<QScrollArea *>("mainSplit.contentScroll");
        ASSERT_TRUE(scroll);
        auto *table = view->findChild<QAbstractScrollArea *>("keywordTable");
        ASSERT_TRUE(table);
        for (const int height : {560, 200}) {
            SCOPED_TRACE(height);
            view->resize(width, height);
            pass();
            EXPECT_GE(view->height(), view->minimumSizeHint().height());
            EXPECT_GE(scroll->viewport()->height(), content()->minimumSizeHint().height());
            EXPECT_EQ(content()->height(), scroll->viewport()->height());
            EXPECT_FALSE(scroll->verticalScrollBar()->isVisible());
            EXPECT_EQ(scroll->verticalScrollBar()->maximum(), 0);
            EXPECT_EQ(scroll->horizontalScrollBar()->isVisible(), width < 1024);
            EXPECT_TRUE(table->verticalScrollBar()->isVisible());
            EXPECT_FALSE(table->horizontalScrollBar()->isVisible());   // the column scrolls, not the table
        }
        ViewTest::saveScreenshot(*view, QStringLiteral("main-window-short-on-a-%1-screen").arg(width), {},
                                 {QStringLiteral("mainSplit.contentScroll")});
        view.reset();
    }

    // A screen too short for the column's minimum: the window stays on it, and
    // only then does the column scroll vertically.
    ViewTest::ScreenSize screen({1024, 240});
    ASSERT_TRUE(screen.applied());
    makeView({1024, 240});
    pass();
    EXPECT_LE(view->height(), 240);
    auto *scroll = view->splitView()->findChild<QScrollArea *>("mainSplit.contentScroll");
    ASSERT_TRUE(scroll);
    EXPECT_LT(scroll->viewport()->height(), content()->minimumSizeHint().height());
    EXPECT_TRUE(scroll->verticalScrollBar()->isVisible());
}

TEST_F(MainFrame, TheSuggestionDetailWinsOnlyOnTheResearchTab) {
    // The detail is told its ages by the window's clock, not the system's.
    viewFactories.suggestionDetail = [this](const VemraEnvironment &, PersistentID id, auto, auto, auto,
                                            std::shared_ptr<Platform::Clock> told) {
        EXPECT_EQ(told.get(), clock.get());
        auto *detail = new QWidget;
        detail->setObjectName(QStringLiteral("suggestionDetail.%1").arg(id));
        return detail;
    };
    const TrackedApp app = addApp(100, "Photo Lab");
    const Keyword keyword = addKeyword(app, "photo editor");
    addSuggestion(app, "photo filter");
    const PersistentID suggestion = app.suggestions(context()).value().front().persistentID;
    makeView();
    model().setTab(KeywordTab::research);
    model().setSelectedKeywordID(keyword.persistentID);
    model().setSelectedSuggestionID(suggestion);
    pass();
    EXPECT_EQ(view->detailColumn()->shown(), MainDetailColumn::Shown::suggestion);
    EXPECT_EQ(view->detailColumn()->content()->objectName(), QStringLiteral("suggestionDetail.%1").arg(suggestion));

    model().setTab(KeywordTab::tracking);
    pass();
    EXPECT_EQ(view->detailColumn()->shown(), MainDetailColumn::Shown::keyword);
    EXPECT_EQ(view->detailColumn()->shownID(), keyword.persistentID);

    // The detail's close closes the column for this selection.
    auto *detail = view->detailColumn()->findChild<KeywordDetailView *>();
    ASSERT_NE(detail, nullptr);
    ASSERT_NE(detail->closeButton(), nullptr);
    detail->closeButton()->click();
    EXPECT_FALSE(model().showsDetail());
}

TEST_F(MainFrame, TheSwitcherShowsAnAmpersandInANameAndGrabsNoShortcut) {
    const auto shownText = [](QString text) {   // what Qt shows of a text with shortcut markers
        text.replace("&&", QString(QChar(0xE000)));
        text.remove('&');
        return text.replace(QChar(0xE000), '&');
    };
    addApp(100, "Tom & Jerry");
    TrackedApp second(200, "Second", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, clock->now(), "us");
    ASSERT_TRUE(StoreTest::insertSaved(context(), second));
    makeView();
    ASSERT_TRUE(view->toolbar()->showsSwitcher());
    EXPECT_EQ(shownText(view->toolbar()->switcher()->text()), "Tom & Jerry");
    EXPECT_TRUE(view->toolbar()->switcher()->shortcut().isEmpty());
    EXPECT_EQ(shownText(view->toolbar()->switcherMenu()->actions().value(0)->text()), "Tom & Jerry");

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        QMenu *menu = view->toolbar()->switcherMenu();
        menu->popup(view->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*menu, QStringLiteral("main-toolbar-switcher-menu-") +
                                            (scheme == ColorScheme::light ? "light" : "dark"));
        menu->hide();
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
}

TEST_F(MainFrame, TheSwitcherListsTheAppsOldestFirstWithOneCheck) {
    const TrackedApp first = addApp(100, "First");
    makeView();
    EXPECT_FALSE(view->toolbar()->showsSwitcher());
    EXPECT_TRUE(view->toolbar()->showsMore());

    TrackedApp second(200, "Second", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, clock->now(), "us");
    ASSERT_TRUE(StoreTest::insertSaved(context(), second));
    pass();
    ASSERT_TRUE(view->toolbar()->showsSwitcher());
    EXPECT_EQ(view->toolbar()->switcher()->text(), "First");
    const QList<QAction *> entries = view->toolbar()->switcherMenu()->actions();
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0]->text(), "First");
    EXPECT_EQ(entries[1]->text(), "Second");
    EXPECT_TRUE(entries[0]->isChecked());
    EXPECT_FALSE(entries[1]->isChecked());

    entries[1]->trigger();
    pass();
    EXPECT_EQ(model().selectedAppID(), second.persistentID);
    EXPECT_EQ(view->toolbar()->switcher()->text(), "Second");
    EXPECT_EQ(view->sidebar()->selection(), second.persistentID);

    // A selection among none of the apps: an invitation, no checks, no "More".
    model().setSelectedAppID(std::nullopt);
    EXPECT_EQ(view->toolbar()->switcher()->text(), "Choose an app");
    for (QAction *entry : view->toolbar()->switcherMenu()->actions())
        EXPECT_FALSE(entry->isChecked());
    EXPECT_FALSE(view->toolbar()->showsMore());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        ViewTest::saveScreenshot(*view->toolbar(), QStringLiteral("main-toolbar-no-app-chosen-") +
                                                       (scheme == ColorScheme::light ? "light" : "dark"));
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
}

TEST_F(MainFrame, RefreshChecksEveryKeywordOnceAndShowsTheRunsProgress) {
    const TrackedApp app = addApp(100, "Photo Lab");
    for (int i = 0; i < 12; ++i)
        addKeyword(app, QStringLiteral("term %1").arg(i));
    makeView();
    RefreshToolbarButton *refresh = view->toolbar()->refreshButton();
    EXPECT_EQ(refresh->text(), "Refresh");
    EXPECT_EQ(refresh->toolTip(), "Check all keywords now");

    scripted->hold();
    QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    TestSupport::spinUntil([&] { return runner->isRefreshing() && refresh->text() == "0 / 12"; });
    ASSERT_TRUE(runner->isRefreshing());
    EXPECT_EQ(runner->total(), 12);
    EXPECT_EQ(refresh->text(), "0 / 12");
    EXPECT_FALSE(refresh->isEnabled());
    // Neither the shortcut nor a click starts a second run.
    QTest::keyClick(view.get(), Qt::Key_R, Qt::ControlModifier);
    refresh->click();
    EXPECT_TRUE(runner->pendingIDs().isEmpty());

    scripted->releaseHeld();
    settle();
    EXPECT_FALSE(runner->isRefreshing());
    EXPECT_EQ(refresh->text(), "Refresh");
    EXPECT_TRUE(refresh->isEnabled());
    EXPECT_EQ(scripted->calls().size(), 12);
}

TEST_F(MainFrame, SheetsAndTheDetailOfARemovedAppCloseWithoutCrashing) {
    addApp(50, "Other");
    recordDiscoverySheets();
    for (int sheet = 0; sheet < 3; ++sheet) {
        SCOPED_TRACE(sheet);
        const TrackedApp app = addApp(100 + sheet, "Photo Lab");
        const Keyword keyword = addKeyword(app, "photo editor");
        makeView();
        model().setSelectedAppID(app.persistentID);
        model().setTab(KeywordTab::tracking);
        model().setSelectedKeywordID(keyword.persistentID);
        pass();
        ASSERT_TRUE(model().showsDetail());
        QPointer<QDialog> open;
        if (sheet == 0) {
            model().setAddingKeywords(true);
            open = view->addKeywordsSheet();
        } else if (sheet == 1) {
            model().setEditingMarkets(true);
            open = view->marketsSheet();
        } else {
            model().setShowingDiscovery(true);
            open = view->discoverySheet();
        }
        ASSERT_TRUE(open);
        ASSERT_TRUE(open->isVisible());

        // Deleted underneath (an assistant, or "Delete all data").
        removeApp(app);
        pass(600);
        EXPECT_FALSE(open);
        EXPECT_FALSE(model().isAddingKeywords() || model().isEditingMarkets() || model().isShowingDiscovery());
        EXPECT_FALSE(model().showsDetail());
        EXPECT_FALSE(model().selectedKeyword());
        EXPECT_EQ(view->keywordColumn(), nullptr);
        // The toolbar's actions of the gone app open nothing.
        model().setAddingKeywords(true);
        EXPECT_EQ(view->addKeywordsSheet(), nullptr);
        view.reset();
    }
}

} // namespace

TEST_F(MainFrame, PictureOfTheMoreMenu) {
    addApp(100, "Lumen");
    makeView();
    ASSERT_TRUE(view->toolbar()->showsMore());
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        // A click opens the menu and waits in it, as for the user; the picture is taken while it is open.
        bool shown = false;
        QTimer::singleShot(0, view.get(), [&] {
            QMenu *menu = view->toolbar()->moreMenu();
            shown = menu->isVisible() && QApplication::activePopupWidget() == menu;
            ViewTest::saveScreenshot(*view->toolbar(), QStringLiteral("main-toolbar-more-menu-") +
                                                           (scheme == ColorScheme::light ? "light" : "dark"));
            menu->close();
        });
        QTest::mouseClick(view->toolbar()->moreButton(), Qt::LeftButton);
        EXPECT_TRUE(shown);
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
}
