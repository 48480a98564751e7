/*
 * Draws a keyword's recent rank trend. The widget keeps raw observations and works out the
 * windowed points from its clock on every paint, so the window slides even when no new data
 * arrives. The static points, lineColor and paint helpers hold no state, which lets other views
 * draw the same picture. refresh only keeps the accessible name in step with whether a line is
 * shown.
 */
#include "Vemra/Views/Keywords/SparklineView.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/TypeScale.h"
#include "Platform/Text.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace Vemra {

SparklineView::SparklineView(QList<RankingEngine::RankObservation> observations, int days,
                             std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_observations(std::move(observations)), m_days(days), m_clock(std::move(clock)) {
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Colours are read from Palette at paint time, so a scheme change needs only a repaint.
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
    refresh();
}

void SparklineView::setObservations(QList<RankingEngine::RankObservation> observations) {
    m_observations = std::move(observations);
    // refresh updates the accessible name, and update schedules the repaint with the new data.
    refresh();
    update();
}

QList<RankPoint> SparklineView::points(const QList<RankingEngine::RankObservation> &observations, int days,
                                       const QDateTime &now) {
    // For example, days 7 puts the cutoff 604,800,000 ms before now.
    const QDateTime cutoff = now.addMSecs(-qint64(double(days) * 86'400'000.0));
    return rankPoints(observations, cutoff);
}

PaletteRole SparklineView::lineColor(const QList<RankPoint> &points) {
    const auto best = bestPosition(points);
    // best is the smallest position, so best >= last holds only when the last point equals it. For
    // example, 5, 3, 3 gives Success, and 3, 5 gives Muted.
    return best && !points.isEmpty() && *best >= points.last().position ? PaletteRole::Success : PaletteRole::Muted;
}

QString SparklineView::accessibleText(int days) {
    return tr("Trend of the last %1").arg(Platform::Text::counted(days, tr("day"), tr("days")));
}

bool SparklineView::showsLine() const {
    // This reads the clock, so the answer can change over time without any new observations.
    return points(m_observations, m_days, m_clock->now()).size() >= 2;
}

void SparklineView::refresh() {
    const bool line = showsLine();
    // The dash carries no accessible label.
    setAccessibleName(line ? accessibleText(m_days) : QString());
}

void SparklineView::paint(QPainter &painter, const QRectF &rect, const QList<RankPoint> &points) {
    painter.save();
    if (points.size() < 2) {
        painter.setFont(TypeScale::caption());
        painter.setPen(Palette::color(PaletteRole::Muted));
        painter.drawText(rect, Qt::AlignCenter, QStringLiteral("—"));
        painter.restore();
        return;
    }
    // Automatic domains over the plotted points; the best (smallest) position on top.
    const qint64 firstMs = points.first().date.toMSecsSinceEpoch();
    // A floor of 1 ms keeps the division below finite when all points share one date; every x then
    // lands at the left edge.
    const qint64 spanMs = std::max<qint64>(1, points.last().date.toMSecsSinceEpoch() - firstMs);
    const auto [low, high] = std::minmax_element(points.begin(), points.end(),
                                                 [](const RankPoint &a, const RankPoint &b) {
                                                     return a.position < b.position;
                                                 });
    const qreal best = qreal(low->position);
    const qreal worst = qreal(high->position);
    const QRectF plot = rect.adjusted(1, 1.5, -1, -1.5);
    const auto at = [&](const RankPoint &point) {
        const qreal x = plot.left() + plot.width() * qreal(point.date.toMSecsSinceEpoch() - firstMs) / qreal(spanMs);
        // The best position maps to the top and the worst to the bottom. For example, with best 3
        // and worst 7, position 5 lands halfway. When all positions are equal, the line sits at
        // the vertical centre.
        const qreal y = worst > best ? plot.top() + plot.height() * (qreal(point.position) - best) / (worst - best)
                                     : plot.center().y();
        return QPointF(x, y);
    };

    painter.setRenderHint(QPainter::Antialiasing);
    QPen pen(Palette::color(lineColor(points)), 1.5);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    QPainterPath path;
    for (qsizetype i = 0; i < points.size(); ++i) {
        // moveTo starts a new subpath at each segment's first point, so a segment of one point
        // adds nothing visible.
        if (i == 0 || points[i].segment != points[i - 1].segment)
            path.moveTo(at(points[i]));
        else
            path.lineTo(at(points[i]));
    }
    painter.drawPath(path);
    painter.restore();
}

void SparklineView::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The points are rebuilt from the current time on every paint, so older checks leave the
    // window by themselves.
    paint(painter, QRectF(rect()), points(m_observations, m_days, m_clock->now()));
}

} // namespace Vemra
