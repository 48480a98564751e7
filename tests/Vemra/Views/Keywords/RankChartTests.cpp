#include "Vemra/Views/Keywords/RankChartView.h"
#include "Vemra/Views/Keywords/SparklineView.h"

#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"

#include <QChart>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

using namespace Vemra;
using RankingEngine::RankObservation;

namespace {

class RankChartTest : public ViewTest::ViewFixture {
protected:
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();

    // Checks `daysAgo` days before now; 0 is an unranked check.
    QList<RankObservation> history(std::initializer_list<std::pair<double, int>> checks) const {
        QList<RankObservation> result;
        for (const auto &[daysAgo, position] : checks)
            result.append({clock->now().addMSecs(-qint64(daysAgo * 86'400'000)),
                           position ? std::optional<qint64>(position) : std::nullopt});
        return result;
    }
    static QList<QLineSeries *> lines(const RankChartView &view) {
        QList<QLineSeries *> result;
        for (QAbstractSeries *series : view.chart()->series())
            if (series->type() == QAbstractSeries::SeriesTypeLine)
                result.append(static_cast<QLineSeries *>(series));
        return result;
    }
};

} // namespace

TEST(RankChartRules, RangesAndTheRankAxis) {
    EXPECT_EQ(windowSeconds(ChartRange::week), 604'800);
    EXPECT_EQ(windowSeconds(ChartRange::quarter), 7'776'000);
    EXPECT_EQ(windowSeconds(ChartRange::all), std::nullopt);
    for (ChartRange range : allChartRanges)
        EXPECT_EQ(chartRange(rawValue(range)), range);
    EXPECT_EQ(chartRange("Month"), std::nullopt);
    EXPECT_EQ(label(ChartRange::month), "30 days");

    struct Case {
        qint64 best, worst;
        RankChartView::RankAxis axis;
    };
    const Case cases[] = {
        {3, 12, {1, 15, 5}}, {1, 2, {1, 2, 1}},    {5, 5, {4, 6, 1}},        {1, 1, {1, 2, 1}},
        {40, 48, {40, 48, 2}}, {12, 250, {1, 300, 100}}, {101, 180, {100, 180, 20}},
    };
    for (const Case &c : cases) {
        const auto axis = RankChartView::rankAxis(c.best, c.worst);
        EXPECT_EQ(std::tie(axis.low, axis.high, axis.interval), std::tie(c.axis.low, c.axis.high, c.axis.interval))
            << c.best << ".." << c.worst;
        EXPECT_LE(axis.low, c.best);
        EXPECT_GE(axis.high, c.worst);
    }
}

TEST_F(RankChartTest, FewerThanTwoRankedChecksInTheRangeShowTheEmptyState) {
    RankChartView view(history({{40, 3}, {35, 4}, {2, 0}, {1, 5}}), ChartRange::month, clock);
    EXPECT_FALSE(view.showsChart());   // one ranked check in 30 days, however many outside or unranked
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), "Not enough history yet.");
    EXPECT_GE(view.emptyState()->minimumHeight(), 220);
    view.setChosenRange(ChartRange::all);
    EXPECT_TRUE(view.showsChart());
    EXPECT_EQ(view.points().size(), 3);
}

TEST_F(RankChartTest, AnUnrankedCheckBreaksTheLine) {
    RankChartView view(history({{3, 12}, {2, 0}, {1, 3}}), ChartRange::month, clock);
    ASSERT_TRUE(view.showsChart());
    const auto segments = lines(view);
    ASSERT_EQ(segments.size(), 2);
    EXPECT_EQ(segments[0]->count(), 1);
    EXPECT_EQ(segments[1]->count(), 1);

    // Best on top: the rank axis is reversed, labelled "#n" at whole numbers.
    const auto axes = view.chart()->axes(Qt::Vertical);
    ASSERT_EQ(axes.size(), 1);
    auto *rank = qobject_cast<QValueAxis *>(axes.first());
    ASSERT_TRUE(rank);
    EXPECT_TRUE(rank->isReverse());
    EXPECT_EQ(rank->labelFormat(), "#%.0f");
    EXPECT_EQ(rank->tickInterval(), 5.0);
    EXPECT_EQ(QString::asprintf(rank->labelFormat().toLatin1().constData(), 10.0000001), "#10");
}

TEST_F(RankChartTest, TheRangePickerMovesTheWindow) {
    // A check exactly at the 7-day cut-off is inside the window.
    RankChartView view(history({{60, 9}, {20, 8}, {7, 7}, {1, 6}}), ChartRange::month, clock);
    EXPECT_EQ(view.points().size(), 3);
    auto *picker = view.rangePicker();
    QTest::mouseClick(picker->segmentButtons().at(0), Qt::LeftButton);
    EXPECT_EQ(view.chosenRange(), ChartRange::week);
    EXPECT_EQ(view.points().size(), 2);
    EXPECT_TRUE(view.showsChart());
    QTest::mouseClick(picker->segmentButtons().at(3), Qt::LeftButton);
    EXPECT_EQ(view.points().size(), 4);

    clock->advance(86'400 * 2);   // time moves on: the week now holds one check
    view.setChosenRange(ChartRange::week);
    EXPECT_FALSE(view.showsChart());
}

TEST_F(RankChartTest, SparklineColourLooksOnlyAtThePoints) {
    struct Case {
        std::initializer_list<std::pair<double, int>> checks;
        bool line;
        PaletteRole color;
    };
    const Case cases[] = {
        {{{3, 8}, {2, 5}, {1, 5}}, true, PaletteRole::Success},   // the last equals the best
        {{{2, 5}, {1, 8}}, true, PaletteRole::Muted},
        {{{3, 9}, {2, 0}, {1, 4}}, true, PaletteRole::Success},   // a gap changes nothing
        {{{40, 1}, {1, 4}}, false, PaletteRole::Muted},            // one point in 30 days
        {{{2, 0}, {1, 0}}, false, PaletteRole::Muted},
    };
    for (const Case &c : cases) {
        SparklineView view(history(c.checks), 30, clock);
        const auto points = SparklineView::points(history(c.checks), 30, clock->now());
        EXPECT_EQ(view.showsLine(), c.line);
        if (c.line) {
            EXPECT_EQ(SparklineView::lineColor(points), c.color);
        }
        EXPECT_EQ(view.accessibleName(), c.line ? "Trend of the last 30 days" : "");
    }
}

TEST_F(RankChartTest, SparklineDrawsTheColourOfItsRule) {
    SparklineView rising(history({{3, 9}, {2, 5}, {1, 2}}), 30, clock);
    SparklineView falling(history({{3, 2}, {2, 5}, {1, 9}}), 30, clock);
    for (auto *view : {&rising, &falling}) {
        view->resize(76, 26);
        const QImage image = ViewTest::grabImage(*view);
        const QColor expected = Palette::color(view == &rising ? PaletteRole::Success : PaletteRole::Muted);
        bool found = false;
        for (int x = 0; x < image.width() && !found; ++x)
            for (int y = 0; y < image.height() && !found; ++y)
                found = ViewTest::colorNear(image.pixelColor(x, y), expected, 12);
        EXPECT_TRUE(found);
    }
}
