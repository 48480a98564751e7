/*
 * Tests the keyword table view of one app against a store and refresh runner supplied by
 * KeywordViewFixture. SetUp stores three keywords in creation order: "photo editor" with two
 * checks, "collage maker" paused in the German market, and "picture frame" never checked.
 * makeTable loads their rows in that order, so model rows 0, 1 and 2 are these three. The tests
 * drive the table through its model, width-dependent columns and layout, the context menu's
 * actions, clicks on rows and headers, spinners during a refresh run, and the bell's pulse,
 * checking results on screen and in the store.
 */
#include "Vemra/Views/Keywords/KeywordTableView.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include "KeywordViewFixture.h"

#include <QAbstractItemModelTester>
#include <QHeaderView>
#include <QMenu>
#include <QPaintEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using KeywordViewTests::KeywordViewFixture;

namespace {

class KeywordTableTest : public KeywordViewFixture {
protected:
    // photo's checks go from 14 to 9, which gives the "#9" label and the five-place rise checked
    // below. The true flag makes collage paused.
    void SetUp() override {
        KeywordViewFixture::SetUp();
        app = addApp(11, "Lumen", {"us", "de"});
        photo = addKeyword(app, "photo editor");
        addCheck(photo, 2, 14);
        addCheck(photo, 0.5, 9);
        collage = addKeyword(app, "collage maker", "de", true);
        fresh = addKeyword(app, "picture frame");
    }
    // Rows are set right after construction, so every test starts from a filled table.
    std::unique_ptr<KeywordTableView> makeTable() {
        auto table = std::make_unique<KeywordTableView>(context(), *runner, app.persistentID, clock);
        table->setRows(TrackingTabView_rows());
        return table;
    }
    // Reads each stored keyword's row with KeywordRow::read at the clock's current time, in
    // creation order.
    QList<KeywordRow> TrackingTabView_rows() {
        QList<KeywordRow> rows;
        for (const Keyword &keyword : StoreTest::read(app.keywordsByCreation(context())))
            rows.append(StoreTest::read(KeywordRow::read(context(), keyword, clock->now())));
        return rows;
    }
    std::optional<Keyword> stored(const Keyword &keyword) { return StoreTest::stored(context(), keyword); }
    // Separators show as "---" so a whole menu compares as one list.
    QStringList menuTexts(QMenu *menu) {
        QStringList texts;
        for (QAction *action : menu->actions())
            texts << (action->isSeparator() ? QStringLiteral("---") : action->text());
        return texts;
    }
    // A missing action records a failure naming the text and returns null.
    QAction *action(QMenu *menu, const QString &text) {
        for (QAction *action : menu->actions())
            if (action->text() == text)
                return action;
        ADD_FAILURE() << text.toStdString();
        return nullptr;
    }

    TrackedApp app;
    Keyword photo, collage, fresh;
};

} // namespace

TEST_F(KeywordTableTest, TheModelIsConsistent) {
    auto table = makeTable();
    // The tester checks every signal and index the model emits while rows shrink to two and grow
    // back to three; Fatal aborts on the first inconsistency.
    QAbstractItemModelTester tester(table->tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table->setRows(TrackingTabView_rows().mid(1));
    table->setRows(TrackingTabView_rows());
    EXPECT_EQ(table->tableModel()->rowCount(), 3);
    // Row 0 is photo: its label is "#9", and its daily cell reads out the 14 → 9 rise as
    // accessible text.
    EXPECT_EQ(table->tableModel()->data(table->tableModel()->index(0, KeywordTableModel::rank)).toString(), "#9");
    EXPECT_EQ(table->tableModel()->data(table->tableModel()->index(0, KeywordTableModel::daily), Qt::AccessibleTextRole)
                  .toString(),
              "Up 5 places");
}

// Below 900 px the Country, Pop., Diff. and Opp. columns go. 899 and 900 pin the boundary, and 620
// after 900 shows the switch works in both directions.
TEST_F(KeywordTableTest, NarrowTablesDropTheMarketAndScoreColumns) {
    const QStringList all{"Keyword", "Top apps", "Country", "Rank", "1d", "7d", "Trend", "Pop.", "Diff.", "Opp."};
    const QStringList compact{"Keyword", "Top apps", "Rank", "1d", "7d", "Trend"};
    auto table = makeTable();
    EXPECT_EQ(table->measuredWidth(), 0);   // never measured: every column
    EXPECT_EQ(table->visibleColumnTitles(), all);
    struct Case {
        int width;
        QStringList titles;
    };
    for (const Case &c : {Case{899, compact}, Case{900, all}, Case{620, compact}, Case{1200, all}}) {
        showWindow(*table, {c.width, 300});
        EXPECT_EQ(table->measuredWidth(), c.width);
        EXPECT_EQ(table->visibleColumnTitles(), c.titles) << c.width;
    }
}

// At each width the keyword column keeps at least 240 px. The last visible column, scrolled fully
// into view, ends at or before the vertical scroll bar with an 8 px strip of plain background
// before it. From 900 px everything fits without horizontal scrolling.
TEST_F(KeywordTableTest, TheKeywordColumnKeepsItsMinimumAndTheLastColumnStandsClearOfTheEdge) {
    auto table = makeTable();
    // 120 high: three rows do not fit, so the vertical scroll bar shows.
    for (const int width : {420, 620, 899, 900, 1200, 2000}) {
        SCOPED_TRACE(width);
        showWindow(*table, {width, 120});
        const QHeaderView *header = table->horizontalHeader();
        EXPECT_GE(header->sectionSize(KeywordTableModel::keyword), 240);
        // Starts at the keyword column, which the narrow set still keeps, and ends at the highest
        // visible index.
        int last = KeywordTableModel::keyword;
        for (int c = 0; c < KeywordTableModel::columnTotal; ++c)
            if (!table->isColumnHidden(c))
                last = c;
        // Scrolled as far as it goes, the last column is whole, and nothing of it is
        // drawn in the last 8 pixels before the scroll bar: it does not touch it.
        QScrollBar *across = table->horizontalScrollBar();
        const QScrollBar *down = table->verticalScrollBar();
        ASSERT_TRUE(down->isVisible());
        if (across->isVisible())
            across->setValue(across->maximum());
        // Left edge of the vertical scroll bar in the table's coordinates.
        const int edge = down->mapTo(table.get(), QPoint(0, 0)).x();
        // Right edge of the last column in the same coordinates: the viewport's offset plus the
        // section's scrolled position and width.
        const int end = table->viewport()->geometry().left() + header->sectionViewportPosition(last) +
                        header->sectionSize(last);
        EXPECT_LE(end, edge) << "last column " << last;
        const QImage image = ViewTest::grabImage(*table);
        const QColor base = Palette::color(PaletteRole::Base);
        int touching = 0;
        // Counts pixels in the strip that differ from the base colour beyond a tolerance of 8; any
        // such pixel means the column draws up to the bar.
        for (int y = table->viewport()->geometry().top(); y < table->viewport()->geometry().bottom(); ++y)
            for (int x = edge - 8; x < edge; ++x)
                touching += !ViewTest::colorNear(image.pixelColor(x, y), base, 8);
        EXPECT_EQ(touching, 0) << "last column " << last;
        if (width >= 900)
            EXPECT_FALSE(across->isVisible());   // room enough: nothing to scroll
    }
}

// The first action is Pause unless every selected keyword is paused: collage alone offers Resume,
// while photo alone and the mixed pair offer Pause. Pausing the pair writes both flags, after
// which the same pair offers Resume and clears both.
TEST_F(KeywordTableTest, TheMenuPausesUnlessAllArePaused) {
    auto table = makeTable();
    // The caller owns the returned menu.
    std::unique_ptr<QMenu> paused(table->contextMenuFor({collage.persistentID}));
    ASSERT_TRUE(paused);
    EXPECT_EQ(menuTexts(paused.get()), (QStringList{"Resume", "Refresh these keywords", "---", "Delete"}));
    std::unique_ptr<QMenu> active(table->contextMenuFor({photo.persistentID}));
    EXPECT_EQ(menuTexts(active.get()).first(), "Pause");

    std::unique_ptr<QMenu> both(table->contextMenuFor({collage.persistentID, photo.persistentID}));
    ASSERT_EQ(menuTexts(both.get()).first(), "Pause");
    action(both.get(), "Pause")->trigger();
    EXPECT_TRUE(stored(photo)->isPaused);
    EXPECT_TRUE(stored(collage)->isPaused);

    std::unique_ptr<QMenu> resume(table->contextMenuFor({collage.persistentID, photo.persistentID}));
    action(resume.get(), "Resume")->trigger();
    EXPECT_FALSE(stored(photo)->isPaused);
    EXPECT_FALSE(stored(collage)->isPaused);

    // Beside the rows, or for ids that are not this app's keywords: no menu.
    EXPECT_EQ(table->contextMenuFor({}), nullptr);
    EXPECT_EQ(table->contextMenuFor({9999}), nullptr);
}

// A top-apps list for the same term and market exists before the delete. The selection is cleared
// to 0 while photo is still stored, then photo and its rank snapshots go, but the list stays.
TEST_F(KeywordTableTest, DeletingFromTheMenuClearsTheSelectionFirst) {
    TermTopApps list("photo editor", "us", clock->now(), {{7, "Other", "Dev", std::nullopt, std::nullopt}}, std::nullopt);
    ASSERT_TRUE(StoreTest::insertSaved(context(), list));
    auto table = makeTable();
    table->setSelectedKeyword(photo.persistentID);
    bool existedWhenCleared = false;
    QObject::connect(table.get(), &KeywordTableView::selectionWritten, [&](PersistentID id) {
        EXPECT_EQ(id, 0);
        existedWhenCleared = stored(photo).has_value();
    });
    std::unique_ptr<QMenu> menu(table->contextMenuFor({photo.persistentID}));
    action(menu.get(), "Delete")->trigger();   // no confirmation on this path
    EXPECT_TRUE(existedWhenCleared);
    EXPECT_FALSE(stored(photo));
    EXPECT_EQ(table->selectedKeyword(), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZRANKSNAPSHOT"), 0);
    EXPECT_EQ(StoreTest::rows(context(), "ZTERMTOPAPPS"), 1);   // the search's list stays
}

// While the write lock is held, the pause cannot be saved: the stored flag stays false and the
// runner keeps an error message. The lock is released before the flag is read back.
TEST_F(KeywordTableTest, AFailedSaveKeepsTheFlagsAndIsReported) {
    auto table = makeTable();
    std::unique_ptr<QMenu> menu(table->contextMenuFor({photo.persistentID}));
    {
        StoreTest::WriteLockHolder lock(context(), storePath);
        action(menu.get(), "Pause")->trigger();
    }
    EXPECT_FALSE(stored(photo)->isPaused);
    EXPECT_TRUE(runner->lastErrorMessage());
}

// Only the chosen keyword is searched, in its own market.
TEST_F(KeywordTableTest, RefreshFromTheMenuChecksExactlyThoseKeywords) {
    auto table = makeTable();
    std::unique_ptr<QMenu> menu(table->contextMenuFor({fresh.persistentID}));
    action(menu.get(), "Refresh these keywords")->trigger();
    settle();
    EXPECT_EQ(searches(), QStringList{"picture frame@us"});
}

// A click then a double-click on row 1 opens collage, once. Starting from the default
// rank-ascending order, clicks on Top apps and Trend change nothing. A click on the sorted rank
// column flips it to descending, and a click on popularity sorts ascending by it while keeping
// rank as the tie-breaker.
TEST_F(KeywordTableTest, DoubleClickOpensTheRowAndHeadersWriteTheSort) {
    auto table = makeTable();
    showWindow(*table, {1000, 300});
    QList<PersistentID> opened;
    QObject::connect(table.get(), &KeywordTableView::openDetail,
                     [&](const KeywordRow &row) { opened.append(row.id); });
    const QRect second = table->visualRect(table->tableModel()->index(1, KeywordTableModel::keyword));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, second.center());
    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, second.center());
    EXPECT_EQ(opened, QList<PersistentID>{collage.persistentID});
    table->openFirst({424242});   // no longer among the rows: nothing opens
    EXPECT_EQ(opened.size(), 1);

    // An empty state converts to the default order, rank ascending, which the header then shows.
    table->setSortOrder(keywordSortOrder({}));
    QSignalSpy sorted(table.get(), &KeywordTableView::sortOrderWritten);
    QHeaderView *header = table->horizontalHeader();
    // Clicks 10 px inside the column's section, halfway down the header.
    const auto click = [&](int column) {
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + 10, header->height() / 2));
    };
    click(KeywordTableModel::topApps);
    click(KeywordTableModel::trend);
    EXPECT_EQ(sorted.count(), 0);
    EXPECT_EQ(header->sortIndicatorSection(), KeywordTableModel::rank);
    click(KeywordTableModel::rank);   // the sorted column flips
    ASSERT_EQ(sorted.count(), 1);
    EXPECT_EQ(keywordSortState(table->sortOrder()), (KeywordSortState{KeywordSortField::rank, false}));
    click(KeywordTableModel::popularity);
    EXPECT_EQ(keywordSortState(table->sortOrder()), (KeywordSortState{KeywordSortField::popularity, true}));
    EXPECT_EQ(table->sortOrder().size(), 2);   // the earlier column breaks ties
}

// fresh, in row 2, has no check: it shows "—" and no spinner until a refresh run includes it. The
// search answer is delayed so the run is still going when the table is read. Meanwhile row 2 spins
// with empty text while photo keeps its label, and settling the run ends the spinner.
TEST_F(KeywordTableTest, RowsWithoutACheckSpinOnlyDuringARun) {
    auto table = makeTable();
    const auto rankText = [&](int row) {
        return table->tableModel()->data(table->tableModel()->index(row, KeywordTableModel::rank)).toString();
    };
    EXPECT_EQ(rankText(2), "—");
    EXPECT_FALSE(table->tableModel()->showsSpinner(2));

    fake.setHandler(TestSupport::FakeAppStore::Endpoint::searchPage, [](const TestSupport::RecordedRequest &) {
        auto answer = TestSupport::HttpResponse::ok(TestSupport::FakeAppStore::searchPage({1}, 480));
        answer.delayed(200);
        return answer;
    });
    runner->refresh({fresh.persistentID}, false);
    ASSERT_TRUE(runner->isRefreshing());
    EXPECT_TRUE(table->tableModel()->showsSpinner(2));
    EXPECT_EQ(rankText(2), "");
    EXPECT_FALSE(table->tableModel()->showsSpinner(0));   // checked before: its label stays
    EXPECT_EQ(rankText(0), "#9");
    settle();
    EXPECT_FALSE(runner->isRefreshing());
    EXPECT_FALSE(table->tableModel()->showsSpinner(2));
}

namespace {

// The regions the viewport paints.
class PaintSpy : public QObject {
public:
    // Installs on the given widget at construction; painted collects every paint region from then
    // on, and returning false lets each paint go through.
    explicit PaintSpy(QWidget *target) { target->installEventFilter(this); }
    QRegion painted;
    bool eventFilter(QObject *, QEvent *event) override {
        if (event->type() == QEvent::Paint)
            painted += static_cast<QPaintEvent *>(event)->region();
        return false;
    }
};

} // namespace

// A move event an hour old marks photo's row with a recent event. The pulse runs only while the
// table is visible, not minimised and with reduce motion off. A frame advanced by a quarter period
// repaints only the bell's square.
TEST_F(KeywordTableTest, TheBellPulsesInItsOwnSquareOnlyAndOnlyWhileItCanBeSeen) {
    RankEvent event(clock->now().addSecs(-3600), RankingEngine::RankEventKind::moved, 14, 9, true);
    event.keywordID = photo.persistentID;
    ASSERT_TRUE(StoreTest::insertSaved(context(), event));
    auto table = makeTable();
    ASSERT_TRUE(table->tableModel()->row(0).hasRecentEvent);
    EXPECT_FALSE(table->isAnimating());   // not on screen yet
    showWindow(*table, {1000, 300});
    EXPECT_TRUE(table->isAnimating());

    // A frame repaints the bell's square and nothing else.
    QCoreApplication::processEvents();
    PaintSpy spy(table->viewport());
    clock->advance(KeywordTableView::pulsePeriod / 4);
    table->animationFrame();
    QCoreApplication::processEvents();
    // One pixel of margin on each side allows for rounding the bell's fractional rect.
    const QRect bell = KeywordTableDelegate::bellRect(table->visualRect(table->tableModel()->index(0, 0)))
                           .toAlignedRect()
                           .adjusted(-1, -1, 1, 1);
    EXPECT_FALSE(spy.painted.isEmpty());
    EXPECT_EQ(spy.painted.subtracted(bell), QRegion());

    // Reduce motion stops the pulse; minimising or hiding the table stops the frames.
    Appearance::shared().setReduceMotionOverride(true);
    EXPECT_FALSE(table->isAnimating());
    Appearance::shared().setReduceMotionOverride(false);
    EXPECT_TRUE(table->isAnimating());
    table->showMinimized();
    QCoreApplication::processEvents();
    EXPECT_FALSE(table->isAnimating());
    table->showNormal();
    QCoreApplication::processEvents();
    EXPECT_TRUE(table->isAnimating());
    table->hide();
    EXPECT_FALSE(table->isAnimating());
}

// Phase runs over one period from 0 to 1: step 0 at the start with full opacity, and pulseSteps at
// half with the faintest opacity. nextPulseChange jumps straight to the next phase where the step
// changes. Walking those jumps shows each one moves the step by exactly one, 2 × pulseSteps in
// all, returning to 0 by the end.
TEST(KeywordTablePulse, OneFrameForEachEvenStepOfTheFadeAndNoneBetween) {
    using View = KeywordTableView;
    EXPECT_EQ(View::pulseStep(0.0), 0);
    EXPECT_EQ(View::pulseStep(0.5), View::pulseSteps);
    EXPECT_DOUBLE_EQ(View::pulseOpacity(0), 1.0);
    EXPECT_DOUBLE_EQ(View::pulseOpacity(View::pulseSteps), View::pulseFaintest);
    // Following the changes through one period: every change is one step, and
    // there are two per step (down and up), nothing more.
    int changes = 0;
    double phase = 0;
    int step = View::pulseStep(phase);
    while ((phase = View::nextPulseChange(phase)) < 1.0) {
        // Read just past the change, where the new step has begun.
        const int next = View::pulseStep(phase + 1e-6);
        EXPECT_EQ(std::abs(next - step), 1) << phase;
        step = next;
        ++changes;
    }
    EXPECT_EQ(changes, 2 * View::pulseSteps);
    EXPECT_EQ(step, 0);
}
