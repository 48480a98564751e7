// The research table: the columns a width shows, header clicks, the context
// menu, the double click and the hover buttons.
#include "Vemra/Views/Research/SuggestionTableView.h"

#include "../ViewTestSupport.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QMenu>
#include <QTest>

using namespace Vemra;
using KeywordDiscovery::CandidateSource;

namespace {

// Fills the display fields a real row carries: flag, storefront name and an em dash position
// label.
SuggestionRow row(PersistentID id, const QString &term) {
    SuggestionRow r;
    r.id = id;
    r.term = term;
    r.storefrontCode = "us";
    r.flag = "\U0001F1FA\U0001F1F8";
    r.storefrontName = "United States";
    r.positionLabel = "\u2014";
    return r;
}

// Each action appends "<name> <term>" to calls, so tests see which action ran on which row and in
// what order.
class SuggestionTableTest : public ViewTest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        SuggestionTableView::Actions actions;
        const auto record = [this](const char *name) {
            return [this, name](const SuggestionRow &r) { calls << QStringLiteral("%1 %2").arg(name, r.term); };
        };
        actions.track = record("track");
        actions.findSimilar = record("similar");
        actions.analyze = record("analyze");
        actions.dismiss = record("dismiss");
        actions.openDetail = record("open");
        table = std::make_unique<SuggestionTableView>(actions);
        auto b = row(2, "beta");
        b.popularity = 40;
        b.isBrandLike = true;
        // The rows are alpha (id 1), beta (id 2, popularity 40) and gamma (id 3).
        table->setRows({row(1, "alpha"), b, row(3, "gamma")});
    }
    // Flattens a menu into its action texts, writing "-" for each separator.
    QStringList menuTitles(QMenu *menu) {
        QStringList titles;
        for (QAction *action : menu->actions())
            titles << (action->isSeparator() ? "-" : action->text());
        return titles;
    }

    std::unique_ptr<SuggestionTableView> table;
    QStringList calls;
};

} // namespace

TEST_F(SuggestionTableTest, ModelIsConsistent) {
    // The tester checks the model's signals and invariants through a row replacement and a full
    // clear.
    QAbstractItemModelTester tester(table->tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table->setRows({row(4, "delta")});
    table->setRows({});
}

TEST_F(SuggestionTableTest, NarrowWidthsLeaveOutMarketRivalsThenSource) {
    EXPECT_EQ(table->visibleColumnTitles().size(), 9);   // never measured: all nine
    const struct {
        int width;
        int columns;
        bool market, source;
    } cases[] = {{899, 6, false, false}, {900, 8, true, false}, {1149, 8, true, false}, {1150, 9, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        showWindow(*table, {c.width, 300});
        const QStringList titles = table->visibleColumnTitles();
        EXPECT_EQ(titles.size(), c.columns);
        EXPECT_EQ(titles.contains("Market"), c.market);
        EXPECT_EQ(titles.contains("Rivals"), c.market);
        EXPECT_EQ(titles.contains("Source"), c.source);
    }
}

// The first click on a column sorts ascending, and a second click on the same column flips it to
// descending. Top apps writes nothing. Source writes the sourceOrder comparator, which maps to no
// field.
TEST_F(SuggestionTableTest, HeaderClicksWriteTheSortOrderAndFlipIt) {
    QList<SuggestionSortOrder> written;
    QObject::connect(table.get(), &SuggestionTableView::sortOrderWritten,
                     [&](const SuggestionSortOrder &order) { written << order; });
    table->headerClicked(SuggestionTableModel::popularity);
    table->headerClicked(SuggestionTableModel::popularity);
    table->headerClicked(SuggestionTableModel::topApps);   // not sortable
    table->headerClicked(SuggestionTableModel::source);
    ASSERT_EQ(written.size(), 3);
    EXPECT_EQ(written[0], (SuggestionSortOrder{comparator(SuggestionSortField::popularity, Qt::AscendingOrder)}));
    EXPECT_EQ(written[1], (SuggestionSortOrder{comparator(SuggestionSortField::popularity, Qt::DescendingOrder)}));
    EXPECT_EQ(written[2], (SuggestionSortOrder{{SuggestionSortKey::sourceOrder, Qt::AscendingOrder}}));
    EXPECT_FALSE(suggestionSortField(written[2].first()));
}

TEST_F(SuggestionTableTest, MenuActsOnThePickedRowsInDisplayOrder) {
    // Row -1 (empty space) picks nothing and yields no menu. Row 1 picks beta, and its single-row
    // menu offers Find similar, the third action.
    EXPECT_EQ(table->contextMenuFor(table->pickedIDs(-1)), nullptr);   // empty space
    std::unique_ptr<QMenu> one(table->contextMenuFor(table->pickedIDs(1)));
    EXPECT_EQ(menuTitles(one.get()), (QStringList{"Track", "Analyze", "Find similar", "-", "Dismiss"}));
    one->actions()[2]->trigger();
    EXPECT_EQ(calls, (QStringList{"similar beta"}));

    calls.clear();
    // The ids are given as 3, 1, yet each action runs on alpha before gamma, the table's order.
    // Each action covers every picked row before the next action starts. Find similar is absent
    // when two rows are picked.
    std::unique_ptr<QMenu> two(table->contextMenuFor({3, 1}));
    EXPECT_EQ(menuTitles(two.get()), (QStringList{"Track", "Analyze", "-", "Dismiss"}));
    for (QAction *action : two->actions())
        if (!action->isSeparator())
            action->trigger();
    EXPECT_EQ(calls, (QStringList{"track alpha", "track gamma", "analyze alpha", "analyze gamma", "dismiss alpha",
                                  "dismiss gamma"}));
    calls.clear();
    // Only the first picked row in table order is opened: beta, not gamma.
    table->openFirst({3, 2});
    EXPECT_EQ(calls, (QStringList{"open beta"}));
}

TEST_F(SuggestionTableTest, HoverButtonsShowOverTheKeywordCellAndClickOnlyWhenShown) {
    showWindow(*table, {1200, 300});
    // The keyword cell of the second row (beta) is what the pointer hovers.
    const QRect cell = table->visualRect(table->tableModel()->index(1, SuggestionTableModel::keyword));
    QTest::mouseMove(table->viewport(), cell.center());
    EXPECT_TRUE(table->showsHoverButtons(1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->trackButtonRect(1).center());
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->dismissButtonRect(1).center());
    EXPECT_EQ(calls, (QStringList{"track beta", "dismiss beta"}));
    // The group keeps its room: the buttons lie right of the term's space.
    EXPECT_GE(table->trackButtonRect(1).left(), cell.right() + 1 - SuggestionTableView::hoverGroupWidth());

    calls.clear();
    // With hover visuals off, the same hover shows no buttons, and a click where the track button
    // would be runs nothing.
    table->setShowsHoverVisuals(false);
    QTest::mouseMove(table->viewport(), cell.center());
    EXPECT_FALSE(table->showsHoverButtons(1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, table->trackButtonRect(1).center());
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(SuggestionTableTest, CellsShowMissingMeasuringAndSourceStates) {
    auto r = row(5, "idea");
    r.isCombination = true;
    auto s = row(6, "plain");
    auto t = row(7, "searched");
    t.isFromSearch = true;
    t.sources = {CandidateSource::title};
    table->setRows({r, s, t});
    // Row id 6 ("plain") is marked as measuring.
    table->setMeasuringIDs({6});
    const auto *model = table->tableModel();
    const auto text = [model](int r, int c) { return model->data(model->index(r, c)).toString(); };
    // A missing popularity shows an em dash, while the measuring row's cell has empty text.
    EXPECT_EQ(text(0, SuggestionTableModel::popularity), "\u2014");
    EXPECT_EQ(text(1, SuggestionTableModel::popularity), "");   // the spinner
    // A combination reads "Idea", a row with no source reads nothing, and a searched row reads
    // "Search". Its tooltip starts with the search note and then names the sources.
    EXPECT_EQ(text(0, SuggestionTableModel::source), "Idea");
    EXPECT_EQ(text(1, SuggestionTableModel::source), "");
    EXPECT_EQ(text(2, SuggestionTableModel::source), "Search");
    EXPECT_EQ(model->data(model->index(2, SuggestionTableModel::source), Qt::ToolTipRole).toString(),
              "You searched for this, Title");
    EXPECT_EQ(model->data(model->index(1, SuggestionTableModel::rivals), Qt::ToolTipRole).toString(),
              "None of your competitors ranks for this, or it has not been checked yet.");
}
