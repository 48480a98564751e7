// The tray panel's widgets over a real tracking runner on an in-memory store
// and a scripted App Store, on virtual time; screenshots of its states.
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Shell/MenuBarContentView.h"
#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Tracking/NotificationService.h"
#include "Vemra/Tracking/TrackingRunner.h"

#include "ShellTestSupport.h"
#include "support/FakeAppStoreSearching.h"
#include "support/RunTask.h"

#include <QAction>
#include <QLabel>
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

class TrayPanel : public ::testing::Test {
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

    TrayPanel() { QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates)); }
    std::unique_ptr<MenuBarContent> content;
    std::unique_ptr<MenuBarContentView> view;

    void build(bool temporaryStore = false) {
        view.reset();
        content.reset();
        storeState = std::make_unique<StoreState>(temporaryStore);
        content = std::make_unique<MenuBarContent>(runner, *storeState, context, clock);
        view = std::make_unique<MenuBarContentView>(*content);
        content->setActive(true);   // as when the panel is shown
    }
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
            for (const char *part : {"term", "flag", "positions", "delta"})
                parts << row->findChild<QLabel *>(part)->text();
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
    void screenshots(const QString &state) {
        ShellTests::saveScreenshot(*view, "tray-panel-" + state + "-light");
        view->setPalette(ShellTests::darkPalette());
        ShellTests::saveScreenshot(*view, "tray-panel-" + state + "-dark");
        view->setPalette(QPalette());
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
    screenshots("never-refreshed");
}

TEST_F(TrayPanel, ListsTheDaysMostImportantMovesUnderTheirApps) {
    const QDateTime now = clock->now();
    const TrackedApp lab = seed.app(1, "Photo Lab", now.addDays(-10));
    const TrackedApp notes = seed.app(2, "Night Notes", now.addDays(-10));
    const Keyword editor = seed.keyword(lab, "photo editor", "us", now.addDays(-10));
    const Keyword filters = seed.keyword(lab, "retro camera filters for instant film", "de", now.addDays(-10));
    const Keyword journal = seed.keyword(notes, "dream journal", "gb", now.addDays(-10));
    seed.event(editor, now.addSecs(-3600), Kind::moved, 30, 22);             // 108: fourth, left out
    seed.event(journal, now.addSecs(-7200), Kind::enteredTop10, 14, 8);      // 506
    seed.event(filters, now.addSecs(-600), Kind::droppedOut, 80, std::nullopt);  // 499
    seed.event(editor, now.addSecs(-900), Kind::leftTop50, 48, 53);          // 305
    seed.event(editor, now.addSecs(-90'000), Kind::enteredTop10, 20, 1);     // older than a day
    build();

    EXPECT_EQ(groupNames(), QStringList({"Night Notes", "Photo Lab"}));
    EXPECT_EQ(rowTexts(), QStringList({"dream journal | 🇬🇧 | #14 → #8 | ▲ 6",
                                       "retro camera filters for instant film | 🇩🇪 | #80 → 250+ | − 0",
                                       "photo editor | 🇺🇸 | #48 → #53 | ▼ 5"}));
    QList<QLabel *> deltas = view->findChildren<QLabel *>("delta");
    ASSERT_EQ(deltas.size(), 3);
    EXPECT_EQ(deltas[0]->accessibleName(), "Up 6 places");
    EXPECT_EQ(deltas[1]->accessibleName(), "Unchanged");
    EXPECT_EQ(deltas[2]->accessibleName(), "Down 5 places");
    EXPECT_EQ(label("trayPanel.empty"), "<missing trayPanel.empty>");
    screenshots("movers");

    // One app only: no app names above the rows.
    auto writer = context.writer();
    ASSERT_TRUE(writer.remove(notes));
    ASSERT_TRUE(writer.save());   // the panel is active, so it reads again at once
    EXPECT_TRUE(groupNames().isEmpty());
    EXPECT_EQ(rowTexts().size(), 3);
}

TEST_F(TrayPanel, RefreshRunsEveryKeywordAndTheStatusFollowsTheRun) {
    const QDateTime now = clock->now();
    const TrackedApp lab = seed.app(1, "Photo Lab", now.addDays(-10));
    const Keyword editor = seed.keyword(lab, "photo editor", "us", now.addDays(-10));
    seed.snapshot(editor, now.addDays(-1), 14, lab.adamID);
    appStore.setRanking("photo editor", "us", ShellTests::resultList(lab.adamID, 8));
    build();

    appStore.hold();
    QTest::mouseClick(view->refreshButton(), Qt::LeftButton);
    TestSupport::spinFor(20);
    EXPECT_TRUE(runner.isRefreshing());
    EXPECT_EQ(label("trayPanel.status"), "Refreshing 0 of 1");
    EXPECT_FALSE(view->refreshButton()->isEnabled());
    screenshots("refreshing");

    appStore.releaseHeld();
    for (int i = 0; i < 200 && runner.isRefreshing(); ++i)
        TestSupport::spinFor(10);
    ASSERT_FALSE(runner.isRefreshing());
    EXPECT_EQ(label("trayPanel.status"), "Updated now");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    // The run's event shows without reopening the panel.
    EXPECT_EQ(rowTexts(), QStringList({"photo editor | 🇺🇸 | #14 → #8 | ▲ 6"}));
    clock->advance(5 * 60);
    content->reload();
    EXPECT_EQ(label("trayPanel.status"), "Updated 5 minutes ago");
    screenshots("updated");
}

TEST_F(TrayPanel, ATemporaryStoreHeadsThePanelWithTheDatabaseWarning) {
    build(true);
    ASSERT_FALSE(child("trayPanel.warning")->isHidden());
    EXPECT_EQ(label("trayPanel.warning.text"),
              "Vemra could not open its database. Nothing you change now will be saved. Quit and relaunch; if it "
              "persists, export your data from Settings and contact support.");
    EXPECT_TRUE(view->refreshButton()->isEnabled());
    screenshots("temporary-store");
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
