/*
 * Drives the tracked-apps sidebar against a real store. Each row's figures (keyword count, top-ten
 * count, summed daily change and market flags) are checked against snapshots written through the
 * fixture, and against rows read afresh as saves arrive. Further tests cover how a narrow row cuts
 * its labels, the order and selection of rows, and removal with its confirmation and its cascade
 * of deleted records and preferences. They also cover a removal the store refuses, and the row
 * menu's markets, refresh and CSV export entries. Views already alive see store changes only after
 * queued events are delivered, so tests drain them before reading.
 */
#include "Vemra/Views/Apps/AppSidebarView.h"
#include "Vemra/Views/Components/ConfirmationBox.h"
#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Tracking/SavePanel.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/PerAppPreferences.h"

#include "AppsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using Op = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// A save panel that records every request it is shown and answers with a preset path; leaving
// answer empty stands for the user cancelling.
struct ScriptedPanel : SavePanel {
    std::optional<QString> answer;
    QList<SavePanelRequest> requests;
    std::optional<QString> run(const SavePanelRequest &request) override {
        requests.append(request);
        return answer;
    }
};

class AppSidebarTest : public AppsViewTest::AppsFixture {
protected:
    // Each call builds a new sidebar over the fixture's services and the one shared scripted
    // panel.
    std::unique_ptr<AppSidebarView> sidebar() { return std::make_unique<AppSidebarView>(services(), panel); }
    // A sidebar for a picture, with `appID` selected.
    AppSidebarView *selecting(PersistentID appID) {
        auto *view = new AppSidebarView(services(), panel);
        view->setSelection(appID);
        return view;
    }
    // Fractions of an hour are turned into whole seconds before they reach the clock: 0.5 gives
    // -1800 and 0.1 gives -360 seconds.
    QDateTime hoursAgo(double hours) { return clock->now().addSecs(qint64(-hours * 3600)); }
    static QStringList names(const AppSidebarView &view) {
        QStringList names;
        for (const AppSidebarRowData &row : view.rowData())
            names << row.name;
        return names;
    }
    // A missing entry fails through ASSERT_NE, which returns from this helper only, so the calling
    // test goes on after the failure.
    void triggerMenu(AppSidebarView &view, PersistentID appID, const QString &action) {
        QMenu *menu = view.menuFor(appID);
        QAction *entry = menu->findChild<QAction *>(action);
        ASSERT_NE(entry, nullptr) << action.toStdString();
        entry->trigger();
    }
    // Writes one value under each of the five per-app prefixes, so preferenceCount gives 5 for
    // this adam ID.
    void setAllPreferences(qint64 adamID) {
        for (const QString &prefix : {PerAppPreferences::keywordFilterPrefix, PerAppPreferences::keywordSortPrefix,
                                      PerAppPreferences::keywordTabPrefix, PerAppPreferences::suggestionSortPrefix,
                                      PerAppPreferences::insightsMarketPrefix})
            defaults.setValue(PerAppPreferences::key(prefix, adamID), QByteArray("\"x\""));
    }
    // Counts defaults keys that end in a dot and this ID, so for ID 2 a key ending in ".12" is not
    // counted.
    int preferenceCount(qint64 adamID) {
        int count = 0;
        for (const QString &key : defaults.keys())
            if (key.endsWith(QStringLiteral(".%1").arg(adamID)))
                ++count;
        return count;
    }

    // Shared by every sidebar this fixture builds, so requests pile up across all the exports in
    // one test.
    ScriptedPanel panel;
};

} // namespace

TEST_F(AppSidebarTest, RowFiguresSumEveryKeywordOfEveryMarket) {
    // Two markets, so the flags read "US DE" in this order.
    const TrackedApp app = addApp(1, "Halide", hoursAgo(500), {"us", "de"});
    const Keyword up = addKeyword(app, "camera");
    addSnapshot(up, hoursAgo(26), 10);
    addSnapshot(up, hoursAgo(2), 7);
    const Keyword down = addKeyword(app, "photo");
    addSnapshot(down, hoursAgo(26), 9);
    addSnapshot(down, hoursAgo(2), 12);
    // Latest check unranked: not in the top 10 although it was.
    const Keyword dropped = addKeyword(app, "raw");
    addSnapshot(dropped, hoursAgo(26), 3);
    addSnapshot(dropped, hoursAgo(2), std::nullopt);
    // Paused and in another market: counts.
    const Keyword paused = addKeyword(app, "kamera", "de", true);
    addSnapshot(paused, hoursAgo(26), 5);
    addSnapshot(paused, hoursAgo(2), 5);
    // Last checked long ago at #2: top 10, no change.
    const Keyword old = addKeyword(app, "lens");
    addSnapshot(old, hoursAgo(300), 9);
    addSnapshot(old, hoursAgo(240), 2);
    // Checked again after days: the baseline lies before the recent window.
    const Keyword rare = addKeyword(app, "film");
    addSnapshot(rare, hoursAgo(120), 30);
    addSnapshot(rare, hoursAgo(2), 12);
    addKeyword(app, "pending");

    // Worked figures: all 7 keywords count, including "pending", which has no check. The top ten
    // takes latest positions of 10 or better: camera 7, kamera 5, lens 2. The daily change is old
    // minus new: camera 10 to 7 gives +3, photo 9 to 12 gives -3, film 30 to 12 gives +18. Raw,
    // now unranked, kamera, unchanged, and lens, last checked 240 hours ago, add nothing.
    const auto row = StoreTest::read(AppSidebarRow::read(app, context(), clock->now()));
    EXPECT_EQ(row.keywordCount, 7);
    EXPECT_EQ(row.topTenCount, 3);                 // camera, kamera, lens
    EXPECT_EQ(row.dailyChangeTotal, 3 - 3 + 18);   // camera, photo, film
    StorefrontText::overrideFlagSupport(false);
    EXPECT_EQ(StoreTest::read(AppSidebarRow::read(app, context(), clock->now())).flags, "US DE");
    StorefrontText::overrideFlagSupport(std::nullopt);

    // Up and down by the same amount: a total of 0 and no change shown.
    const TrackedApp even = addApp(2, "Even", hoursAgo(400));
    const Keyword a = addKeyword(even, "a b");
    addSnapshot(a, hoursAgo(26), 20);
    addSnapshot(a, hoursAgo(1), 17);
    const Keyword b = addKeyword(even, "c d");
    addSnapshot(b, hoursAgo(26), 14);
    addSnapshot(b, hoursAgo(1), 17);
    // The +3 from "a b" (20 to 17) and the -3 from "c d" (14 to 17) cancel to 0.
    EXPECT_EQ(StoreTest::read(AppSidebarRow::read(even, context(), clock->now())).dailyChangeTotal, 0);
    // Built after both apps exist, so the view reads them when it is constructed.
    auto view = sidebar();
    showWindow(*view, {240, 400});
    ASSERT_EQ(view->rows().size(), 2);
    // "Halide" was added first; "Even" shows no change and no top 10.
    EXPECT_FALSE(view->rows()[0]->findChild<RankDelta *>("appSidebar.row.delta")->isHidden());
    EXPECT_EQ(view->rows()[0]->findChild<RankDelta *>("appSidebar.row.delta")->delta(), 18);
    EXPECT_TRUE(view->rows()[1]->findChild<RankDelta *>("appSidebar.row.delta")->isHidden());
    EXPECT_TRUE(view->rows()[1]->findChild<QWidget *>("appSidebar.row.topTen")->isHidden());
    EXPECT_EQ(view->rows()[0]->findChild<QLabel *>("appSidebar.row.topTen")->text(),
              QString::fromUtf8("\u00b7 3 in Top 10"));
    EXPECT_EQ(view->rows()[0]->findChild<QLabel *>("appSidebar.row.keywords")->text(), "7 keywords");
}

// Rows kept up to date from the keywords and checks each save names are the
// rows read afresh, also once the clock has moved a check past the one-day cut-off.
TEST_F(AppSidebarTest, FiguresKeptFromTheSavesAreTheFiguresReadAfresh) {
    const TrackedApp halide = addApp(1, "Halide", hoursAgo(500), {"us", "de"});
    const TrackedApp other = addApp(2, "Other", hoursAgo(400));
    const Keyword camera = addKeyword(halide, "camera");
    addSnapshot(camera, hoursAgo(26), 10);
    addSnapshot(camera, hoursAgo(2), 7);
    const Keyword photo = addKeyword(halide, "photo");
    addSnapshot(photo, hoursAgo(20), 12);
    const Keyword lens = addKeyword(other, "lens");
    addSnapshot(lens, hoursAgo(30), 4);
    auto view = sidebar();
    // Delivers queued calls so the view applies the latest save, then compares its rows with rows
    // read from the store for both apps as they are stored now.
    const auto expectFresh = [&](const char *step) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        QList<AppSidebarRowData> fresh;
        for (const TrackedApp &app : {halide, other})
            fresh << StoreTest::read(AppSidebarRow::read(*StoreTest::stored(context(), app), context(), clock->now()));
        EXPECT_EQ(view->rowData(), fresh) << step;
    };

    addSnapshot(photo, hoursAgo(1), 3);   // into the top 10; its baseline is under a day old
    expectFresh("a check");
    const Keyword raw = addKeyword(halide, "raw", "de");
    addSnapshot(raw, hoursAgo(1), 9);
    // Removing camera takes its +3 out of the first app's total.
    ASSERT_TRUE(StoreTest::removeSaved(context(), camera));
    expectFresh("a keyword added, one removed");
    {
        auto writer = context().writer();   // two apps' keywords in one save
        RankSnapshot a(hoursAgo(0.5), 2, 200, std::nullopt);
        a.keywordID = lens.persistentID;
        RankSnapshot b(hoursAgo(0.5), 1, 200, std::nullopt);
        b.keywordID = raw.persistentID;
        ASSERT_TRUE(writer.insert(a) && writer.insert(b) && writer.save());
    }
    expectFresh("one save, two apps");
    clock->advance(5 * 3600);   // photo's check of 20 hours ago is now over a day old
    addSnapshot(lens, hoursAgo(0.1), 2);
    expectFresh("the clock moved on");
    // Worked total: camera is gone, and raw's checks, now 6 and 5.5 hours old, have no baseline
    // over a day old. That leaves photo alone, from 12 at 25 hours ago to 3, giving +9.
    EXPECT_EQ(view->rowData().at(0).dailyChangeTotal, 12 - 3);
}

TEST_F(AppSidebarTest, ANarrowRowCutsTheFlagsBeforeTheTopTenCount) {
    // Flags drawn as codes, so the widths do not depend on an emoji font.
    StorefrontText::overrideFlagSupport(false);
    // Five market codes make the flags the longest label; the case comment ties the 12 to "12
    // keywords".
    AppSidebarRowData data{1, 1, "Halide Mark II", std::nullopt, 12, 3, 0, "US DE GB JP FR"};
    struct Case {
        int width;
        bool topTenCut;
        bool flagsCut;
    };
    // 320: everything fits; 240 (the column's ideal width): only the flags are
    // cut; 150: not even the count fits beside "12 keywords".
    for (const Case &c : {Case{320, false, false}, Case{240, false, true}, Case{150, true, true}}) {
        // Tags each failure with the width under test.
        SCOPED_TRACE(c.width);
        // A fresh row for each width, shown on its own, so no earlier layout carries over.
        AppSidebarRow row(data);
        showWindow(row, {c.width, 40});
        const auto *topTen = row.findChild<ElidedLabel *>("appSidebar.row.topTen");
        const auto *flags = row.findChild<ElidedLabel *>("appSidebar.row.flags");
        ASSERT_TRUE(topTen && flags);
        EXPECT_EQ(topTen->isElided(), c.topTenCut) << topTen->shownText().toStdString();
        EXPECT_EQ(flags->isElided(), c.flagsCut) << flags->shownText().toStdString();
        // Nothing runs past the options button.
        EXPECT_LE(flags->geometry().right(), row.optionsButton()->geometry().left());
        if (c.flagsCut && flags->isVisible()) {   // where none fits, the flags give way altogether
            // When the cut flags are still shown, their tooltip carries the full list.
            EXPECT_EQ(flags->toolTip(), "US DE GB JP FR");
        }
    }
    StorefrontText::overrideFlagSupport(std::nullopt);
}

TEST_F(AppSidebarTest, TwoFlagsFitAtTheIdealWidthAndTheTopTenCountAtTheNarrowest) {
    StorefrontText::overrideFlagSupport(false);
    struct Case {
        int width;
        QString flags;
        bool flagsWhole;
    };
    // 240 is the column's ideal width, 200 its narrowest.
    for (const Case &c : {Case{240, "US DE", true}, Case{200, "US DE", false}, Case{200, "US", false},
                          Case{320, "US DE GB", true}}) {
        SCOPED_TRACE(c.width);
        SCOPED_TRACE(c.flags.toStdString());
        // The same row figures as the previous test, with each case's own flags.
        AppSidebarRow row(AppSidebarRowData{1, 1, "Halide Mark II", std::nullopt, 12, 3, 0, c.flags});
        showWindow(row, {c.width, 40});
        const auto *topTen = row.findChild<ElidedLabel *>("appSidebar.row.topTen");
        const auto *flags = row.findChild<ElidedLabel *>("appSidebar.row.flags");
        ASSERT_TRUE(topTen && flags);
        // The top-ten count is never cut in these cases, even at the narrowest 200.
        EXPECT_FALSE(topTen->isElided()) << topTen->shownText().toStdString() << " in " << topTen->width();
        // Only the whole cases check the exact text; at 200 the flags may be cut or dropped.
        if (c.flagsWhole) {
            EXPECT_FALSE(flags->isElided()) << flags->shownText().toStdString() << " in " << flags->width();
            EXPECT_EQ(flags->shownText(), c.flags);
        }
        // Side by side, and nothing runs past the options button.
        if (flags->width() > 0)
            EXPECT_LE(topTen->geometry().right(), flags->geometry().left());
        EXPECT_LE(topTen->geometry().right(), row.optionsButton()->geometry().left());
        EXPECT_LE(flags->geometry().right(), row.optionsButton()->geometry().left());
    }
    StorefrontText::overrideFlagSupport(std::nullopt);
}

TEST_F(AppSidebarTest, AppsInTheOrderTheyWereAddedWithTheirCount) {
    auto view = sidebar();
    showWindow(*view, {240, 400});
    // With no apps the list is empty, the empty state shows and the add button can still be
    // reached.
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_TRUE(view->emptyState()->isVisible());
    EXPECT_EQ(view->countText(), "0 apps");
    EXPECT_TRUE(view->addButton()->isVisible());
    EXPECT_EQ(view->addButton()->toolTip(), "Add an app to track");
    // A click on the add button only sends one request for an app; nothing is added here.
    QSignalSpy addRequests(view.get(), &AppSidebarView::addAppRequested);
    QTest::mouseClick(view->addButton(), Qt::LeftButton);
    EXPECT_EQ(addRequests.size(), 1);

    // Apps added elsewhere show up after the store's save.
    addApp(3, "Third", hoursAgo(1));
    // Added later but dated 30 hours back, "First" sorts before "Third": rows follow the apps'
    // added dates, not the order of the inserts.
    addApp(1, "First", hoursAgo(30));
    // Store saves reach the view through queued events, so those events are delivered before the
    // rows are read.
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(names(*view), (QStringList{"First", "Third"}));
    EXPECT_EQ(view->countText(), "2 apps");
    EXPECT_FALSE(view->emptyState()->isVisible());
    // "Second", dated between the other two, lands in the middle.
    addApp(2, "Second", hoursAgo(10));
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(names(*view), (QStringList{"First", "Second", "Third"}));
    EXPECT_EQ(view->rows()[1]->data().name, "Second");

    // Picking a row writes the selection; the arrow keys move it.
    QSignalSpy written(view.get(), &AppSidebarView::selectionWritten);
    // A single click writes the selection once, carrying the clicked row's id.
    QTest::mouseClick(view->rows()[0], Qt::LeftButton);
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][0].value<std::optional<PersistentID>>(), view->rows()[0]->data().id);
    EXPECT_TRUE(view->rows()[0]->isSelected());
    // The row needs focus for the arrow key to reach it; Down selects the next row and clears the
    // first.
    view->rows()[0]->setFocus();
    QTest::keyClick(view->rows()[0], Qt::Key_Down);
    EXPECT_EQ(view->selection(), view->rows()[1]->data().id);
    EXPECT_TRUE(view->rows()[1]->isSelected());
    EXPECT_FALSE(view->rows()[0]->isSelected());
    // The tooltip and the accessible name carry the same text.
    EXPECT_EQ(view->rows()[0]->optionsButton()->toolTip(), "App options");
    EXPECT_EQ(view->rows()[0]->optionsButton()->accessibleName(), "App options");
}

TEST_F(AppSidebarTest, RemovingAnAppDeletesWhatItOwnsAndMovesTheSelection) {
    const TrackedApp first = addApp(1, "First", hoursAgo(30));
    const TrackedApp second = addApp(2, "Second", hoursAgo(20), {"us", "de"});
    const TrackedApp third = addApp(3, "Third", hoursAgo(10));
    // Three keywords in two markets, one of them paused; all three count in the confirmation
    // below.
    const Keyword keyword = addKeyword(second, "camera");
    addKeyword(second, "kamera", "de");
    addKeyword(second, "foto", "de", true);
    addSnapshot(keyword, hoursAgo(2), 4);
    // An event, a suggestion, a competitor and a listing also hang off the second app, so each
    // table has something for the removal to delete.
    RankEvent event(hoursAgo(2), RankingEngine::RankEventKind::enteredTop10, 12, 4, false);
    event.keywordID = keyword.persistentID;
    ASSERT_TRUE(StoreTest::insertSaved(context(), event));
    addSuggestion(second, "film", "us");
    CompetitorApp competitor(77, "Rival", "Dev", std::nullopt, std::nullopt, hoursAgo(5));
    competitor.appID = second.persistentID;
    ASSERT_TRUE(StoreTest::insertSaved(context(), competitor));
    AppListing listing("us", "Second", "Sub", "camera,photo", hoursAgo(5));
    listing.appID = second.persistentID;
    ASSERT_TRUE(StoreTest::insertSaved(context(), listing));
    // The first app's keyword is the only ZKEYWORD row expected to survive.
    addKeyword(first, "lens");
    // Preferences are written for both adam IDs, to show that only the removed app's preferences
    // go.
    setAllPreferences(2);
    setAllPreferences(1);

    auto view = sidebar();
    showWindow(*view, {240, 400});
    // Selected before the spy starts, so the spy records only the writes that removal causes.
    view->setSelection(second.persistentID);
    QSignalSpy written(view.get(), &AppSidebarView::selectionWritten);

    // The confirmation counts every keyword in every market; "Cancel" removes nothing.
    triggerMenu(*view, second.persistentID, "appSidebar.remove");
    ASSERT_NE(view->confirmation(), nullptr);
    EXPECT_EQ(view->confirmation()->title(), "Remove this app?");
    EXPECT_EQ(view->confirmation()->sentence(),
              QString::fromUtf8("\u2018Second\u2019, its 3 keywords and their history are deleted."));
    QTest::mouseClick(view->confirmation()->findChild<QAbstractButton *>("appSidebar.confirm.cancel"),
                      Qt::LeftButton);
    // After Cancel, all three apps and all five of the second app's preferences remain.
    EXPECT_EQ(StoreTest::rows(context(), "ZTRACKEDAPP"), 3);
    EXPECT_EQ(preferenceCount(2), 5);

    // A second confirmation, accepted this time.
    triggerMenu(*view, second.persistentID, "appSidebar.remove");
    QTest::mouseClick(view->confirmation()->findChild<QAbstractButton *>("appSidebar.confirm.remove"),
                      Qt::LeftButton);
    EXPECT_FALSE(StoreTest::stored(context(), second).has_value());
    EXPECT_EQ(StoreTest::rows(context(), "ZKEYWORD"), 1);   // the first app's
    EXPECT_EQ(StoreTest::rows(context(), "ZRANKSNAPSHOT"), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZRANKEVENT"), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZKEYWORDSUGGESTION"), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZCOMPETITORAPP"), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZAPPLISTING"), 0);
    EXPECT_EQ(preferenceCount(2), 0);
    EXPECT_EQ(preferenceCount(1), 5);
    // The earliest-added app left takes the selection.
    ASSERT_EQ(written.size(), 1);
    EXPECT_EQ(written[0][0].value<std::optional<PersistentID>>(), first.persistentID);
    EXPECT_EQ(names(*view), (QStringList{"First", "Third"}));

    // An app that is not selected: the selection stays.
    view->remove(third.persistentID);
    EXPECT_EQ(view->selection(), first.persistentID);
    EXPECT_EQ(written.size(), 1);
    // The only app: nothing stays selected.
    view->remove(first.persistentID);
    // Removing the last app, which is selected, writes an empty selection; that is the second
    // write in all.
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[1][0].value<std::optional<PersistentID>>(), std::nullopt);
    EXPECT_TRUE(view->rows().isEmpty());
    EXPECT_EQ(view->countText(), "0 apps");
    // Advances the fixture's animations so the empty state has finished appearing before it is
    // checked.
    animations->advance(600);
    EXPECT_TRUE(view->emptyState()->isVisible());
}

TEST_F(AppSidebarTest, CountsReadAsEnglish) {
    const TrackedApp none = addApp(1, "None", hoursAgo(30));
    const TrackedApp one = addApp(2, "One", hoursAgo(20));
    addKeyword(one, "camera");
    const TrackedApp two = addApp(3, "Two", hoursAgo(10));
    addKeyword(two, "camera");
    addKeyword(two, "film", "de");
    auto view = sidebar();
    showWindow(*view, {240, 400});
    ASSERT_EQ(view->rows().size(), 3);
    // Expected labels for each row in added order; only the count of 1 is singular.
    const char *expected[] = {"0 keywords", "1 keyword", "2 keywords"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(view->rows()[i]->findChild<QLabel *>("appSidebar.row.keywords")->text(), expected[i]);
    EXPECT_EQ(view->findChild<QLabel *>("appSidebar.count")->text(), "3 apps");

    // The sentence follows the count too: "its history" for one keyword, "their history" for 0 and
    // 2.
    const std::pair<PersistentID, const char *> confirmations[] = {
        {none.persistentID, "\u2018None\u2019, its 0 keywords and their history are deleted."},
        {one.persistentID, "\u2018One\u2019, its 1 keyword and its history are deleted."},
        {two.persistentID, "\u2018Two\u2019, its 2 keywords and their history are deleted."},
    };
    for (const auto &[appID, text] : confirmations) {
        triggerMenu(*view, appID, "appSidebar.remove");
        ASSERT_NE(view->confirmation(), nullptr);
        EXPECT_EQ(view->confirmation()->sentence(), QString::fromUtf8(text));
        // Rejecting closes each box without removing anything, so all three apps stay for the next
        // entry.
        view->confirmation()->reject();
    }
}

// An app's name is shown as it is written, in a box wide enough to read.
TEST_F(AppSidebarTest, TheRemoveConfirmationShowsTheNameAsWrittenInAReadableBox) {
    // Markup and an image tag in the name; plain-text labels must show them as characters.
    const QString name = QStringLiteral("<b>Bold</b> & <img src=x>");
    const TrackedApp app = addApp(1, name, hoursAgo(30));
    addKeyword(app, "camera");
    // Runs once for each colour scheme, each pass with its own view and screenshot.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        auto view = sidebar();
        showWindow(*view, {240, 400});
        triggerMenu(*view, app.persistentID, "appSidebar.remove");
        ConfirmationBox *box = view->confirmation();
        ASSERT_NE(box, nullptr);
        // Waits until the box is visible before its geometry is measured.
        ASSERT_TRUE(TestSupport::spinUntil([&] { return box->isVisible(); }));
        const QLabel *informative = box->sentenceLabel();
        EXPECT_EQ(informative->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->titleLabel()->textFormat(), Qt::PlainText);
        EXPECT_TRUE(informative->text().contains(name));
        EXPECT_EQ(box->actionButton()->buttonStyle(), ButtonStyle::destructive);
        EXPECT_TRUE(box->cancelButton()->isDefault());   // Return does not remove
        // The width is kept between 400 and 480, and the sentence is no taller than three lines.
        EXPECT_GE(box->width(), 400);
        EXPECT_LE(box->width(), 480);
        EXPECT_LE(informative->height(), 3 * informative->fontMetrics().lineSpacing());
        box->setPalette(Appearance::widgetPalette(scheme));   // as the application's palette would be
        ViewTest::saveScreenshot(*box, QStringLiteral("sidebar-remove-confirmation-") +
                                           (scheme == ColorScheme::light ? "light" : "dark"));
        // Rejecting the box keeps the app in place for the next scheme's pass.
        box->reject();
    }
}

TEST_F(AppSidebarTest, AFailedRemovalKeepsTheAppItsPreferencesAndTheSelection) {
    const TrackedApp app = addApp(1, "First", hoursAgo(30));
    addApp(2, "Second", hoursAgo(20));
    addKeyword(app, "camera");
    setAllPreferences(1);
    auto view = sidebar();
    showWindow(*view, {240, 400});
    view->setSelection(app.persistentID);
    QSignalSpy written(view.get(), &AppSidebarView::selectionWritten);
    {
        // Holding the store's write lock for this scope makes the removal's save fail; the lock is
        // released at the closing brace.
        StoreTest::WriteLockHolder lock(context(), storePath());
        view->remove(app.persistentID);
    }
    // The app, its keyword, its five preferences, the selection and both rows all survive, no
    // selection is written, and the runner holds an error message.
    EXPECT_TRUE(StoreTest::stored(context(), app).has_value());
    EXPECT_EQ(StoreTest::rows(context(), "ZKEYWORD"), 1);
    EXPECT_EQ(preferenceCount(1), 5);
    EXPECT_TRUE(written.isEmpty());
    EXPECT_EQ(view->selection(), app.persistentID);
    EXPECT_EQ(view->rows().size(), 2);
    EXPECT_TRUE(runner->lastErrorMessage().has_value());
}

TEST_F(AppSidebarTest, TheMenuEditsMarketsRefreshesAndExports) {
    const TrackedApp app = addApp(1, "Halide Mark II", hoursAgo(30), {"us", "de"});
    const Keyword keyword = addKeyword(app, "camera");
    addSnapshot(keyword, hoursAgo(2), 4);
    addKeyword(app, "kamera", "de");
    auto view = sidebar();
    showWindow(*view, {240, 400});

    QMenu *menu = view->menuFor(app.persistentID);
    QStringList entries;
    // Separators are listed as a dash so the whole menu compares as plain strings.
    for (QAction *action : menu->actions())
        entries << (action->isSeparator() ? "—" : action->text());
    EXPECT_EQ(entries, (QStringList{QString::fromUtf8("Markets\u2026"), "Refresh this app",
                                    QString::fromUtf8("Export as CSV\u2026"), "—",
                                    QString::fromUtf8("Remove App\u2026")}));

    // The markets entry only asks for the edit: one signal carrying the app.
    QSignalSpy markets(view.get(), &AppSidebarView::editMarketsRequested);
    triggerMenu(*view, app.persistentID, "appSidebar.markets");
    ASSERT_EQ(markets.size(), 1);
    EXPECT_EQ(markets[0][0].value<TrackedApp>().persistentID, app.persistentID);

    // The scripted ranking answers the "camera" check in us; "kamera" in de is still requested.
    appStore->setRanking("camera", "us", {9, 9, 1});
    triggerMenu(*view, app.persistentID, "appSidebar.refresh");
    // Steps virtual time one second at a time, for up to 200 rounds, until the refresh has ended
    // and at least two ranking requests have gone out.
    for (int round = 0; round < 200 && (runner->isRefreshing() || appStore->callCount(Op::ranking) < 2); ++round) {
        clock->advance(1);
        Platform::VirtualClock::drainEvents();
    }
    EXPECT_FALSE(runner->isRefreshing());
    QStringList checked;
    for (const auto &call : appStore->calls(Op::ranking))
        checked << call.term + "@" + call.storefront.code();
    // Sorted because the two checks may finish in either order.
    checked.sort();
    EXPECT_EQ(checked, (QStringList{"camera@us", "kamera@de"}));

    // A cancelled panel still counts the export and shows no error.
    triggerMenu(*view, app.persistentID, "appSidebar.export");
    // With no answer set the panel cancels, yet the request is still recorded.
    ASSERT_EQ(panel.requests.size(), 1);
    // The proposed name starts with "vemra-" and the app's name in lower case, with hyphens in
    // place of spaces.
    EXPECT_TRUE(panel.requests[0].proposedName.startsWith("vemra-halide-mark-ii-2026-"));
    EXPECT_FALSE(runner->lastErrorMessage().has_value());
    // Written where the user says.
    panel.answer = dir.filePath("export.csv");
    triggerMenu(*view, app.persistentID, "appSidebar.export");
    QFile file(dir.filePath("export.csv"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The CSV begins with its header line.
    EXPECT_TRUE(file.readAll().startsWith("date,app,keyword,storefront,position\n"));
    // A folder that cannot be written: the export's own message.
    panel.answer = dir.filePath("missing/folder/export.csv");
    // The missing parent folders make the write fail.
    triggerMenu(*view, app.persistentID, "appSidebar.export");
    EXPECT_EQ(runner->lastErrorMessage(), "The file could not be written. Pick another folder and try again.");
    QStringList sent;
    for (const auto &event : analytics.sent())
        if (event.name == "export_csv")
            sent << event.params["scope"].toString();
    // Three export events, the cancelled one included, each with the scope "app".
    EXPECT_EQ(sent, (QStringList{"app", "app", "app"}));
}

TEST_F(AppSidebarTest, Screenshots) {
    const TrackedApp halide = addApp(1, "Halide Mark II", hoursAgo(300), {"us", "de", "gb"});
    const TrackedApp darkroom = addApp(2, "Darkroom: Photo & Video Editor", hoursAgo(200), {"us"});
    addApp(3, "Film Camera", hoursAgo(100), {"jp", "fr"});
    // Twelve keywords each rise four places (12+i to 8+i), which sums to +48; the latest positions
    // 8, 9 and 10 fall in the top ten.
    for (int i = 0; i < 12; ++i) {
        const Keyword keyword = addKeyword(halide, QStringLiteral("term %1").arg(i));
        addSnapshot(keyword, hoursAgo(26), 12 + i);
        addSnapshot(keyword, hoursAgo(2), 8 + i);
    }
    // A fall from 3 to 9 gives the second app a change of -6.
    const Keyword fall = addKeyword(darkroom, "editor");
    addSnapshot(fall, hoursAgo(26), 3);
    addSnapshot(fall, hoursAgo(2), 9);
    AppsViewTest::screenshots(
        "sidebar",
        [&] { return selecting(halide.persistentID); },
        [&](QWidget &widget) {
            // The helper hands back the widget built above, which is a sidebar, so the cast holds.
            auto &view = static_cast<AppSidebarView &>(widget);
            EXPECT_EQ(view.rows().size(), 3);
            EXPECT_EQ(view.selection(), halide.persistentID);
            EXPECT_FALSE(view.emptyState()->isVisibleTo(&view));
        },
        // In a column this narrow a long name and then the flags give way.
        {272, 452}, {"Darkroom: Photo & Video Editor", "🇺🇸 🇩🇪 🇬🇧"});
}

TEST_F(AppSidebarTest, ScreenshotsWithoutApps) {
    AppsViewTest::screenshots(
        "sidebar-empty", [&] { return new AppSidebarView(services(), panel); },
        [](QWidget &widget) {
            auto &view = static_cast<AppSidebarView &>(widget);
            // With no apps the list is empty and the empty state is visible within the view.
            EXPECT_TRUE(view.rows().isEmpty());
            EXPECT_TRUE(view.emptyState()->isVisibleTo(&view));
        },
        {272, 352});
}

TEST_F(AppSidebarTest, PictureOfTheRowMenu) {
    const TrackedApp halide = addApp(1, "Halide Mark II", hoursAgo(30), {"us", "de"});
    addApp(2, "Film Camera", hoursAgo(20), {"jp"});
    AppsViewTest::screenshots(
        "sidebar-row-menu",
        [&] { return selecting(halide.persistentID); },
        [&](QWidget &widget) {
            // As a click on the first row's options button opens it; it stays open for the picture.
            auto &view = static_cast<AppSidebarView &>(widget);
            ASSERT_EQ(view.rows().size(), 2);
            // processEvents lets the popup open before the active popup is looked up.
            view.rows().first()->optionsButton()->click();
            QCoreApplication::processEvents();
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            // Five actions: four entries and the separator, as in the menu test.
            EXPECT_EQ(menu->actions().size(), 5);
        },
        {272, 352});
}
