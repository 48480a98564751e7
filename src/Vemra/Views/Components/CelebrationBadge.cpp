/*
 * A 128-px widget that draws a disc, a Brass ring sweeping clockwise from the top, a checkmark
 * stroked from its start, and a burst of 12 Brass particles. On each show, if animating,
 * runEntrance animates the scale, the ring, and the check 180 ms later. It also starts a coroutine
 * that waits on the injected clock and then plays the burst. A shared alive flag and a
 * cancellation source per entrance let that coroutine outlive the badge without touching it.
 * Hiding cancels the wait.
 */
#include "Vemra/Views/Components/CelebrationBadge.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/Palette.h"

#include <QAbstractAnimation>
#include <QPainter>
#include <QVariantAnimation>

#include <cmath>
#include <numbers>

namespace Vemra {

namespace {

// The particles start 4 px beyond the disc's edge and travel 16 px further over 300 ms.
constexpr qreal badgeRadius = 36;      // the 72-px disc
constexpr qreal particleRadius = 40;   // where the burst starts
constexpr qreal burstDistance = 16;
constexpr int burstMs = 300;

// Waits 0.25 s on the continuous clock, then plays the burst; a wait cut short
// by hiding the badge plays it as well. Nothing happens once the badge is gone.
QCoro::Task<void> burstAfterDelay(std::shared_ptr<Platform::Clock> clock, Platform::CancellationToken token,
                                  std::shared_ptr<bool> alive, std::function<void()> burst) {
    try {
        co_await clock->sleep(0.25, token);
    } catch (const Platform::CancellationError &) {
    }
    // The shared_ptr keeps the flag itself valid after the badge is gone, and the destructor sets
    // it to false.
    if (*alive)
        burst();
}

} // namespace

QPainterPath CheckmarkShape::path(const QRectF &rect) {
    // Three points as fractions of the box: a short stroke down to (0.38, 0.85), then a long one
    // up to (0.95, 0.18).
    QPainterPath path(QPointF(rect.left() + 0.05 * rect.width(), rect.top() + 0.55 * rect.height()));
    path.lineTo(rect.left() + 0.38 * rect.width(), rect.top() + 0.85 * rect.height());
    path.lineTo(rect.left() + 0.95 * rect.width(), rect.top() + 0.18 * rect.height());
    return path;
}

// Returns the part of the path from its start that is `fraction` of its length long, measuring
// straight lines between element points. With segments of 3 and 4 and a fraction of 0.5, the
// remaining 3.5 takes the first segment whole and 0.125 of the second.
QPainterPath trimmedPath(const QPainterPath &path, qreal fraction) {
    if (fraction >= 1)
        return path;
    QPainterPath result;
    if (fraction <= 0 || path.elementCount() == 0)
        return result;
    const qreal total = path.length();
    qreal remaining = total * fraction;
    QPointF previous = path.elementAt(0);
    result.moveTo(previous);
    for (int i = 1; i < path.elementCount() && remaining > 0; ++i) {
        const QPointF next = path.elementAt(i);
        const qreal segment = std::hypot(next.x() - previous.x(), next.y() - previous.y());
        if (segment <= remaining) {
            result.lineTo(next);
            remaining -= segment;
        } else {
            const qreal t = remaining / segment;
            result.lineTo(previous + (next - previous) * t);
            remaining = 0;
        }
        previous = next;
    }
    return result;
}

CelebrationBadge::Burst CelebrationBadge::burstAt(qreal ms) {
    // Travel eases out cubically to 16 px. Opacity rises over the first 75 ms, falls over the
    // remaining 225 ms, and is 0 at 0 and at 300 and beyond. At 150 ms: t = 0.5, travel = 16 × (1
    // − 0.125) = 14, opacity = 1 − 75/225 ≈ 0.67.
    const qreal t = std::clamp(ms / burstMs, 0.0, 1.0);
    Burst burst;
    burst.travel = burstDistance * (1 - std::pow(1 - t, 3));
    if (ms <= 0 || ms >= burstMs)
        burst.opacity = 0;
    else if (ms < 75)
        burst.opacity = ms / 75;
    else
        burst.opacity = 1 - (ms - 75) / 225;
    return burst;
}

QPointF CelebrationBadge::particleCenter(int index, qreal travel) {
    // Steps of 30° take the 12 indices around the circle, clockwise from the top in screen
    // coordinates (y down). Index 3 lies straight to the right at (radius, 0).
    const qreal angle = index * 30 * std::numbers::pi / 180;
    const qreal radius = particleRadius + travel;
    return {radius * std::sin(angle), -radius * std::cos(angle)};
}

CelebrationBadge::CelebrationBadge(bool animates, std::shared_ptr<Platform::Clock> clock, QWidget *parent)
    : QWidget(parent), m_animates(animates), m_clock(std::move(clock)) {
    // Complete from the start when nothing will animate it: under reduce motion,
    // and also when the caller passes `animates` false without it.
    const bool complete = Appearance::shared().reduceMotion() || !animates;
    m_ringProgress = complete ? 1 : 0;
    m_checkProgress = complete ? 1 : 0;
    m_scale = complete ? 1.0 : 0.8;
    setFixedSize(128, 128);
    setFocusPolicy(Qt::NoFocus);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

CelebrationBadge::~CelebrationBadge() {
    *m_alive = false;
    if (m_entrance)
        m_entrance->cancel();
}

void CelebrationBadge::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    // Each show replays the entrance from the current values. After a finished entrance these are
    // already 1, so only the burst visibly plays again.
    if (m_animates)
        runEntrance();
}

void CelebrationBadge::hideEvent(QHideEvent *event) {
    // Cancelling ends the wait early, and the helper then plays the burst at once while the badge
    // is alive.
    if (m_entrance)
        m_entrance->cancel();
    QWidget::hideEvent(event);
}

void CelebrationBadge::runEntrance() {
    if (m_entrance)
        m_entrance->cancel();
    // Each entrance gets a fresh source after the previous one is cancelled, so only the latest
    // wait can fire the burst.
    m_entrance = std::make_unique<Platform::CancellationSource>();
    animate(this, m_scale, 1.0, emphasizedMotion(), [this](qreal value) {
        m_scale = value;
        update();
    });
    animate(this, m_ringProgress, 1.0, Motion::easeOut(300), [this](qreal value) {
        m_ringProgress = value;
        update();
    });
    animate(this, m_checkProgress, 1.0, Motion::easeOut(300).delayed(180), [this](qreal value) {
        m_checkProgress = value;
        update();
    });
    burstAfterDelay(m_clock, m_entrance->token(), m_alive, [this] { playBurst(); });
}

void CelebrationBadge::playBurst() {
    ++m_burstTrigger;
    if (m_burstAnimation)
        m_burstAnimation->stop();
    m_burst = burstAt(0);
    // Milliseconds run linearly from 0 to 300, and burstAt turns each into travel and opacity.
    m_burstAnimation = animate(this, 0.0, burstMs, Motion::linear(burstMs), [this](qreal ms) {
        m_burst = burstAt(ms);
        update();
    });
}

void CelebrationBadge::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    // With the origin at the centre, every shape below is laid out around (0, 0).
    painter.translate(QRectF(rect()).center());

    // The burst is drawn before the scale so the particles keep their size while the disc grows.
    if (m_animates && m_burst.opacity > 0) {
        painter.save();
        painter.setOpacity(m_burst.opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::color(PaletteRole::Brass));
        // Each rotation of 30° places one particle: even indices are 2 × 8 rounded bars pointing
        // outward, odd ones 3-px dots.
        for (int i = 0; i < 12; ++i) {
            painter.save();
            painter.rotate(i * 30);
            painter.translate(0, -(particleRadius + m_burst.travel));
            if (i % 2 == 0)
                painter.drawRoundedRect(QRectF(-1, -4, 2, 8), 1, 1);
            else
                painter.drawEllipse(QRectF(-1.5, -1.5, 3, 3));
            painter.restore();
        }
        painter.restore();
    }

    painter.scale(m_scale, m_scale);
    const QRectF disc(-badgeRadius, -badgeRadius, 2 * badgeRadius, 2 * badgeRadius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(PaletteRole::AccentSoft));
    painter.drawEllipse(disc);
    painter.setBrush(Qt::NoBrush);
    if (m_ringProgress > 0) {
        // Qt arc angles are in sixteenths of a degree. Starting at 90 × 16 is the top, and a
        // negative span runs clockwise, so a progress of 0.5 gives −2880, half a circle.
        painter.setPen(QPen(Palette::color(PaletteRole::Brass), 2.5, Qt::SolidLine, Qt::RoundCap, Qt::MiterJoin));
        // From the top, clockwise.
        painter.drawArc(disc, 90 * 16, -int(std::lround(std::clamp(m_ringProgress, 0.0, 1.0) * 360 * 16)));
    }
    if (m_checkProgress > 0) {
        painter.setPen(QPen(Palette::color(PaletteRole::Ink), 3.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        // The check fills the disc inset by 22 px, a 28-px square, and only its first
        // m_checkProgress of length is stroked.
        painter.drawPath(trimmedPath(CheckmarkShape::path(disc.adjusted(22, 22, -22, -22)),
                                     std::clamp(m_checkProgress, 0.0, 1.0)));
    }
}

} // namespace Vemra
