/*
 * Widget tests for TrackingTabView, run against the KeywordViewFixture store. Each test seeds
 * apps, keywords, rank checks, events, suggestions and top-app lists, builds a tab, and checks
 * what the tab shows and how it reacts to keys, clicks and saves. Store changes reach the tab only
 * through applySaves, so tests save first and apply before reading rows. Several tests compare the
 * incrementally kept rows with a fresh buildRows read. They also check that model signals,
 * selection, persistent indexes and scroll position survive those updates without a reset.
 */
#include "Vemra/Views/Keywords/TrackingTabView.h"

#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Components/StoreChangeBatch.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Keywords/KeywordQuickAddBar.h"
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "KeywordViewFixture.h"

#include <QAbstractItemModelTester>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using KeywordViewTests::KeywordViewFixture;

namespace {

class TrackingTabTest : public KeywordViewFixture {
protected:
    std::unique_ptr<TrackingTabView> makeTab(const TrackedApp &app, KeywordFilter filter = {},
                                             PersistentID selection = 0) {
        auto tab = std::make_unique<TrackingTabView>(environment, app.persistentID, std::move(filter), selection,
                                                     keywordSortOrder({}), 0, 0, preferences, clock);
        // The handler copies each edited filter into lastFilter and feeds it straight back into
        // setFilter, so an edit made in the tab takes effect in the tab. The tab is the
        // connection's context, so the connection ends with the tab, and capturing the raw pointer
        // is enough.
        QObject::connect(tab.get(), &TrackingTabView::filterEdited, tab.get(),
                         [this, t = tab.get()](const KeywordFilter &f) {
                             lastFilter = f;
                             t->setFilter(f);
                         });
        return tab;
    }
    // Thirty keywords in three markets with mixed ranks, trends and metrics.
    TrackedApp seedThirty() {
        const TrackedApp app = addApp(21, "Lumen Photo", {"us", "de", "gb"});
        const char *terms[] = {"photo editor", "collage maker", "picture frame", "photo filter", "selfie camera",
                               "retouch", "background eraser", "photo grid", "blur background", "face tune",
                               "sticker maker", "photo collage", "film camera", "vintage filter", "portrait mode",
                               "beauty camera", "photo effects", "meme maker", "photo booth", "cartoon yourself",
                               "hdr camera", "color splash", "double exposure", "pip camera", "photo lab",
                               "art filter", "photo mixer", "crop photo", "collage app 2", "collage app 10"};
        // Index arithmetic spreads the data across the keywords. The market is de when i % 5 == 3,
        // gb when i % 7 == 4, otherwise us: i = 3 gives de, i = 4 gives gb, i = 11 gives gb. Every
        // i divisible by 4 has no popularity, and every i divisible by 6 has no difficulty.
        for (int i = 0; i < 30; ++i) {
            const QString code = i % 5 == 3 ? "de" : (i % 7 == 4 ? "gb" : "us");
            Keyword keyword = addKeyword(app, terms[i], code, i == 6);
            keyword.popularity = i % 4 ? std::optional<qint64>(12 + i * 3) : std::nullopt;
            keyword.difficulty = i % 6 ? std::optional<qint64>(20 + (i * 7) % 70) : std::nullopt;
            EXPECT_TRUE(StoreTest::updateSaved(context(), keyword));
            if (i == 29)
                continue;   // never checked
            // Eleven checks, every three days, from day 30 down to day 0. For i = 0 the position
            // is base 3 minus a negative swing, so it rises from 3 to 13. For i = 1 it falls from
            // 14 to 4. std::max keeps every position at 1 or above.
            for (int day = 30; day >= 0; day -= 3) {
                const int base = 3 + (i * 11) % 120;
                const int swing = (i % 3 == 0 ? -1 : 1) * (30 - day) / 3;
                // Keyword 5 misses its check at day 12, which splits its series. Keyword 17 is
                // never ranked, while 29 has no checks at all.
                const bool unranked = (i == 5 && day == 12) || i == 17;
                addCheck(keyword, day + 0.1, unranked ? std::nullopt : std::optional<qint64>(std::max(1, base - swing)));
            }
            // Events go to keywords 1, 9, 17 and 25, each stored an hour before now.
            if (i % 8 == 1) {
                RankEvent event(clock->now().addSecs(-3600), RankingEngine::RankEventKind::enteredTop10, 14, 8, true);
                event.keywordID = keyword.persistentID;
                EXPECT_TRUE(StoreTest::insertSaved(context(), event));
            }
        }
        addSuggestion(app, "photo studio");
        addSuggestion(app, "picture editor");
        // The first twelve terms get top-app lists in the same markets as their keywords. When i %
        // 4 == 0, the second entry is 21, the tracked app's own id, so some rows mark their own
        // app.
        for (int i = 0; i < 12; ++i)
            addTopApps(terms[i], i % 5 == 3 ? "de" : (i % 7 == 4 ? "gb" : "us"),
                       {700 + i, i % 4 == 0 ? 21 : 800 + i, 900 + i, 1000 + i});
        return app;
    }
    // A stored top-app list of a search (icons without URL: the placeholders).
    void addTopApps(const QString &term, const QString &code, const QList<qint64> &ids) {
        std::vector<TopAppEntry> entries;
        for (qint64 id : ids)
            entries.push_back({id, QStringLiteral("App %1").arg(id), "Dev", std::nullopt, std::nullopt});
        TermTopApps list(term, code, clock->now(), entries, std::nullopt);
        EXPECT_TRUE(StoreTest::insertSaved(context(), list));
    }
    QStringList shownTerms(const TrackingTabView &tab) {
        QStringList terms;
        // Lists the filtered, sorted rows in shown, not every row in all.
        for (const KeywordRow &row : tab.rows().shown)
            terms << row.term;
        return terms;
    }

    // Set only by the filterEdited handler in makeTab, so it stays empty until the tab emits an
    // edit.
    std::optional<KeywordFilter> lastFilter;
};

} // namespace

TEST_F(TrackingTabTest, AnAppWithoutKeywordsShowsTheEmptyStateWhateverTheFilter) {
    const TrackedApp app = addApp(11, "Lumen");
    addSuggestion(app, "photo editor");
    KeywordFilter filter;
    filter.text = "zzz";
    // The filter text matches nothing, yet the no-keywords empty state appears instead of the
    // no-match view, because the app has no keywords at all.
    auto tab = makeTab(app, filter);
    showWindow(*tab, {1000, 500});
    EXPECT_TRUE(tab->quickAddBar()->isVisible());
    EXPECT_TRUE(tab->emptyState()->isVisible());
    EXPECT_EQ(tab->emptyState()->titleLabel()->text(), "No keywords yet.");
    EXPECT_FALSE(tab->filterBar()->isVisible());
    EXPECT_FALSE(tab->table()->isVisible());
    EXPECT_FALSE(tab->noMatchView()->isVisible());
    ASSERT_TRUE(tab->researchHint()->isVisible());
    // One waiting suggestion gives the singular wording.
    EXPECT_EQ(tab->researchHint()->text(), "1 suggestion in Research →");
    QSignalSpy research(tab.get(), &TrackingTabView::showResearch);
    tab->researchHint()->click();
    EXPECT_EQ(research.count(), 1);
    QSignalSpy discover(tab.get(), &TrackingTabView::discoverKeywords);
    tab->emptyState()->actionButton()->click();
    EXPECT_EQ(discover.count(), 1);
}

TEST_F(TrackingTabTest, NoMatchShowsTheCountsAndResetKeepsTheMarket) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    addKeyword(app, "photo editor");
    addKeyword(app, "collage maker", "de");
    addKeyword(app, "picture frame", "de");
    KeywordFilter filter;
    filter.marketCode = "de";
    filter.text = "zzz";
    auto tab = makeTab(app, filter);
    showWindow(*tab, {1000, 500});
    EXPECT_FALSE(tab->researchHint()->isVisible());   // nothing waits in Research
    EXPECT_TRUE(tab->filterBar()->isVisible());
    // The total counts every keyword of the app, three across us and de, while the match count
    // reflects the de filter with its text.
    EXPECT_EQ(tab->filterBar()->countLabel()->text(), "0 of 3 keywords");
    EXPECT_TRUE(tab->noMatchView()->isVisible());
    EXPECT_FALSE(tab->table()->isVisible());

    // Reset clears the text but keeps the market. The new filter comes back through makeTab's
    // loop, and the two de keywords appear.
    tab->noMatchView()->findChild<QAbstractButton *>("resetFilter")->click();
    KeywordFilter expected;
    expected.marketCode = "de";
    EXPECT_EQ(lastFilter, expected);
    EXPECT_EQ(shownTerms(*tab), (QStringList{"collage maker", "picture frame"}));
    EXPECT_EQ(tab->filterBar()->countLabel()->text(), "2 of 3 keywords");
    EXPECT_TRUE(tab->table()->isVisible());
}

TEST_F(TrackingTabTest, CountsReadAsEnglishAndTheDeleteQuestionShowsTheTermAsWritten) {
    const TrackedApp app = addApp(11, "Lumen");
    // A term full of markup. The confirmation must show it literally, which the PlainText format
    // on its title label ensures.
    const QString term = QStringLiteral("<b>bold</b> & <img src=x>");
    const Keyword keyword = addKeyword(app, term);
    addSuggestion(app, "photo editor");
    addSuggestion(app, "collage maker");
    auto tab = makeTab(app, {}, keyword.persistentID);
    showWindow(*tab, {1000, 500});
    // With no narrowing filter and one keyword, the label reads "1 keyword" with no "of" part.
    EXPECT_EQ(tab->filterBar()->countLabel()->text(), "1 keyword");
    EXPECT_EQ(tab->researchHint()->text(), "2 suggestions in Research →");

    tab->table()->setFocus();
    QTest::keyClick(tab->table(), Qt::Key_Delete);
    ASSERT_TRUE(tab->deleteConfirmation());
    EXPECT_EQ(tab->deleteConfirmation()->title(), "Delete ‘" + term + "’?");
    EXPECT_EQ(tab->deleteConfirmation()->titleLabel()->textFormat(), Qt::PlainText);
    tab->deleteConfirmation()->findChild<QPushButton *>("cancelDelete")->click();
}

TEST_F(TrackingTabTest, SpaceAndDeleteActOnTheTableOnly) {
    const TrackedApp app = addApp(11, "Lumen");
    const Keyword photo = addKeyword(app, "photo editor");
    addCheck(photo, 1, 4);
    addKeyword(app, "collage maker");
    auto tab = makeTab(app, {}, photo.persistentID);
    showWindow(*tab, {1000, 500});
    tab->activateWindow();
    int saves = 0;
    QObject::connect(&context(), &ModelContext::didSave, [&] { ++saves; });

    // Typing in a field keeps its space and its Delete.
    QLineEdit *field = tab->quickAddBar()->field();
    field->setFocus();
    // In the quick-add field, space and Delete stay with the text. Delete at the end of the text
    // removes nothing, and Backspace removes the last s, leaving "fit nes".
    QTest::keyClicks(field, "fit ness");
    QTest::keyClick(field, Qt::Key_Delete);
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(field->text(), "fit nes");
    EXPECT_FALSE(StoreTest::stored(context(), photo)->isPaused);
    EXPECT_EQ(tab->deleteConfirmation(), nullptr);

    // On the table: Space toggles and saves each time.
    tab->table()->setFocus();
    // The keyword was selected through makeTab, so Space on the focused table toggles its pause.
    // Each press is its own save, two in all.
    QTest::keyClick(tab->table(), Qt::Key_Space);
    EXPECT_TRUE(StoreTest::stored(context(), photo)->isPaused);
    QTest::keyClick(tab->table(), Qt::Key_Space);
    EXPECT_FALSE(StoreTest::stored(context(), photo)->isPaused);
    EXPECT_EQ(saves, 2);
    EXPECT_TRUE(tab->table()->tableModel()->row(0).term == "photo editor");

    // Delete asks first; "Cancel" keeps the keyword, "Delete" removes it and the selection first.
    QTest::keyClick(tab->table(), Qt::Key_Delete);
    ASSERT_TRUE(tab->deleteConfirmation());
    EXPECT_EQ(tab->deleteConfirmation()->title(), "Delete ‘photo editor’?");
    EXPECT_EQ(tab->deleteConfirmation()->sentence(), "Its history and alerts go with it.");
    tab->deleteConfirmation()->findChild<QPushButton *>("cancelDelete")->click();
    EXPECT_EQ(tab->deleteConfirmation(), nullptr);
    EXPECT_TRUE(StoreTest::stored(context(), photo));
    tab->table()->setFocus();
    QSignalSpy selection(tab.get(), &TrackingTabView::selectionWritten);
    // Backspace on the table opens the same confirmation as Delete.
    QTest::keyClick(tab->table(), Qt::Key_Backspace);
    ASSERT_TRUE(tab->deleteConfirmation());
    tab->deleteConfirmation()->findChild<QPushButton *>("confirmDelete")->click();
    applySaves();
    EXPECT_FALSE(StoreTest::stored(context(), photo));
    // Exactly one selection write, carrying 0 for no keyword.
    ASSERT_EQ(selection.count(), 1);
    EXPECT_EQ(selection.at(0).at(0).toLongLong(), 0);
    EXPECT_EQ(shownTerms(*tab), QStringList{"collage maker"});
}

// While a run's saves are paced, the user's pause shows at the next turn, and
// the run's save that was waiting shows with it.
TEST_F(TrackingTabTest, DuringARunTheUsersPauseShowsAtTheNextTurn) {
    const TrackedApp app = addApp(11, "Lumen");
    const Keyword photo = addKeyword(app, "photo editor");
    const Keyword collage = addKeyword(app, "collage maker");
    auto tab = makeTab(app, {}, photo.persistentID);
    // runSaves stores a check for collage through a paced writer, dated secondsAgo before now.
    const auto runSaves = [&](qint64 position, int secondsAgo) {
        RankSnapshot check(clock->now().addSecs(-secondsAgo), position, 480, std::nullopt);
        check.keywordID = collage.persistentID;
        auto writer = context().writer();
        writer.setPaced(true);   // as the run's jobs save
        ASSERT_TRUE(writer.insert(check));
        ASSERT_TRUE(writer.save());
    };
    const auto row = [&](const Keyword &keyword) {
        for (const KeywordRow &row : tab->table()->tableModel()->rows())
            if (row.id == keyword.persistentID)
                return row;
        ADD_FAILURE() << keyword.term.toStdString();
        return KeywordRow();
    };
    // With a minute between paced saves, the second run save cannot go out by itself during the
    // test.
    StorePacing::of(context()).setInterval(60'000);   // far longer than the test

    runSaves(9, 120);
    applySaves();   // the first after a quiet spell goes at once
    EXPECT_EQ(row(collage).positionLabel, "#9");
    runSaves(4, 60);
    applySaves();
    EXPECT_EQ(row(collage).positionLabel, "#9");   // the run's next save waits

    // Pausing photo is the only new change between these two applySaves, yet collage's label also
    // moves from #9 to #4.
    tab->toggleSelectedPause();
    applySaves();
    EXPECT_TRUE(row(photo).isPaused);
    EXPECT_EQ(row(collage).positionLabel, "#4");
}

TEST_F(TrackingTabTest, WithoutASelectionSpaceAndDeleteDoNothing) {
    const TrackedApp app = addApp(11, "Lumen");
    const TrackedApp other = addApp(12, "Other");
    const Keyword foreign = addKeyword(other, "foreign term");
    addKeyword(app, "photo editor");
    // The selection names another app's keyword, so no row is selected. Both actions must save
    // nothing, open no confirmation and leave the foreign keyword unpaused.
    auto tab = makeTab(app, {}, foreign.persistentID);   // names no keyword of this app
    showWindow(*tab, {1000, 500});
    int saves = 0;
    QObject::connect(&context(), &ModelContext::didSave, [&] { ++saves; });
    tab->toggleSelectedPause();
    tab->requestDelete();
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(tab->deleteConfirmation(), nullptr);
    EXPECT_FALSE(StoreTest::stored(context(), foreign)->isPaused);
}

TEST_F(TrackingTabTest, AChangedSortIsStoredAtOnceAndOpeningStoresNothing) {
    const TrackedApp app = addApp(77, "Lumen");
    addKeyword(app, "b term");
    addKeyword(app, "a term");
    auto tab = makeTab(app);
    // The preference key is built per app from the id 77. Merely constructing the tab must not
    // write it.
    const QString key = PerAppPreferences::key(PerAppPreferences::keywordSortPrefix, 77);
    EXPECT_FALSE(defaults.contains(key));
    // Emitting the table's sortOrderWritten both stores the state and re-sorts the rows.
    // Descending by term puts "b term" first.
    emit tab->table()->sortOrderWritten(keywordSortOrder({KeywordSortField::term, false}));
    EXPECT_EQ(preferences.load<KeywordSortState>(key), (KeywordSortState{KeywordSortField::term, false}));
    EXPECT_EQ(shownTerms(*tab), (QStringList{"b term", "a term"}));
}

TEST_F(TrackingTabTest, RowsFollowTheStore) {
    const TrackedApp app = addApp(11, "Lumen");
    const Keyword photo = addKeyword(app, "photo editor");
    auto tab = makeTab(app);
    // Before any check a row is pending. The first check turns it into a #3 label, and a keyword
    // added later appears after applySaves.
    EXPECT_TRUE(tab->rows().all.at(0).isPending);
    addCheck(photo, 0.5, 3);
    applySaves();
    EXPECT_EQ(tab->rows().all.at(0).positionLabel, "#3");
    addKeyword(app, "collage maker");
    applySaves();
    EXPECT_EQ(tab->rows().all.size(), 2);
}

TEST_F(TrackingTabTest, ASaveTouchingOneKeywordChangesOnlyItsRowAndKeepsSelectionAndScroll) {
    const TrackedApp app = seedThirty();
    auto tab = makeTab(app);
    showWindow(*tab, {1040, 420});
    KeywordTableView *table = tab->table();
    KeywordTableModel *model = table->tableModel();
    // The test selects row 12, scrolls to the bottom, and then moves row 20 to the top with a
    // rank-1 check and a difficulty change in one save. That move shifts the selected keyword down
    // one place.
    const KeywordRow selected = tab->rows().shown.at(12);
    tab->setSelection(selected.id);
    table->verticalScrollBar()->setValue(table->verticalScrollBar()->maximum());
    const int scrolled = table->verticalScrollBar()->value();
    const KeywordRow moving = tab->rows().shown.at(20);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy changed(model, &QAbstractItemModel::dataChanged);
    QSignalSpy selectionWritten(tab.get(), &TrackingTabView::selectionWritten);

    // A job stores the keyword's check (it moves to the top of the rank order) and its metrics.
    Keyword keyword;
    keyword.persistentID = moving.id;
    keyword = *StoreTest::stored(context(), keyword);
    auto writer = context().writer();
    RankSnapshot snapshot(clock->now().addSecs(-60), 1, 480, std::nullopt);
    snapshot.keywordID = moving.id;
    keyword.difficulty = 5;
    ASSERT_TRUE(writer.insert(snapshot) && writer.update(keyword) && writer.save());
    applySaves();

    EXPECT_EQ(tab->rows().shown.first().id, moving.id);
    EXPECT_EQ(tab->rows().shown.first().positionLabel, "#1");
    // The update must be incremental: no model reset, and each dataChanged spans a single row, the
    // moved keyword's.
    EXPECT_EQ(resets.count(), 0);
    ASSERT_GE(changed.count(), 1);
    for (const QList<QVariant> &signal : changed) {
        const QModelIndex from = signal.at(0).toModelIndex();
        const QModelIndex to = signal.at(1).toModelIndex();
        EXPECT_EQ(from.row(), to.row());
        EXPECT_EQ(model->row(from.row()).id, moving.id);
    }
    // The selection follows its keyword to the new row with no selectionWritten, and the scroll
    // value stays the same.
    EXPECT_EQ(table->selectedKeyword(), selected.id);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(model->row(table->selectionModel()->selectedRows().first().row()).id, selected.id);
    EXPECT_EQ(selectionWritten.count(), 0);
    EXPECT_EQ(table->verticalScrollBar()->value(), scrolled);
}

// One save moves the selected keyword near the top, deletes one above it and
// adds one: the table keeps as many rows, but not the same ones. The model
// stays consistent, the selection and the persistent indexes follow their
// keywords, and the moved row's rank label rolls from its old one.
TEST_F(TrackingTabTest, ASaveThatMovesTheSelectedRowRemovesOneAboveItAndAddsOneKeepsSelectionAndIndexes) {
    const TrackedApp app = seedThirty();
    auto tab = makeTab(app);
    showWindow(*tab, {1040, 420});
    KeywordTableView *table = tab->table();
    KeywordTableModel *model = table->tableModel();
    // The Fatal mode aborts the test on any inconsistent insert, remove or move notification
    // during the update.
    QAbstractItemModelTester tester(model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    const QList<KeywordRow> before = tab->rows().shown;
    const KeywordRow selected = before.at(12);
    const KeywordRow removed = before.at(5);
    const KeywordRow below = before.at(20);
    tab->setSelection(selected.id);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    // Persistent indexes for the selected row, and for row 20 in the rank column, must track their
    // keywords through the removal, insertion and move.
    const QPersistentModelIndex selectedIndex = table->selectionModel()->selectedRows().first();
    const QPersistentModelIndex belowIndex = model->index(20, KeywordTableModel::rank);
    ASSERT_EQ(selectedIndex.row(), 12);
    QSignalSpy resets(model, &QAbstractItemModel::modelReset);
    QSignalSpy selectionWritten(tab.get(), &TrackingTabView::selectionWritten);

    Keyword moving;
    moving.persistentID = selected.id;
    moving = *StoreTest::stored(context(), moving);
    Keyword gone;
    gone.persistentID = removed.id;
    gone = *StoreTest::stored(context(), gone);
    auto writer = context().writer();
    RankSnapshot first(clock->now().addSecs(-60), 1, 480, std::nullopt);
    first.keywordID = moving.persistentID;
    Keyword added("photo studio pro", "us", clock->now(), false);
    added.appID = app.persistentID;
    // One save gives the selected keyword a rank-1 check, removes the keyword at shown row 5, and
    // inserts a new us keyword.
    ASSERT_TRUE(writer.insert(first) && writer.remove(gone) && writer.insert(added));
    // second uses added.persistentID, so it relies on the insert above having given added its id.
    RankSnapshot second(clock->now().addSecs(-60), 2, 480, std::nullopt);
    second.keywordID = added.persistentID;
    ASSERT_TRUE(writer.insert(second) && writer.save());
    applySaves();

    const QList<KeywordRow> &after = tab->rows().shown;
    ASSERT_EQ(after.size(), before.size());
    EXPECT_EQ(model->rows(), after);
    const int moved = model->indexOf(selected.id).value_or(-1);
    ASSERT_GE(moved, 0);
    EXPECT_LT(moved, 5);   // among the first ranks, above the row that went
    EXPECT_TRUE(model->indexOf(added.persistentID));
    EXPECT_FALSE(model->indexOf(removed.id));
    EXPECT_EQ(resets.count(), 0);

    ASSERT_TRUE(selectedIndex.isValid());
    EXPECT_EQ(selectedIndex.row(), moved);
    ASSERT_EQ(table->selectionModel()->selectedRows().size(), 1);
    EXPECT_EQ(table->selectionModel()->selectedRows().first().row(), moved);
    EXPECT_EQ(table->selectedKeyword(), selected.id);
    EXPECT_EQ(selectionWritten.count(), 0);
    ASSERT_TRUE(belowIndex.isValid());
    EXPECT_EQ(model->row(belowIndex.row()).id, below.id);
    EXPECT_EQ(belowIndex.column(), int(KeywordTableModel::rank));

    // The moved row's rank label rolls. previous is its old label, and a progress below 1 means
    // the roll is still under way.
    const KeywordTableModel::RankRoll roll = model->rankRoll(selected.id);
    EXPECT_EQ(roll.previous, selected.positionLabel);
    EXPECT_LT(roll.progress, 1.0);
}

// Rows kept up to date save by save are the rows read from scratch, in every
// sort, and a burst of saves in one turn of the event loop is one refresh.
TEST_F(TrackingTabTest, RowsKeptUpToDateByTheSavesAreTheRowsReadAfresh) {
    const TrackedApp app = seedThirty();
    QList<Keyword> keywords;
    for (const Keyword &keyword : StoreTest::read(context().keywords(app.persistentID)))
        keywords << keyword;
    for (const KeywordSortField field : {KeywordSortField::rank, KeywordSortField::term, KeywordSortField::daily,
                                         KeywordSortField::opportunity}) {
        // Four sort fields: opportunity descending, the other three ascending.
        const KeywordSortOrder order = keywordSortOrder({field, field != KeywordSortField::opportunity});
        KeywordFilter filter;
        filter.maxRank = 90;
        // maxRank 90 excludes some seeded positions, which reach 122, so shown is a strict subset
        // of all and filtering is exercised too.
        auto tab = std::make_unique<TrackingTabView>(environment, app.persistentID, filter, 0, order, 0, 0,
                                                     preferences, clock);
        // The reads made during construction are the baseline. None of the saves below may add a
        // full read.
        const int fullReads = tab->fullReads();
        QList<Keyword> live = keywords;
        for (int step = 0; step < 12; ++step) {
            // The index depends on both step and field, so each pass touches different keywords.
            // Taking it modulo live.size() keeps it in range as keywords come and go.
            Keyword &keyword = live[(step * 7 + int(field)) % live.size()];
            auto writer = context().writer();
            switch (step % 4) {
            case 0: {   // a check, usually moving it
                // On steps 0, 4 and 8, step % 3 makes step 0 unranked. Step 4 gives position 37,
                // and step 8 gives 73.
                RankSnapshot snapshot(clock->now().addSecs(-600 + step), step % 3 ? std::optional<qint64>(1 + step * 9)
                                                                                    : std::nullopt, 480, std::nullopt);
                snapshot.keywordID = keyword.persistentID;
                ASSERT_TRUE(writer.insert(snapshot));
                break;
            }
            case 1:   // measured
                keyword.popularity = 10 + step * 7;
                keyword.difficulty = 90 - step * 5;
                ASSERT_TRUE(writer.update(keyword));
                break;
            case 2: {   // a new keyword and a list of its search
                Keyword added(QStringLiteral("added %1").arg(step), "us", clock->now(), false);
                added.appID = app.persistentID;
                ASSERT_TRUE(writer.insert(added));
                TermTopApps list(added.term, "us", clock->now(), {{55, "Fifty-five", "Dev", std::nullopt, 3}},
                                 std::nullopt);
                ASSERT_TRUE(writer.insert(list));
                live << added;
                break;
            }
            case 3:   // paused, and another one deleted
                keyword.isPaused = !keyword.isPaused;
                ASSERT_TRUE(writer.update(keyword));
                // takeAt also drops the keyword from live, so later picks and the next pass see
                // the same keywords as the store.
                ASSERT_TRUE(writer.remove(live.takeAt((step * 3) % live.size())));
                break;
            }
            ASSERT_TRUE(writer.save());
            // Only odd steps apply, so saves arrive two to a turn: twelve saves in six turns.
            if (step % 2)
                applySaves();   // the others come two saves to a turn
        }
        applySaves();
        EXPECT_EQ(tab->fullReads(), fullReads) << int(field);
        // Six turns of saves allow at most six partial reads, one per turn.
        EXPECT_LE(tab->partialReads(), 6) << int(field);
        // buildRows read from scratch is the reference. The kept all rows, the shown subset and
        // the table model must each equal it.
        const auto fresh = StoreTest::read(TrackingTabView::buildRows(context(), *StoreTest::stored(context(), app),
                                                                      filter, order, clock->now()));
        EXPECT_EQ(tab->rows().all, fresh.all) << int(field);
        EXPECT_EQ(tab->rows().shown, fresh.shown) << int(field);
        EXPECT_EQ(tab->table()->tableModel()->rows(), fresh.shown) << int(field);

        // A day later the one-day changes have moved on: the next save brings every such row up to date.
        clock->advance(26 * 3600);
        // The touched keyword only triggers a save. The comparison covers every shown row,
        // including rows it did not touch.
        Keyword &touched = live.first();
        touched.popularity = 42;
        ASSERT_TRUE(StoreTest::updateSaved(context(), touched));
        applySaves();
        const auto later = StoreTest::read(TrackingTabView::buildRows(context(), *StoreTest::stored(context(), app),
                                                                      filter, order, clock->now()));
        EXPECT_EQ(tab->rows().shown, later.shown) << int(field);
        EXPECT_EQ(tab->fullReads(), fullReads) << int(field);
        // The store is not reset between passes, so the next sort field starts from this pass's
        // keywords.
        keywords = live;
    }
}

TEST_F(TrackingTabTest, RowsCarryTheFirstThreeAppsOfTheirSearch) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    addKeyword(app, "photo editor");
    addKeyword(app, "photo editor", "de");
    addKeyword(app, "collage maker");
    // Four apps are stored but only three are kept. The id 11 is the tracked app itself.
    addTopApps("photo editor", "us", {5, 11, 6, 7});   // the user's own app second
    addTopApps("photo editor", "de", {8});
    auto tab = makeTab(app);
    const auto &rows = tab->rows().all;
    ASSERT_EQ(rows.size(), 3);
    QList<qint64> ids;
    for (const TopAppIcon &icon : rows[0].topApps)
        ids << icon.adamID;
    EXPECT_EQ(ids, (QList<qint64>{5, 11, 6}));
    EXPECT_TRUE(rows[0].topApps[1].isOwnApp);
    EXPECT_FALSE(rows[0].topApps[0].isOwnApp);
    // The de keyword takes the de list only, not the us list for the same term.
    ASSERT_EQ(rows[1].topApps.size(), 1);   // the list of its own storefront
    EXPECT_EQ(rows[1].topApps[0].adamID, 8);
    EXPECT_TRUE(rows[2].topApps.isEmpty());   // no list stored

    // A list stored after the tab was built still reaches its row after applySaves. The cell's
    // tooltip names the fixture's "App 9".
    addTopApps("collage maker", "us", {9});   // a new list reaches the rows
    applySaves();
    ASSERT_EQ(tab->rows().all[2].topApps.size(), 1);
    const auto shown = tab->table()->tableModel()->indexOf(tab->rows().all[2].id);
    ASSERT_TRUE(shown);
    const QModelIndex cell = tab->table()->model()->index(*shown, KeywordTableModel::topApps);
    EXPECT_EQ(cell.data(Qt::ToolTipRole).toString(), "App 9");
}

TEST_F(TrackingTabTest, TheMarketSwitcherChoosesTheFilterMarket) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    addKeyword(app, "photo editor");
    addKeyword(app, "collage maker", "de");
    auto tab = makeTab(app);
    showWindow(*tab, {1000, 500});
    MarketSwitcher *switcher = tab->marketSwitcher();
    ASSERT_TRUE(switcher && switcher->isVisible());
    ASSERT_TRUE(switcher->segmentedControl());
    const auto buttons = switcher->segmentedControl()->segmentButtons();
    ASSERT_EQ(buttons.size(), 3);   // All markets, US, DE
    // Clicking a segment edits the filter, which returns through makeTab's loop. The first segment
    // clears the market again.
    QTest::mouseClick(buttons.at(2), Qt::LeftButton);
    ASSERT_TRUE(lastFilter);
    EXPECT_EQ(lastFilter->marketCode, "de");
    EXPECT_EQ(shownTerms(*tab), QStringList{"collage maker"});
    QTest::mouseClick(buttons.at(0), Qt::LeftButton);
    EXPECT_EQ(lastFilter->marketCode, std::nullopt);
    EXPECT_EQ(tab->rows().shown.size(), 2);

    KeywordFilter us;
    us.marketCode = "us";
    // In the other direction, a filter set from outside moves the switcher's selection.
    tab->setFilter(us);   // the column's change
    EXPECT_EQ(switcher->selection(), "us");
}

// The market switcher stays on the line of the search field when the filter
// panel opens under it.
TEST_F(TrackingTabTest, TheMarketSwitcherLinesUpWithTheSearchFieldWithThePanelOpen) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    addKeyword(app, "photo editor");
    auto tab = makeTab(app);
    showWindow(*tab, {1000, 600});
    // middle maps each widget's centre into tab coordinates, so widgets with different parents can
    // be compared.
    const auto middle = [&tab](QWidget *widget) { return widget->mapTo(tab.get(), widget->rect().center()).y(); };
    QWidget *field = tab->filterBar()->searchField();
    for (const bool open : {false, true}) {
        SCOPED_TRACE(open);
        tab->filterBar()->setExpanded(open);
        // Advancing the fixture's animations lets the panel finish opening or closing before
        // anything is measured.
        animations->advance(600);
        ASSERT_EQ(tab->filterBar()->panel()->isVisible(), open);
        EXPECT_NEAR(middle(tab->marketSwitcher()), middle(field), 1);
    }
}

// In a narrow column (the detail open beside it) the open filter's three
// score ranges go one a line, each kept whole, so the tab needs little more
// than its header row and nothing in it is clipped.
TEST_F(TrackingTabTest, TheOpenFilterStacksItsScoreRangesInANarrowColumn) {
    const TrackedApp thirty = seedThirty();   // three markets: the widest switcher
    const auto openFilter = [&] {
        auto tab = makeTab(thirty);
        KeywordFilter filter;
        filter.minPopularity = 20;   // a filter is active: "Reset" takes its room too
        tab->setFilter(filter);
        tab->filterBar()->setExpanded(true);
        return tab;
    };
    auto tab = openFilter();
    const auto tops = [&] {
        QList<int> found;
        // For each of the three named range fields, tops returns its top edge in tab coordinates.
        // A missing field is reported and counted as 0.
        for (const char *name : {"minPopularity", "minDifficulty", "minOpportunity"}) {
            auto *field = tab->findChild<QWidget *>(name);
            EXPECT_NE(field, nullptr) << name;
            found << (field ? field->mapTo(tab.get(), QPoint(0, 0)).y() : 0);
        }
        return found;
    };
    showWindow(*tab, {1040, 560});
    animations->advance(600);
    const QList<int> wide = tops();
    // Equal tops for the first and third range mean all three share a line.
    EXPECT_EQ(wide[0], wide[2]);   // one line where there is room
    // Side by side the switcher and the bar need more than the column has
    // beside a full detail on a 1,024-px screen (603): the bar goes below the
    // switcher.
    const int least = tab->minimumSizeHint().width();
    EXPECT_LE(least, 603);
    auto *switcher = tab->marketSwitcher();
    auto *bar = tab->filterBar();
    EXPECT_EQ(switcher->mapTo(tab.get(), QPoint(0, 0)).y(), bar->mapTo(tab.get(), QPoint(0, 0)).y() +
                                                                 (switcher->y() - bar->y()));
    // Resizing to exactly the minimum width must be accepted and must stack the ranges from top to
    // bottom.
    tab->resize(least, 600);
    animations->advance(600);
    EXPECT_EQ(tab->width(), least);
    const QList<int> narrow = tops();
    EXPECT_LT(narrow[0], narrow[1]);
    EXPECT_LT(narrow[1], narrow[2]);
    EXPECT_GE(bar->mapTo(tab.get(), QPoint(0, 0)).y(),
              switcher->mapTo(tab.get(), QPoint(0, switcher->height())).y());   // the bar below the switcher
    EXPECT_TRUE(ViewTest::laidOutWhole(*tab));
    // The tab is destroyed before screenshots builds its own through openFilter.
    tab.reset();
    screenshots("tracking-filter-open-narrow", {least, 700}, openFilter);
}

TEST_F(TrackingTabTest, Screenshots) {
    const TrackedApp thirty = seedThirty();
    // Each screenshot widget must have shown rows, a visible table and no visible empty state.
    const auto showsRows = [](QWidget &widget) {
        auto &tab = static_cast<TrackingTabView &>(widget);
        EXPECT_FALSE(tab.rows().shown.isEmpty());
        EXPECT_TRUE(tab.table()->isVisibleTo(&tab));
        EXPECT_FALSE(tab.emptyState() && tab.emptyState()->isVisibleTo(&tab));
    };
    screenshots("tracking-tab", {1040, 1080}, [&] { return makeTab(thirty); }, showsRows);
    screenshots("tracking-tab-compact", {860, 560}, [&] { return makeTab(thirty); }, showsRows);
    screenshots("tracking-filter-open", {1040, 560}, [&] {
        auto tab = makeTab(thirty);
        KeywordFilter filter;
        filter.minPopularity = 20;
        filter.includesUnranked = false;
        filter.text = "photo";
        tab->setFilter(filter);
        tab->filterBar()->setExpanded(true);
        return tab;
    }, showsRows);
    // A separate app with no keywords and one suggestion provides the empty-state shot.
    const TrackedApp empty = addApp(31, "Empty App");
    addSuggestion(empty, "photo editor");
    screenshots("tracking-empty", {1040, 560}, [&] { return makeTab(empty); }, [](QWidget &widget) {
        auto &tab = static_cast<TrackingTabView &>(widget);
        ASSERT_NE(tab.emptyState(), nullptr);
        EXPECT_TRUE(tab.emptyState()->isVisibleTo(&tab));
    });
    // A text matching none of the thirty terms gives the no-match shot: shown is empty while all
    // is not.
    screenshots("tracking-no-match", {1040, 420}, [&] {
        KeywordFilter filter;
        filter.text = "nothing like this";
        return makeTab(thirty, filter);
    }, [](QWidget &widget) {
        auto &tab = static_cast<TrackingTabView &>(widget);
        EXPECT_TRUE(tab.rows().shown.isEmpty());
        EXPECT_FALSE(tab.rows().all.isEmpty());
        EXPECT_TRUE(tab.noMatchView()->isVisibleTo(&tab));
    });
}
