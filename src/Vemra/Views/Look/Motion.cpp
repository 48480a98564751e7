/*
 * Builds motions (an easing curve, a duration and a delay) and plays them. animate() runs a
 * QVariantAnimation, wrapped in a pause group when delayed, feeds each value to a callback and
 * counts the animations still alive. A spring takes its duration from its settling time and its
 * curve from springValue(), scaled to end at 1. TransitionEffect paints a widget faded and scaled
 * by a single progress value; playInsertion() and playRemoval() drive it through animate() and
 * remove it when the animation finishes.
 */
#include "Vemra/Views/Look/Motion.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QPainter>
#include <QPauseAnimation>
#include <QSequentialAnimationGroup>
#include <QVariantAnimation>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Vemra {

namespace {

// The time a spring needs until it stays within 0.1 % of its target.
int settlingMs(double response, double dampingFraction) {
    // The envelope exp(-ζωt) falls to 1/1000 at t = ln(1000)/(ζω). Response 0.25 with damping 0.85
    // gives ω ≈ 25.13 and about 323 ms; response 0.35 with damping 0.8 gives about 481 ms.
    const double omega = 2 * std::numbers::pi / response;
    return int(std::lround(1000 * std::log(1000.0) / (dampingFraction * omega)));
}

// QEasingCurve takes plain function pointers: one per spring in use.
template <int ResponseMs, int DampingPercent>
qreal springCurve(qreal progress) {
    constexpr double response = ResponseMs / 1000.0;
    constexpr double damping = DampingPercent / 100.0;
    // Computed once per instantiation. Dividing by the value at the settling time makes progress 1
    // land exactly on 1.
    static const double duration = settlingMs(response, damping) / 1000.0;
    static const double end = springValue(duration, response, damping);
    if (progress >= 1)
        return 1;
    return springValue(progress * duration, response, damping) / end;
}

} // namespace

double springValue(double t, double response, double dampingFraction) {
    if (t <= 0)
        return 0;
    const double omega = 2 * std::numbers::pi / response;
    // A damping above 1 is treated as critical damping, and one below 0 as no damping.
    const double zeta = std::clamp(dampingFraction, 0.0, 1.0);
    if (zeta >= 1.0)
        return 1 - std::exp(-omega * t) * (1 + omega * t);
    const double omegaD = omega * std::sqrt(1 - zeta * zeta);
    return 1 - std::exp(-zeta * omega * t) *
                   (std::cos(omegaD * t) + zeta / std::sqrt(1 - zeta * zeta) * std::sin(omegaD * t));
}

Motion Motion::spring(double response, double dampingFraction) {
    Motion motion{Kind::spring, settlingMs(response, dampingFraction)};
    motion.response = response;
    motion.dampingFraction = dampingFraction;
    return motion;
}

Motion Motion::delayed(int ms) const {
    Motion motion = *this;
    motion.delayMs = ms;
    return motion;
}

QEasingCurve Motion::curve() const {
    switch (kind) {
    case Kind::easeInOut: return QEasingCurve(QEasingCurve::InOutQuad);
    case Kind::easeOut: return QEasingCurve(QEasingCurve::OutQuad);
    case Kind::linear: return QEasingCurve(QEasingCurve::Linear);
    case Kind::spring: {
        QEasingCurve curve;
        // Only two curve shapes exist: any spring other than 0.35/0.8 is drawn with the 0.25/0.85
        // shape, though its duration still comes from its own values.
        if (qFuzzyCompare(response, 0.35) && qFuzzyCompare(dampingFraction, 0.8))
            curve.setCustomType(&springCurve<350, 80>);
        else
            curve.setCustomType(&springCurve<250, 85>);
        return curve;
    }
    }
    return {};
}

Motion standardMotion() {
    return Appearance::shared().reduceMotion() ? Motion::easeInOut(180) : Motion::spring(0.25, 0.85);
}

Motion emphasizedMotion() {
    return Appearance::shared().reduceMotion() ? Motion::easeInOut(250) : Motion::spring(0.35, 0.8);
}

Motion staggeredEntryAnimation(int index) {
    if (Appearance::shared().reduceMotion())
        return Motion::easeOut(250);
    // A negative index counts as 0; index 3 starts after 240 ms.
    return standardMotion().delayed(int(std::lround(std::max(0, index) * 80.0)));
}

namespace {
int runningMotions = 0;   // the main thread's; animations live there
} // namespace

int runningMotionCount() { return runningMotions; }

QAbstractAnimation *animate(QObject *owner, qreal from, qreal to, const Motion &motion,
                            std::function<void(qreal)> apply) {
    // Created without a parent so that a delay group can take it over; otherwise owner becomes its
    // parent.
    auto *animation = new QVariantAnimation();
    animation->setStartValue(from);
    animation->setEndValue(to);
    animation->setDuration(std::max(0, motion.durationMs));
    animation->setEasingCurve(motion.curve());
    // With owner as the context, the callback stops when the owner is destroyed.
    QObject::connect(animation, &QVariantAnimation::valueChanged, owner,
                     [apply](const QVariant &value) { apply(value.toReal()); });
    QAbstractAnimation *running = animation;
    if (motion.delayMs > 0) {
        auto *group = new QSequentialAnimationGroup(owner);
        group->addPause(motion.delayMs);
        group->addAnimation(animation);
        running = group;
    } else {
        animation->setParent(owner);
    }
    // The animation reports its last value when it ends, whatever the curve.
    QObject::connect(running, &QAbstractAnimation::finished, owner, [apply, to] { apply(to); });
    // Stopped, finished or ended with its owner, the animation is deleted.
    ++runningMotions;
    // When there is a delay, this is connected to the group, and deleting the group also deletes
    // the animation inside it.
    QObject::connect(running, &QObject::destroyed, [] { --runningMotions; });
    running->start(QAbstractAnimation::DeleteWhenStopped);
    return running;
}

Transition Transition::banner() {
    return Appearance::shared().reduceMotion() ? Transition{1.0} : Transition{0.98};
}

TransitionEffect::TransitionEffect(Transition transition, QObject *parent)
    : QGraphicsEffect(parent), m_transition(transition) {}

void TransitionEffect::setProgress(qreal progress) {
    m_progress = std::clamp(progress, 0.0, 1.0);
    update();
}

void TransitionEffect::draw(QPainter *painter) {
    QPoint offset;
    const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::PadToEffectiveBoundingRect);
    // Progress 0.5 with scaleFrom 0.98 gives a scale of 0.99. The opacity multiplies the painter's
    // own.
    const qreal scale = m_transition.scaleFrom + (1.0 - m_transition.scaleFrom) * m_progress;
    const QRectF bounds = boundingRect();
    painter->save();
    painter->setOpacity(painter->opacity() * m_progress);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // Translating to the centre and back makes the scale pivot on the centre of the bounding rect
    // rather than its top-left corner.
    painter->translate(bounds.center());
    painter->scale(scale, scale);
    painter->translate(-bounds.center());
    painter->drawPixmap(offset, pixmap);
    painter->restore();
}

namespace {

void playTransition(QWidget *widget, Transition transition, const Motion &motion, bool in, std::function<void()> done) {
    auto *effect = new TransitionEffect(transition);
    // Starting at progress 0 keeps an incoming widget invisible until the first frame.
    effect->setProgress(in ? 0.0 : 1.0);
    widget->setGraphicsEffect(effect);   // the widget owns the effect
    QPointer<QWidget> guard(widget);
    // Others may replace or delete the effect while the animation runs, so the callback checks the
    // guard first.
    QPointer<TransitionEffect> effectGuard(effect);
    QAbstractAnimation *animation = animate(widget, in ? 0.0 : 1.0, in ? 1.0 : 0.0, motion, [effectGuard](qreal value) {
        if (effectGuard)
            effectGuard->setProgress(value);
    });
    QObject::connect(animation, &QAbstractAnimation::finished, widget, [guard, effectGuard, in, done] {
        if (!guard)
            return;
        // The effect is removed only if it is still the widget's own, so an effect set by a later
        // transition is kept. setGraphicsEffect(nullptr) deletes it.
        if (effectGuard && guard->graphicsEffect() == effectGuard)
            guard->setGraphicsEffect(nullptr);
        if (!in)
            guard->hide();
        if (done)
            done();
    });
}

} // namespace

void playInsertion(QWidget *widget, Transition transition, const Motion &motion) {
    // The widget is shown first because a hidden widget is never painted, and the effect would
    // have nothing to draw.
    widget->show();
    playTransition(widget, transition, motion, true, {});
}

void playRemoval(QWidget *widget, Transition transition, const Motion &motion, std::function<void()> done) {
    playTransition(widget, transition, motion, false, std::move(done));
}

} // namespace Vemra
