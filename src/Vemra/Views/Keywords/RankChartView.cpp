/*
 * Builds the History card: a header with the title and the range picker above a stacked body that
 * switches between the empty state and a QChartView. New observations, a scheme change and a
 * picked range all go through rebuild. rebuild takes the points of the range from the clock each
 * time. It shows the empty state for fewer than two points; otherwise it calls buildChart.
 * buildChart throws away the previous series and axes and builds a time category axis, a reversed
 * rank axis sized by rankAxis, one line series per segment, and one scatter series over every
 * point. Only a change of range asks for animation.
 */
#include "Vemra/Views/Keywords/RankChartView.h"

#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QEasingCurve>
#include <QGraphicsLayout>
#include <QHBoxLayout>
#include <QLineSeries>
#include <QLocale>
#include <QScatterSeries>
#include <QStackedLayout>
#include <QValueAxis>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <vector>

namespace Vemra {

namespace {

constexpr int chartHeight = 220;

// "d MMM" or "MMM d", as the locale orders day and month.
QString dayMonthFormat() {
    // The order of the first 'd' and 'M' in the locale's short date format decides: "M/d/yy" has
    // month 0 before day 2, giving "MMM d"; "dd.MM.yy" gives "d MMM", as does a format lacking
    // either letter.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(QLatin1Char('d'));
    const qsizetype month = format.indexOf(QLatin1Char('M'));
    return month >= 0 && day >= 0 && month < day ? QStringLiteral("MMM d") : QStringLiteral("d MMM");
}

void styleAxis(QAbstractAxis *axis) {
    const QColor muted = Palette::color(PaletteRole::Muted);
    axis->setLabelsFont(TypeScale::caption());
    axis->setLabelsColor(muted);
    axis->setGridLineColor(withOpacity(muted, 0.35));
    axis->setLinePenColor(withOpacity(muted, 0.35));
    axis->setLineVisible(false);
    axis->setMinorGridLineVisible(false);
}

} // namespace

// chartRange is the inverse of rawValue; a string that matches no range gives nullopt.
QString rawValue(ChartRange range) {
    switch (range) {
    case ChartRange::week: return QStringLiteral("week");
    case ChartRange::month: return QStringLiteral("month");
    case ChartRange::quarter: return QStringLiteral("quarter");
    case ChartRange::all: return QStringLiteral("all");
    }
    return {};
}

std::optional<ChartRange> chartRange(const QString &raw) {
    for (ChartRange range : allChartRanges)
        if (rawValue(range) == raw)
            return range;
    return std::nullopt;
}

QString label(ChartRange range) {
    switch (range) {
    case ChartRange::week: return RankChartView::tr("7 days");
    case ChartRange::month: return RankChartView::tr("30 days");
    case ChartRange::quarter: return RankChartView::tr("90 days");
    case ChartRange::all: return RankChartView::tr("All");
    }
    return {};
}

// 7, 30 and 90 days of 86 400 seconds each.
std::optional<qint64> windowSeconds(ChartRange range) {
    switch (range) {
    case ChartRange::week: return 604'800;
    case ChartRange::month: return 2'592'000;
    case ChartRange::quarter: return 7'776'000;
    case ChartRange::all: return std::nullopt;
    }
    return std::nullopt;
}

RankChartView::RankChartView(QList<RankingEngine::RankObservation> observations, ChartRange initialRange,
                             std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : Card(nullptr, 16, parent), m_observations(std::move(observations)), m_range(initialRange),
      m_clock(std::move(clock)) {
    setObjectName(QStringLiteral("rankChart"));
    auto *content = new QWidget;
    auto *stack = new QVBoxLayout(content);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(12);

    // The header layout is kept so fitHeader can flip its direction later.
    auto *header = new QBoxLayout(QBoxLayout::LeftToRight);
    m_header = header;
    header->setSpacing(0);
    auto *title = new TextLabel(tr("History"), TypeScale::headline(), PaletteRole::Ink);
    m_title = title;
    title->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    header->addWidget(title);
    header->addSpacing(8);
    header->addStretch(1);
    QList<SegmentedControl::Segment> segments;
    for (ChartRange range : allChartRanges)
        segments.append({label(range), int(range), std::nullopt, std::nullopt, false});
    m_picker = new SegmentedControl(tr("Range"), int(m_range), segments);
    m_picker->setObjectName(QStringLiteral("rangePicker"));
    connect(m_picker, &SegmentedControl::selectionWritten, this, [this](const QVariant &value) {
        setChosenRange(ChartRange(value.toInt()));
    });
    header->addWidget(m_picker, 0, Qt::AlignLeft);
    stack->addLayout(header);

    auto *body = new QWidget;
    m_body = new QStackedLayout(body);
    m_empty = new EmptyStateView(tr("Not enough history yet."),
                                 tr("Vemra draws the line as soon as a keyword has been checked twice."),
                                 QStringLiteral("chart.xyaxis.line"));
    m_empty->setObjectName(QStringLiteral("historyEmpty"));
    m_empty->setMinimumHeight(chartHeight);
    m_body->addWidget(m_empty);

    m_chart = new QChart;
    m_chart->legend()->hide();
    m_chart->setBackgroundVisible(false);
    m_chart->setPlotAreaBackgroundVisible(false);
    m_chart->setBackgroundRoundness(0);
    m_chart->setMargins(QMargins(0, 4, 4, 0));
    m_chart->layout()->setContentsMargins(0, 0, 0, 0);
    m_chartView = new QChartView(m_chart);
    m_chartView->setObjectName(QStringLiteral("historyChart"));
    m_chartView->setRenderHint(QPainter::Antialiasing);
    m_chartView->setFrameShape(QFrame::NoFrame);
    m_chartView->setBackgroundBrush(Qt::NoBrush);
    m_chartView->setStyleSheet(QStringLiteral("background: transparent"));
    m_chartView->setFixedHeight(chartHeight);
    m_chartView->setAccessibleName(tr("History"));
    m_body->addWidget(m_chartView);
    stack->addWidget(body);
    setContent(content);

    // Palette colours are read during buildChart, so a scheme change redraws the chart at once,
    // without animation.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, [this] { rebuild(false); });
    // Runs last, after m_body, m_empty, m_chart and m_chartView all exist.
    rebuild(false);
}

void RankChartView::fitHeader(int width) {
    // The range picker goes under the title when both do not fit side by side.
    const int beside = 16 + m_title->sizeHint().width() + 8 + m_picker->sizeHint().width() + 16;
    m_header->setDirection(width < beside ? QBoxLayout::TopToBottom : QBoxLayout::LeftToRight);
}

void RankChartView::setObservations(QList<RankingEngine::RankObservation> observations) {
    // The same observations again change nothing, not even a redraw.
    if (observations == m_observations)
        return;
    m_observations = std::move(observations);
    rebuild(false);
}

void RankChartView::setChosenRange(ChartRange range) {
    if (range == m_range)
        return;
    m_range = range;
    // Keeps the picker in step when the range is set from outside; the early return above ends the
    // round trip when the picker itself wrote the range.
    m_picker->setSelection(int(range));
    rebuild(true);
}

QList<RankPoint> RankChartView::points() const {
    // The cut-off is now minus the window; `all` passes none.
    std::optional<QDateTime> cutoff;
    if (const auto window = windowSeconds(m_range))
        cutoff = m_clock->now().addSecs(-*window);
    return rankPoints(m_observations, cutoff);
}

bool RankChartView::showsChart() const {
    return m_body->currentWidget() == m_chartView;
}

// The interval is the first of 1, 2 or 5 times a power of ten that reaches a quarter of the
// spread. Example: best 3 and worst 40 give raw 9.25; 1, 2 and 5 fall short, so 10 is taken. The
// axis then runs from -2 to 45, with ticks at 3, 13, 23, 33 and 43. Equal positions skip the loop:
// the interval is 1 and the axis spans one unit around the rank. The swap makes the argument order
// irrelevant.
RankChartView::RankAxis RankChartView::rankAxis(qint64 best, qint64 worst) {
    if (worst < best)
        std::swap(best, worst);
    qint64 interval = 1;
    const double raw = double(worst - best) / 4.0;
    for (qint64 magnitude = 1; best != worst; magnitude *= 10) {
        const qint64 steps[] = {magnitude, 2 * magnitude, 5 * magnitude};
        const auto found = std::find_if(std::begin(steps), std::end(steps), [raw](qint64 s) { return double(s) >= raw; });
        if (found != std::end(steps)) {
            interval = *found;
            break;
        }
    }
    const double half = double(interval) / 2;
    return {double(best) - half, double(worst) + half, best, interval};
}

void RankChartView::rebuild(bool animated) {
    const QList<RankPoint> shown = points();
    // The series are removed so the hidden chart holds no stale lines.
    if (shown.size() < 2) {
        m_body->setCurrentWidget(m_empty);
        m_chart->removeAllSeries();
        return;
    }
    buildChart(shown, animated);
    m_body->setCurrentWidget(m_chartView);
}

void RankChartView::buildChart(const QList<RankPoint> &shown, bool animated) {
    m_chart->removeAllSeries();
    // removeAxis hands the axis back to the caller, so it is deleted here.
    for (QAbstractAxis *axis : m_chart->axes()) {
        m_chart->removeAxis(axis);
        delete axis;
    }
    // Only a new range is animated; new checks and a new scheme are drawn at once.
    m_chart->setAnimationOptions(animated && !Appearance::shared().reduceMotion() ? QChart::SeriesAnimations
                                                                                   : QChart::NoAnimation);
    m_chart->setAnimationDuration(250);
    m_chart->setAnimationEasingCurve(QEasingCurve::OutQuad);

    // The time axis leaves a little room before the first and after the last
    // check, and labels each day at most once: at its start, every `step` days
    // so that at most four show, or under the middle when every check was
    // made on one day.
    const qint64 first = shown.first().date.toMSecsSinceEpoch();
    const qint64 last = shown.last().date.toMSecsSinceEpoch();
    // The span is at least one hour, so checks made at one moment still get padding. Otherwise the
    // padding is 4 % of the span on each side: about 0.4 days for checks 10 days apart.
    const double span = double(std::max<qint64>(last - first, 3'600'000));
    const double from = double(first) - span * 0.04;
    const double to = double(last) + span * 0.04;
    auto *timeAxis = new QCategoryAxis;
    timeAxis->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    timeAxis->setRange(from, to);
    timeAxis->setStartValue(from);
    const QString format = dayMonthFormat();
    const QDate firstDay = shown.first().date.toLocalTime().date();
    const QDate lastDay = shown.last().date.toLocalTime().date();
    if (firstDay == lastDay) {
        timeAxis->append(QLocale().toString(firstDay, format), (double(first) + double(last)) / 2);
    } else {
        // Example: 10 days between the first and last day give a step of (10 + 2) / 3 = 4, so days
        // 0, 4 and 8 get labels; 9 days give a step of 3 and four labels. A day's start may lie
        // before `from`, for instance after a first check late on a short span; that label is
        // skipped.
        const qint64 step = std::max<qint64>(1, (firstDay.daysTo(lastDay) + 2) / 3);
        for (QDate day = firstDay; day <= lastDay; day = day.addDays(step)) {
            const double at = double(day.startOfDay().toMSecsSinceEpoch());
            if (at >= from && at <= to)
                timeAxis->append(QLocale().toString(day, format), at);
        }
    }
    styleAxis(timeAxis);
    m_chart->addAxis(timeAxis, Qt::AlignBottom);

    // The best rank is the smallest position and the worst the largest.
    const auto [best, worst] = std::minmax_element(shown.begin(), shown.end(), [](const auto &a, const auto &b) {
        return a.position < b.position;
    });
    const RankAxis scale = rankAxis(best->position, worst->position);
    auto *rankAxisItem = new QValueAxis;
    // Reversed, so the smallest position, the best rank, is drawn on top.
    rankAxisItem->setReverse(true);
    rankAxisItem->setRange(scale.low, scale.high);
    rankAxisItem->setTickType(QValueAxis::TicksDynamic);
    rankAxisItem->setTickAnchor(double(scale.anchor));
    rankAxisItem->setTickInterval(double(scale.interval));
    rankAxisItem->setLabelFormat(QStringLiteral("#%.0f"));
    styleAxis(rankAxisItem);
    m_chart->addAxis(rankAxisItem, Qt::AlignLeft);

    const QColor brass = Palette::color(PaletteRole::Brass);
    const auto addSeries = [&](QXYSeries *series) {
        m_chart->addSeries(series);
        series->attachAxis(timeAxis);
        series->attachAxis(rankAxisItem);
    };
    QPen linePen(brass, 2);
    linePen.setCapStyle(Qt::RoundCap);
    linePen.setJoinStyle(Qt::RoundJoin);
    // One line series per segment, filled before it joins the chart.
    std::vector<QLineSeries *> segments;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        const RankPoint &point = shown[i];
        if (i == 0 || point.segment != shown[i - 1].segment) {
            auto *series = new QLineSeries;
            series->setName(tr("Run %1").arg(point.segment));
            series->setPen(linePen);
            segments.push_back(series);
        }
        segments.back()->append(double(point.date.toMSecsSinceEpoch()), double(point.position));
    }
    for (QLineSeries *series : segments)
        addSeries(series);
    // The marks cover every point, so a point alone in its segment still shows.
    auto *marks = new QScatterSeries;
    marks->setName(tr("Rank"));
    marks->setMarkerShape(QScatterSeries::MarkerShapeCircle);
    marks->setMarkerSize(std::sqrt(26.0) + 1);
    marks->setColor(brass);
    marks->setBorderColor(brass);
    for (const RankPoint &point : shown)
        marks->append(double(point.date.toMSecsSinceEpoch()), double(point.position));
    addSeries(marks);
}

} // namespace Vemra
