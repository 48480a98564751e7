#pragma once
// A decorative success mark in a 128 × 128 square: a 72-px AccentSoft disc
// whose Brass ring draws itself clockwise from the top, an Ink tick that draws
// itself inside, a spring in size from 0.8 and a burst of twelve Brass
// particles (dashes at even, dots at odd indexes, the first at the top) that
// fly from radius 40 to 56 while flashing in and out.
//
// Entrance (each time the badge is shown while `animates`): size to 1 with
// emphasizedMotion; ring to full with a 0.3-s ease-out; tick to full with a
// 0.3-s ease-out after 0.18 s; 0.25 s later on the continuous clock the burst
// plays (also when the wait is cut short by hiding the badge). With `animates`
// false (the caller passes false under reduce motion) the badge is complete and
// still, with no burst. Hidden from assistive technologies.
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QPainterPath>
#include <QPointer>
#include <QWidget>

#include <memory>

class QAbstractAnimation;

namespace Vemra {

// The tick as a path in `rect`: (0.05 w, 0.55 h) → (0.38 w, 0.85 h) → (0.95 w, 0.18 h).
struct CheckmarkShape {
    static QPainterPath path(const QRectF &rect);
};

// `path` drawn from its start to `fraction` of its length.
QPainterPath trimmedPath(const QPainterPath &path, qreal fraction);

class CelebrationBadge : public QWidget {
    Q_OBJECT
public:
    struct Burst {
        qreal travel = 0;    // points beyond the base radius of 40
        qreal opacity = 0;
    };

    explicit CelebrationBadge(bool animates,
                              std::shared_ptr<Platform::Clock> clock = Platform::Clock::system(),
                              QWidget *parent = nullptr);
    ~CelebrationBadge() override;

    qreal ringProgress() const { return m_ringProgress; }
    qreal checkProgress() const { return m_checkProgress; }
    qreal scale() const { return m_scale; }
    int burstTrigger() const { return m_burstTrigger; }
    Burst burst() const { return m_burst; }

    // The burst at `ms` milliseconds after it started (keyframes).
    static Burst burstAt(qreal ms);
    // Centre of particle `index` (0...11) at `travel`, relative to the badge's centre.
    static QPointF particleCenter(int index, qreal travel);

    QSize sizeHint() const override { return {128, 128}; }

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void runEntrance();
    void playBurst();

    bool m_animates;
    std::shared_ptr<Platform::Clock> m_clock;
    qreal m_ringProgress;
    qreal m_checkProgress;
    qreal m_scale;
    int m_burstTrigger = 0;
    Burst m_burst;
    std::unique_ptr<Platform::CancellationSource> m_entrance;
    QPointer<QAbstractAnimation> m_burstAnimation;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
