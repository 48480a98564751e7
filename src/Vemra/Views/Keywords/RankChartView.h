#pragma once
// The "History" card of the keyword detail: the keyword's positions over 7,
// 30 or 90 days or everything (picked with a "Range" segmented control, 30
// days at first, saved nowhere), drawn with Qt Charts: one Brass line series
// per segment of the rank series (so an unranked check breaks the line), a
// Brass point on every ranked check, the rank axis reversed (best on top)
// with "#n" labels at whole numbers from the best rank on, each day labelled
// once on the time axis, Muted grid lines at 35 %. Both axes leave room
// beyond the outermost points, so every point and its mark lie whole. Fewer than two points in the window: the empty
// state "Not enough history yet." instead, at least 220 high; the chart is
// exactly 220 high. The cut-off is worked out from the clock at each redraw.
// A new range is animated (ease-out, 0.25 s); new observations are drawn at
// once, and the same observations again change nothing.
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Keywords/RankSeries.h"

#include "Platform/Clock.h"

#include <QString>

#include <array>
#include <memory>
#include <optional>

class QChart;
class QChartView;
class QBoxLayout;
class QStackedLayout;

namespace Vemra {

class EmptyStateView;
class SegmentedControl;

enum class ChartRange { week, month, quarter, all };

inline constexpr std::array<ChartRange, 4> allChartRanges = {ChartRange::week, ChartRange::month,
                                                             ChartRange::quarter, ChartRange::all};

// "week", "month", "quarter", "all".
QString rawValue(ChartRange range);
std::optional<ChartRange> chartRange(const QString &raw);
// "7 days", "30 days", "90 days", "All".
QString label(ChartRange range);
// The window in seconds; none for `all`.
std::optional<qint64> windowSeconds(ChartRange range);

class RankChartView : public Card {
    Q_OBJECT
public:
    RankChartView(QList<RankingEngine::RankObservation> observations, ChartRange initialRange = ChartRange::month,
                  std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    void setObservations(QList<RankingEngine::RankObservation> observations);
    ChartRange chosenRange() const { return m_range; }
    void setChosenRange(ChartRange range);

    // The points of the chosen range at the current time.
    QList<RankPoint> points() const;
    // Whether the chart (not the empty state) is shown.
    bool showsChart() const;

    SegmentedControl *rangePicker() const { return m_picker; }
    // Lays the header out for a card `width` wide: the range picker beside the
    // title, or under it when there is no room for both on one line.
    void fitHeader(int width);
    QChart *chart() const { return m_chart; }
    EmptyStateView *emptyState() const { return m_empty; }

    // The rank axis over the plotted positions: whole-number ticks `interval`
    // apart (1, 2 or 5 times a power of ten, about four of them) from `anchor`,
    // the best position, so that the best rank is labelled; the axis runs half
    // an interval beyond the best and the worst position, so that no point
    // lies on the plot's edge.
    struct RankAxis {
        double low = 0.5;
        double high = 1.5;
        qint64 anchor = 1;
        qint64 interval = 1;
    };
    static RankAxis rankAxis(qint64 best, qint64 worst);

private:
    void rebuild(bool animated);
    void buildChart(const QList<RankPoint> &points, bool animated);

    QList<RankingEngine::RankObservation> m_observations;
    ChartRange m_range;
    std::shared_ptr<Platform::Clock> m_clock;
    SegmentedControl *m_picker;
    QWidget *m_title;
    QBoxLayout *m_header;
    QStackedLayout *m_body;
    EmptyStateView *m_empty;
    QChartView *m_chartView;
    QChart *m_chart;
};

} // namespace Vemra
