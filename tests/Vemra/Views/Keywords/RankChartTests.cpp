/*
 * Tests the rank chart and the trend sparkline over lists of RankObservation dated relative to a
 * virtual clock. It covers the pure rules for chart ranges and the rank axis, then the views'
 * series, axes, point positions and drawn pixels. history turns (days ago, position) pairs into
 * observations, with position 0 meaning an unranked check. lines picks out only the line series,
 * so a test can count the segments that an unranked check cuts the line into. The views take the
 * same clock, so each range window is measured from its now, and advancing it changes which checks
 * fall inside.
 */
#include "Vemra/Views/Keywords/RankChartView.h"
#include "Vemra/Views/Keywords/SparklineView.h"

#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"

#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QLocale>
#include <QSet>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

using namespace Vemra;
using RankingEngine::RankObservation;

namespace {

class RankChartTest : public ViewTest::ViewFixture {
protected:
    // Shared by history() and the views, so the days counted back and the range cut-offs use one
    // "now".
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();

    // Checks `daysAgo` days before now; 0 is an unranked check.
    QList<RankObservation> history(std::initializer_list<std::pair<double, int>> checks) const {
        // A fractional day is allowed: 5.5 days is 475,200,000 ms before now.
        QList<RankObservation> result;
        for (const auto &[daysAgo, position] : checks)
            result.append({clock->now().addMSecs(-qint64(daysAgo * 86'400'000)),
                           position ? std::optional<qint64>(position) : std::nullopt});
        return result;
    }
    // Keeps line series only, leaving out the scatter series that holds the markers.
    static QList<QLineSeries *> lines(const RankChartView &view) {
        QList<QLineSeries *> result;
        for (QAbstractSeries *series : view.chart()->series())
            if (series->type() == QAbstractSeries::SeriesTypeLine)
                result.append(static_cast<QLineSeries *>(series));
        return result;
    }
};

} // namespace

// A week is 7 × 86,400 = 604,800 s and a quarter is 90 × 86,400 = 7,776,000 s; "all" has no
// window. Every range round-trips through its raw value, "Month" is not one, and the month's label
// is "30 days".
TEST(RankChartRules, RangesAndTheRankAxis) {
    EXPECT_EQ(windowSeconds(ChartRange::week), 604'800);
    EXPECT_EQ(windowSeconds(ChartRange::quarter), 7'776'000);
    EXPECT_EQ(windowSeconds(ChartRange::all), std::nullopt);
    for (ChartRange range : allChartRanges)
        EXPECT_EQ(chartRange(rawValue(range)), range);
    EXPECT_EQ(chartRange("Month"), std::nullopt);
    EXPECT_EQ(label(ChartRange::month), "30 days");

    // The ticks start at the best rank, so it is labelled; half a tick of room
    // lies beyond the best and the worst rank, so no point sits on an edge.
    struct Case {
        qint64 best, worst, interval;
    };
    // The interval grows with the spread between best and worst. For best 3 and worst 12 the
    // interval is 5, so the axis runs from 0.5 to 14.5; for best and worst both 5 the interval is
    // 1, so it runs from 4.5 to 5.5.
    const Case cases[] = {
        {3, 12, 5}, {1, 2, 1}, {5, 5, 1}, {1, 1, 1}, {40, 48, 2}, {12, 250, 100}, {101, 180, 20},
    };
    for (const Case &c : cases) {
        const auto axis = RankChartView::rankAxis(c.best, c.worst);
        EXPECT_EQ(axis.anchor, c.best) << c.best << ".." << c.worst;
        EXPECT_EQ(axis.interval, c.interval) << c.best << ".." << c.worst;
        EXPECT_DOUBLE_EQ(axis.low, double(c.best) - double(c.interval) / 2) << c.best << ".." << c.worst;
        EXPECT_DOUBLE_EQ(axis.high, double(c.worst) + double(c.interval) / 2) << c.best << ".." << c.worst;
    }
}

TEST_F(RankChartTest, FewerThanTwoRankedChecksInTheRangeShowTheEmptyState) {
    // In the 30-day window the checks 40 and 35 days ago fall outside and the one 2 days ago is
    // unranked, which leaves one ranked check. The "all" range shows the three ranked checks and
    // counts the unranked one as no point.
    RankChartView view(history({{40, 3}, {35, 4}, {2, 0}, {1, 5}}), ChartRange::month, clock);
    EXPECT_FALSE(view.showsChart());   // one ranked check in 30 days, however many outside or unranked
    EXPECT_EQ(view.emptyState()->titleLabel()->text(), "Not enough history yet.");
    EXPECT_GE(view.emptyState()->minimumHeight(), 220);
    view.setChosenRange(ChartRange::all);
    EXPECT_TRUE(view.showsChart());
    EXPECT_EQ(view.points().size(), 3);
}

TEST_F(RankChartTest, AnUnrankedCheckBreaksTheLine) {
    // The unranked middle check splits the line into two one-point segments. The 12..3 spread
    // gives the tick interval of 5 checked below.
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

// Every point and its marker lie whole inside the plot, the newest at the
// right and the best rank at the top among them; the best rank is labelled.
TEST_F(RankChartTest, EveryPointLiesWholeInsideThePlot) {
    struct Case {
        const char *name;
        QList<RankObservation> observations;
        qint64 best;
    };
    // The best rank across the points is 1, 1 and 6, which the tick anchor must equal and the axis
    // minimum must lie below.
    const Case cases[] = {
        {"steady at #1", history({{5, 1}, {3, 1}, {1, 1}, {0, 1}}), 1},
        {"peaks at #1", history({{20, 4}, {12, 1}, {6, 9}, {0, 1}}), 1},
        {"a wide spread", history({{29, 40}, {15, 31}, {4, 8}, {0, 6}}), 6},
    };
    for (const Case &c : cases) {
        RankChartView view(c.observations, ChartRange::month, clock);
        view.resize(420, 320);
        showWindow(view);
        ASSERT_TRUE(view.showsChart()) << c.name;
        // With animation off and events processed, the plot area and mapped positions are final
        // before they are measured.
        view.chart()->setAnimationOptions(QChart::NoAnimation);
        QCoreApplication::processEvents();
        QScatterSeries *marks = nullptr;
        for (QAbstractSeries *series : view.chart()->series())
            if (series->type() == QAbstractSeries::SeriesTypeScatter)
                marks = static_cast<QScatterSeries *>(series);
        ASSERT_TRUE(marks) << c.name;
        const qreal radius = marks->markerSize() / 2;
        const QRectF plot = view.chart()->plotArea();
        ASSERT_GT(plot.width(), 100) << c.name;
        for (const QPointF &value : marks->points()) {
            const QPointF at = view.chart()->mapToPosition(value, marks);
            // The plot is shrunk by the marker radius, so a marker that is only partly inside
            // fails.
            EXPECT_TRUE(plot.adjusted(radius, radius, -radius, -radius).contains(at))
                << c.name << ": #" << value.y() << " at " << at.x() << "," << at.y() << " in " << plot.left() << ","
                << plot.top() << " " << plot.width() << "x" << plot.height();
        }
        auto *rank = qobject_cast<QValueAxis *>(view.chart()->axes(Qt::Vertical).value(0));
        ASSERT_TRUE(rank) << c.name;
        EXPECT_EQ(rank->tickAnchor(), double(c.best)) << c.name;
        EXPECT_LT(rank->min(), double(c.best)) << c.name;
    }
}

// Two checks on one day draw the line, and the day is labelled once.
TEST_F(RankChartTest, TwoChecksOnOneDayDrawTheLineAndLabelTheDayOnce) {
    // The two checks fall at 12:00 and 15:00 on the same date, giving one two-point line and a
    // single day label containing "14".
    const QDateTime afternoon(QDate(2026, 12, 14), QTime(15, 0));
    auto today = std::make_shared<Platform::VirtualClock>(afternoon);
    RankChartView view({{afternoon.addSecs(-3 * 3600), 8}, {afternoon, 3}}, ChartRange::month, today);
    view.resize(420, 320);
    showWindow(view);
    ASSERT_TRUE(view.showsChart());
    ASSERT_EQ(lines(view).size(), 1);
    EXPECT_EQ(lines(view).first()->count(), 2);
    auto *days = qobject_cast<QCategoryAxis *>(view.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(days);
    ASSERT_EQ(days->categoriesLabels().size(), 1);
    EXPECT_TRUE(days->categoriesLabels().first().contains("14")) << days->categoriesLabels().first().toStdString();

    // Over a few days each date is labelled once, and only dates.
    RankChartView week(history({{6, 9}, {5.5, 8}, {3, 7}, {0.1, 6}, {0, 5}}), ChartRange::week, clock);
    days = qobject_cast<QCategoryAxis *>(week.chart()->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(days);
    const QStringList labels = days->categoriesLabels();
    EXPECT_GE(labels.size(), 2);
    EXPECT_LE(labels.size(), 4);
    EXPECT_EQ(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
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

    // advance takes seconds, so this is two days; the former 7-day check is now 9 days old and
    // leaves the week.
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
    // A line needs two ranked points in the 30 days. The colour is Success only when the last
    // point equals the best, so in 5 then 8 the last is worse and it is Muted. Unranked checks are
    // skipped, and the accessible name is set only when a line is shown.
    const Case cases[] = {
        {{{3, 8}, {2, 5}, {1, 5}}, true, PaletteRole::Success},   // the last equals the best
        {{{2, 5}, {1, 8}}, true, PaletteRole::Muted},
        {{{3, 9}, {2, 0}, {1, 4}}, true, PaletteRole::Success},   // a gap changes nothing
        {{{40, 1}, {1, 4}}, false, PaletteRole::Muted},            // one point in 30 days
        {{{2, 0}, {1, 0}}, false, PaletteRole::Muted},
    };
    for (const Case &c : cases) {
        SparklineView view(history(c.checks), 30, clock);
        // Points come from the same history and the same now as the view, so lineColor is checked
        // on exactly what the view draws.
        const auto points = SparklineView::points(history(c.checks), 30, clock->now());
        EXPECT_EQ(view.showsLine(), c.line);
        if (c.line) {
            EXPECT_EQ(SparklineView::lineColor(points), c.color);
        }
        EXPECT_EQ(view.accessibleName(), c.line ? "Trend of the last 30 days" : "");
    }
}

TEST_F(RankChartTest, SparklineDrawsTheColourOfItsRule) {
    // Rising ends at 2, its best, so it should draw in Success; falling ends at 9, its worst, so
    // it should draw in Muted.
    SparklineView rising(history({{3, 9}, {2, 5}, {1, 2}}), 30, clock);
    SparklineView falling(history({{3, 2}, {2, 5}, {1, 9}}), 30, clock);
    for (auto *view : {&rising, &falling}) {
        view->resize(76, 26);
        const QImage image = ViewTest::grabImage(*view);
        const QColor expected = Palette::color(view == &rising ? PaletteRole::Success : PaletteRole::Muted);
        bool found = false;
        // Antialiasing blends colours, so any one pixel within a tolerance of 12 of the role's
        // colour counts as drawn.
        for (int x = 0; x < image.width() && !found; ++x)
            for (int y = 0; y < image.height() && !found; ++y)
                found = ViewTest::colorNear(image.pixelColor(x, y), expected, 12);
        EXPECT_TRUE(found);
    }
}
