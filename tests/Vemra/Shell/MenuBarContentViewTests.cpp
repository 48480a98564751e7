// The tray panel's widgets over a real tracking runner on an in-memory store
// and a scripted App Store, on virtual time; screenshots of its states in the
// light and the dark scheme.
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Shell/MenuBarContentView.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/StoreTestSupport.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "../Views/ViewTestSupport.h"
#include "ShellTestSupport.h"
#include "support/FakeAppStoreSearching.h"
#include "support/RunTask.h"

#include <QAction>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

using namespace Vemra;
using Kind = RankingEngine::RankEventKind;

namespace {


std::unique_ptr<ModelContainer> inMemoryStore() {
    StoreError error;
    auto container = ModelContainer::makeInMemoryContainer(&error);
    EXPECT_TRUE(container) << error.message.toStdString();
    return container;
}

class TrayPanel : public ViewTest::ViewFixture {
public:
    std::unique_ptr<ModelContainer> container = inMemoryStore();
    ModelContext &context = container->mainContext();
    ShellTests::Seed seed{context};
    QTemporaryDir dir;
    Platform::UserDefaults defaults{dir.filePath("defaults.ini")};
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    TestSupport::FakeAppStoreSearching appStore{clock};
    NotificationService notifications{std::make_shared<ShellTests::SilentNotificationCenter>(), defaults};
    TrackingRunner runner{context, appStore, notifications, defaults, clock};

    std::unique_ptr<StoreState> storeState = std::make_unique<StoreState>(false);

    std::unique_ptr<MenuBarContent> content;
    std::unique_ptr<MenuBarContentView> view;

    void TearDown() override {
        view.reset();
        content.reset();
        ViewFixture::TearDown();
    }
    void build(bool temporaryStore = false) {
        view.reset();
        content.reset();
        storeState = std::make_unique<StoreState>(temporaryStore);
        content = std::make_unique<MenuBarContent>(runner, *storeState, context, clock);
        view = std::make_unique<MenuBarContentView>(*content);
        content->setActive(true);   // as when the panel is shown
    }
    // A full refresh now, as the panel's Refresh runs it: the App Store answers
    // each (term, market) search with 200 apps, `adamID` at the given position
    // or nowhere. The run stores the checks and their rank events and the time
    // of the last refresh.
    struct Answer {
        QString term, code;
        qint64 adamID;
        std::optional<qint64> position;
    };
    void refresh(const std::vector<Answer> &answers) {
        for (const Answer &answer : answers)
            appStore.setRanking(answer.term, answer.code,
                                ShellTests::resultList(answer.adamID, answer.position.value_or(0)));
        TestSupport::runVirtual(*clock, runner.refreshAllKeywords());
    }
    // Lets the panel take in what the store saved (it follows once per turn of the event loop).
    static void applySaves() { QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall); }
    template <class T = QWidget>
    T *child(const QString &name) const {
        return view->findChild<T *>(name);
    }
    QString label(const QString &name) const {
        QLabel *found = child<QLabel>(name);
        return found ? found->text() : QStringLiteral("<missing %1>").arg(name);
    }
    QStringList rowTexts() const {
        QStringList rows;
        for (QWidget *row : view->findChildren<QWidget *>("trayPanel.row")) {
            QStringList parts;
            for (const char *part : {"term", "flag", "positions"})
                parts << row->findChild<QLabel *>(part)->text();
            parts << row->findChild<RankDelta *>("delta")->accessibleName();
            rows << parts.join(" | ");
        }
        return rows;
    }
    QStringList groupNames() const {
        QStringList names;
        for (QLabel *group : view->findChildren<QLabel *>("trayPanel.group"))
            names << group->text();
        return names;
    }
    // Also checks the one colour the panel fixes: its background is Base.
    void screenshots(const QString &state) {
        showWindow(*view);   // as the tray shows it: laid out at its own size
        for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setSchemeOverride(scheme);
            const QString name = scheme == ColorScheme::light ? "light" : "dark";
            ViewTest::saveScreenshot(*view, "shell-tray-panel-" + state + "-" + name);
            // The panel's own grab: its background comes from its painting alone.
            EXPECT_TRUE(ViewTest::colorNear(view->grab().toImage().pixelColor(4, view->height() / 2),
                                            Palette::color(PaletteRole::Base, scheme)))
                << name.toStdString();
        }
        Appearance::shared().setSchemeOverride(ColorScheme::light);
    }
};

TEST_F(TrayPanel, AFreshInstallationReadsNeverRefreshedWithNoMoves) {
    build();
    EXPECT_EQ(label("trayPanel.wordmark"), "vemra.");
    EXPECT_EQ(label("trayPanel.status"), "Never refreshed");
    EXPECT_EQ(label("trayPanel.empty"), "No moves in the last 24 hours.");
    EXPECT_TRUE(child("trayPanel.warning")->isHidden());
    EXPECT_EQ(view->refreshButton()->text(), "Refresh");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    EXPECT_EQ(view->openButton()->text(), "Open Vemra");
    EXPECT_EQ(view->moreButton()->text(), "…");
    EXPECT_EQ(view->moreButton()->accessibleName(), "More");
    QStringList menu;
    for (QAction *action : view->moreMenu()->actions())
        menu << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(menu, QStringList({"Settings…", "—", "Quit Vemra"}));
    EXPECT_EQ(view->width(), MenuBarContentView::panelWidth);
    EXPECT_EQ(child("trayPanel.empty")->height(), 28);
    EXPECT_EQ(child<QLabel>("trayPanel.wordmark")->font().family(), "Fraunces");
    EXPECT_TRUE(child<QLabel>("trayPanel.wordmark")->font().italic());
    EXPECT_EQ(child<QLabel>("trayPanel.status")->font(), TypeScale::caption());
    // Refresh and Open Vemra share the free width; the menu keeps its ideal size.
    EXPECT_EQ(view->refreshButton()->buttonStyle(), ButtonStyle::secondary);
    EXPECT_EQ(view->openButton()->buttonStyle(), ButtonStyle::primary);
    EXPECT_LE(std::abs(view->refreshButton()->width() - view->openButton()->width()), 1);   // an odd pixel goes to one
    EXPECT_EQ(view->moreButton()->width(), view->moreButton()->sizeHint().width());
    EXPECT_EQ(view->moreButton()->geometry().right(), MenuBarContentView::panelWidth - 12 - 1);
    screenshots("never-refreshed");
}

TEST_F(TrayPanel, ListsTheDaysMostImportantMovesUnderTheirApps) {
    // A day and more of full refreshes; each check is stored by the run, each
    // move is an event of the run that saw it.
    const QDateTime start = clock->now();
    const TrackedApp lab = seed.app(1, "Photo Lab", start.addDays(-10));
    const TrackedApp notes = seed.app(2, "Night Notes", start.addDays(-10));
    const auto checks = [&](std::optional<qint64> editor, std::optional<qint64> filters,
                            std::optional<qint64> journal) {
        refresh({{"photo editor", "us", lab.adamID, editor},
                 {"retro camera filters for instant film", "de", lab.adamID, filters},
                 {"dream journal", "gb", notes.adamID, journal}});
    };
    seed.keyword(lab, "photo editor", "us", start.addDays(-10));
    seed.keyword(lab, "retro camera filters for instant film", "de", start.addDays(-10));
    seed.keyword(notes, "dream journal", "gb", start.addDays(-10));
    // The panel is read 26 h after the first checks.
    checks(20, 80, 14);               // the first checks: no events
    clock->advance(1'800);
    checks(1, 80, 14);                // 25.5 h before: entered the top 10, older than a day
    clock->advance(1'800);
    checks(40, 80, 14);               // 25 h before: left it, older than a day as well
    clock->advance(23 * 3'600);
    checks(40, 80, 8);                // 2 h before: entered the top 10 (506)
    clock->advance(3'600);
    checks(48, 80, 8);                // 1 h before: moved (108), fourth, left out
    clock->advance(45 * 60);
    checks(53, 80, 8);                // 15 min before: left the top 50 (305)
    clock->advance(5 * 60);
    checks(53, std::nullopt, 8);      // 10 min before: dropped out (499)
    clock->advance(10 * 60);
    build();

    EXPECT_EQ(groupNames(), QStringList({"Night Notes", "Photo Lab"}));
    EXPECT_EQ(rowTexts(), QStringList({"dream journal | 🇬🇧 | #14 → #8 | Up 6 places",
                                       "retro camera filters for instant film | 🇩🇪 | #80 → 250+ | Unchanged",
                                       "photo editor | 🇺🇸 | #48 → #53 | Down 5 places"}));
    EXPECT_EQ(label("trayPanel.empty"), "<missing trayPanel.empty>");
    EXPECT_EQ(label("trayPanel.status"), "Updated 10 minutes ago");
    // The panel is as tall as its rows; a long term is cut at its end and leaves
    // the flag, at least 8 px (and the row's spacing) and the positions in the row.
    showWindow(*view);
    const QWidget *movers = child("trayPanel.movers");
    EXPECT_EQ(movers->height(), movers->sizeHint().height());
    EXPECT_GE(movers->height(), 3 * 28);
    for (QWidget *row : view->findChildren<QWidget *>("trayPanel.row")) {
        EXPECT_EQ(row->height(), 28);
        const QRect term = row->findChild<QWidget *>("term")->geometry();
        const QRect flag = row->findChild<QWidget *>("flag")->geometry();
        EXPECT_EQ(flag.left() - term.right() - 1, 4);
        EXPECT_GE(row->findChild<QWidget *>("positions")->x() - flag.right() - 1, 16);
        EXPECT_EQ(row->findChild<QWidget *>("delta")->geometry().right(), row->width() - 1);
    }
    screenshots("movers");

    // One app only: no app names above the rows.
    auto writer = context.writer();
    ASSERT_TRUE(writer.remove(notes));
    ASSERT_TRUE(writer.save());
    applySaves();   // the panel is active, so it reads again at the next turn
    EXPECT_TRUE(groupNames().isEmpty());
    EXPECT_EQ(rowTexts().size(), 3);
}

TEST_F(TrayPanel, RefreshRunsEveryKeywordAndTheStatusFollowsTheRun) {
    const TrackedApp lab = seed.app(1, "Photo Lab", clock->now().addDays(-10));
    seed.keyword(lab, "photo editor", "us", clock->now().addDays(-10));
    refresh({{"photo editor", "us", lab.adamID, 14}});   // yesterday's refresh: the first check, no move
    clock->advance(86'400);
    appStore.setRanking("photo editor", "us", ShellTests::resultList(lab.adamID, 8));
    build();
    EXPECT_EQ(label("trayPanel.status"), "Updated yesterday");
    EXPECT_EQ(label("trayPanel.empty"), "No moves in the last 24 hours.");

    appStore.hold();
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    TestSupport::spinUntil([&] { return runner.isRefreshing() && label("trayPanel.status") == "Refreshing 0 of 1"; });
    EXPECT_TRUE(runner.isRefreshing());
    EXPECT_EQ(label("trayPanel.status"), "Refreshing 0 of 1");
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    screenshots("refreshing");

    appStore.releaseHeld();
    ASSERT_TRUE(TestSupport::spinUntil([&] { return !runner.isRefreshing(); }));
    EXPECT_EQ(label("trayPanel.status"), "Updated now");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    // The run's event shows without reopening the panel.
    EXPECT_EQ(rowTexts(), QStringList({"photo editor | 🇺🇸 | #14 → #8 | Up 6 places"}));
    clock->advance(5 * 60);
    content->reload();
    EXPECT_EQ(label("trayPanel.status"), "Updated 5 minutes ago");
    screenshots("updated");
}

TEST_F(TrayPanel, ATemporaryStoreHeadsThePanelWithTheDatabaseWarning) {
    build(true);
    ASSERT_FALSE(view->databaseWarning()->isHidden());
    EXPECT_EQ(view->databaseWarning()->message(),
              "Vemra could not open its database. Nothing you change now will be saved. Quit and relaunch; if it "
              "persists, export your data from Settings and contact support.");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    // The banner heads the panel, wrapped to its width, and the panel grows to show all of it.
    EXPECT_EQ(view->databaseWarning()->geometry(), QRect(12, 12, 276, view->databaseWarning()->height()));
    EXPECT_GT(view->databaseWarning()->height(), 40);
    EXPECT_LT(view->databaseWarning()->geometry().bottom(), child("trayPanel.status")->y());
    EXPECT_EQ(view->height(), view->layout()->totalHeightForWidth(MenuBarContentView::panelWidth));
    screenshots("temporary-store");
}

TEST_F(TrayPanel, ANewMoveWhileOpenFadesTheMoversInEasingOut) {
    const QDateTime now = clock->now();
    const TrackedApp lab = seed.app(1, "Photo Lab", now.addDays(-10));
    const Keyword editor = seed.keyword(lab, "photo editor", "us", now.addDays(-10));
    build();
    showWindow(*view);
    QWidget *movers = child("trayPanel.movers");
    EXPECT_EQ(movers->graphicsEffect(), nullptr);

    seed.event(editor, now.addSecs(-60), Kind::enteredTop10, 14, 8);
    applySaves();
    auto *fade = qobject_cast<TransitionEffect *>(movers->graphicsEffect());
    ASSERT_NE(fade, nullptr);
    EXPECT_EQ(rowTexts(), QStringList({"photo editor | 🇺🇸 | #14 → #8 | Up 6 places"}));
    EXPECT_EQ(fade->transition().scaleFrom, 1.0);   // a fade, nothing grows
    EXPECT_EQ(fade->progress(), 0.0);
    animations->advance(125);
    EXPECT_GT(fade->progress(), 0.6);   // ease-out: most of the way at half the time
    EXPECT_LT(fade->progress(), 1.0);
    animations->advance(130);
    EXPECT_EQ(movers->graphicsEffect(), nullptr);

    // A save that changes nothing the panel shows leaves it alone.
    seed.event(editor, now.addSecs(-90'000), Kind::moved, 30, 22);
    applySaves();
    EXPECT_EQ(movers->graphicsEffect(), nullptr);
}

// A save is read by what it names, so one of nothing the panel shows reads
// nothing; a read that fails (here the one of a panel opened after a refresh)
// keeps the moves shown and says so, and the next save reads everything again.
TEST_F(TrayPanel, AFailedReadKeepsTheMovesAndTheNextSaveReadsAgain) {
    TrackedApp lab = seed.app(1, "Photo Lab", clock->now().addDays(-10));
    const TrackedApp notes = seed.app(2, "Night Notes", clock->now().addDays(-10));
    seed.keyword(lab, "photo editor", "us", clock->now().addDays(-10));
    refresh({{"photo editor", "us", lab.adamID, 14}});
    clock->advance(86'400);
    refresh({{"photo editor", "us", lab.adamID, 8}});   // entered the top 10
    clock->advance(10 * 60);
    build();
    const QStringList shown = rowTexts();
    ASSERT_EQ(shown, QStringList({"photo editor | 🇺🇸 | #14 → #8 | Up 6 places"}));
    const int fullReads = content->fullReads();

    seed.keyword(notes, "dream journal", "gb", clock->now());   // another app's keyword, without moves
    std::optional<StoreTest::RefusedReads> refused(std::in_place, context);
    applySaves();
    EXPECT_EQ(content->fullReads(), fullReads);
    EXPECT_EQ(content->namedReads(), 0);
    EXPECT_EQ(rowTexts(), shown);
    EXPECT_TRUE(view->readError()->isHidden());
    EXPECT_FALSE(runner.lastErrorMessage());

    // The next refresh runs while the panel is closed and finds a new move; the
    // panel's read when it opens again is refused.
    refused.reset();
    content->setActive(false);
    refresh({{"photo editor", "us", lab.adamID, 40}, {"dream journal", "gb", notes.adamID, std::nullopt}});
    applySaves();
    refused.emplace(context);
    content->setActive(true);
    EXPECT_EQ(label("trayPanel.status"), "Updated now");
    EXPECT_EQ(rowTexts(), shown);
    ASSERT_FALSE(view->readError()->isHidden());
    EXPECT_EQ(view->readError()->message(), "Vemra could not read its data. What you see may be out of date.");
    EXPECT_TRUE(runner.lastErrorMessage());
    screenshots("read-failed");

    refused.reset();
    lab.name = "Photo Lab Pro";
    auto writer = context.writer();
    ASSERT_TRUE(writer.update(lab));
    ASSERT_TRUE(writer.save());
    applySaves();
    EXPECT_EQ(rowTexts(), QStringList({"photo editor | 🇺🇸 | #8 → #40 | Down 32 places",
                                       "photo editor | 🇺🇸 | #14 → #8 | Up 6 places"}));
    EXPECT_TRUE(view->readError()->isHidden());
}

TEST_F(TrayPanel, ItsActionsAskForTheWindowTheSettingsAndQuitting) {
    build();
    int opened = 0, settings = 0, quits = 0;
    QObject::connect(view.get(), &MenuBarContentView::openMainWindowRequested, [&] { ++opened; });
    QObject::connect(view.get(), &MenuBarContentView::settingsRequested, [&] { ++settings; });
    QObject::connect(view.get(), &MenuBarContentView::quitRequested, [&] { ++quits; });
    QTest::mouseClick(view->openButton(), Qt::LeftButton);
    view->moreMenu()->actions().first()->trigger();
    view->moreMenu()->actions().last()->trigger();
    EXPECT_EQ(std::tuple(opened, settings, quits), std::tuple(1, 1, 1));
}

} // namespace
