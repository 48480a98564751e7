#pragma once
// The small trend line of a keyword's last `days` days: no axes, no points,
// one 1.5-px line per segment of the rank series (an unranked check breaks
// it), the best position at the top. Success when the last point is the best
// of the window (ties count), else Muted. Fewer than two points: "—" (caption,
// Muted). The table draws the same picture in its cells through paint().
#include "Vemra/Views/Keywords/RankSeries.h"
#include "Vemra/Views/Look/Palette.h"

#include "Platform/Clock.h"

#include <QWidget>

#include <memory>

namespace Vemra {

class SparklineView : public QWidget {
    Q_OBJECT
public:
    SparklineView(QList<RankingEngine::RankObservation> observations, int days,
                  std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(), QWidget *parent = nullptr);

    void setObservations(QList<RankingEngine::RankObservation> observations);
    int days() const { return m_days; }

    // The points of the window ending at `now`.
    static QList<RankPoint> points(const QList<RankingEngine::RankObservation> &observations, int days,
                                   const QDateTime &now);
    // The line's colour for those points (Success or Muted).
    static PaletteRole lineColor(const QList<RankPoint> &points);
    // "Trend of the last 30 days".
    static QString accessibleText(int days);
    // Draws the line (or the dash) into `rect`.
    static void paint(QPainter &painter, const QRectF &rect, const QList<RankPoint> &points);

    // Whether the line is drawn (else the dash).
    bool showsLine() const;

    QSize sizeHint() const override { return {76, 26}; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    void refresh();

    QList<RankingEngine::RankObservation> m_observations;
    int m_days;
    std::shared_ptr<Platform::Clock> m_clock;
};

} // namespace Vemra
