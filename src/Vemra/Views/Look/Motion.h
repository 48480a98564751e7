#pragma once
// The shared motions. A view builds its motion at the point of use, so a
// change of reduce motion (Appearance) applies to the next animation.
//
//   standardMotion()            state changes inside a view
//                               reduce motion: ease-in-out 0.18 s; else a spring
//                               (response 0.25 s, damping 0.85)
//   emphasizedMotion()          structural changes
//                               reduce motion: ease-in-out 0.25 s; else a spring
//                               (response 0.35 s, damping 0.8)
//   staggeredEntryAnimation(i)  the i-th item of a list coming into view
//                               reduce motion: ease-out 0.25 s; else standard
//                               delayed by i × 0.08 s
//
// Springs are an easing curve of our own (a damped oscillator normalised to end
// at 1), played over the time the spring needs to settle.
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QPointer>

#include <functional>

class QAbstractAnimation;
class QWidget;

namespace Vemra {

struct Motion {
    enum class Kind { easeInOut, easeOut, linear, spring };

    Kind kind = Kind::easeInOut;
    int durationMs = 0;
    int delayMs = 0;
    double response = 0;          // springs: period of the undamped oscillation, seconds
    double dampingFraction = 0;   // springs: 0 (never settles) ... 1 (critically damped)

    static Motion easeInOut(int ms) { return {Kind::easeInOut, ms}; }
    static Motion easeOut(int ms) { return {Kind::easeOut, ms}; }
    static Motion linear(int ms) { return {Kind::linear, ms}; }
    static Motion spring(double response, double dampingFraction);

    Motion delayed(int ms) const;
    QEasingCurve curve() const;
    bool operator==(const Motion &) const = default;
};

Motion standardMotion();
Motion emphasizedMotion();
Motion staggeredEntryAnimation(int index);

// The displacement of a unit spring (response, damping fraction) at time t
// seconds after release, from 0 towards 1 (overshooting slightly).
double springValue(double t, double response, double dampingFraction);

// Animates a value from `from` to `to` with `motion`, calling `apply` with each
// value (also the last). The animation belongs to `owner` and ends with it;
// the caller may stop it earlier. Returns the running animation.
QAbstractAnimation *animate(QObject *owner, qreal from, qreal to, const Motion &motion,
                            std::function<void(qreal)> apply);

// How many animations that animate() started are still running.
int runningMotionCount();

// How a banner comes and goes: a fade, combined with a scale from
// `scaleFrom` about its centre (1 = no scale).
struct Transition {
    qreal scaleFrom = 1.0;
    // The banners' transition: a plain fade with reduce motion, else a scale
    // from 0.98 with the fade. Read when the banner is built.
    static Transition banner();
    bool operator==(const Transition &) const = default;
};

// Draws a widget (with its children) at a progress of its transition:
// opacity = progress, scale from `scaleFrom` to 1 about the centre.
class TransitionEffect final : public QGraphicsEffect {
    Q_OBJECT
public:
    explicit TransitionEffect(Transition transition, QObject *parent = nullptr);
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    Transition transition() const { return m_transition; }

protected:
    void draw(QPainter *painter) override;

private:
    Transition m_transition;
    qreal m_progress = 1.0;
};

// Shows `widget` with its transition played in (the widget is shown first).
void playInsertion(QWidget *widget, Transition transition, const Motion &motion);
// Plays `widget`'s transition out, then hides it and calls `done` (if given).
void playRemoval(QWidget *widget, Transition transition, const Motion &motion, std::function<void()> done = {});

} // namespace Vemra
