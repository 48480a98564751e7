/*
 * Animates a box's height between 0 and its content's height. setOpen() drives the openness,
 * directly or through an animation. setOpenness() feeds that value into the size hints and into
 * place(). place() keeps the content at its full height, bottom-aligned, so the box shows only its
 * lower part. The event filter and resizeEvent() re-place the content whenever its wanted size or
 * the box's width changes. While the box moves, a TransitionEffect on the content follows the same
 * progress.
 */
#include "Vemra/Views/Components/RevealBox.h"

#include <QAbstractAnimation>
#include <QEvent>

#include <algorithm>
#include <cmath>

namespace Vemra {

RevealBox::RevealBox(QWidget *content, bool open, QWidget *parent)
    : QWidget(parent), m_content(content), m_open(open), m_openness(open ? 1.0 : 0.0) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    // The fixed vertical policy makes the layout give the box exactly its hint, so its height
    // follows the openness.
    policy.setHeightForWidth(content->hasHeightForWidth());
    setSizePolicy(policy);
    content->setParent(this);
    content->installEventFilter(this);
    content->show();
    place();
}

void RevealBox::setOpen(bool open, std::optional<Motion> motion, Transition transition) {
    // A repeated call during a motion is not ignored: it restarts the motion towards the same
    // target from where the box is.
    if (open == m_open && !m_animation)
        return;
    m_open = open;
    if (m_animation)
        m_animation->stop();
    const qreal target = open ? 1.0 : 0.0;
    // A box just put in a layout is shown by it a moment later: it counts as on screen with its parent.
    const bool onScreen = parentWidget() ? parentWidget()->isVisible() : isVisible();
    // An opening box is shown first so its growth can be seen; closing does not hide it.
    if (open && onScreen)
        show();
    // Without a motion, or off screen, any effect left by an interrupted motion is dropped and the
    // box jumps to its end state.
    if (!motion || !onScreen) {
        if (m_content && m_content->graphicsEffect())
            m_content->setGraphicsEffect(nullptr);
        setOpenness(target);
        if (!open)
            emit closed();
        return;
    }
    auto *effect = new TransitionEffect(transition);
    // Both start from the current openness, so reversing half-way continues from there rather than
    // from 0 or 1.
    effect->setProgress(m_openness);
    if (m_content)
        m_content->setGraphicsEffect(effect);   // the content owns the effect
    // The guard goes null if the effect is deleted, for example with the content or when another
    // effect replaces it.
    QPointer<TransitionEffect> guard(effect);
    m_animation = animate(this, m_openness, target, *motion, [this, guard](qreal value) {
        setOpenness(value);
        if (guard)
            guard->setProgress(value);
    });
    connect(m_animation, &QAbstractAnimation::finished, this, [this, guard, open] {
        // The effect is removed only if it is still the one this animation installed.
        if (guard && m_content && m_content->graphicsEffect() == guard)
            m_content->setGraphicsEffect(nullptr);
        if (!open)
            emit closed();
    });
}

int RevealBox::contentHeight(int width) const {
    if (!m_content)
        return 0;
    const int asked = m_content->hasHeightForWidth() ? m_content->heightForWidth(width) : -1;
    // A heightForWidth of -1 falls back to the size hint, and the result is never below the
    // content's minimum height.
    return std::max(asked >= 0 ? asked : m_content->sizeHint().height(), m_content->minimumSizeHint().height());
}

QSize RevealBox::sizeHint() const {
    if (!m_content)
        return {0, 0};
    const QSize hint = m_content->sizeHint();
    // Example: content 120 px high at openness 0.25 asks for 30 px.
    return {hint.width(), int(std::lround(contentHeight(hint.width()) * m_openness))};
}

QSize RevealBox::minimumSizeHint() const {
    if (!m_content)
        return {0, 0};
    const QSize least = m_content->minimumSizeHint();
    // Once the box is laid out, it measures at its actual width, so wrapped content reports the
    // height it really needs.
    return {least.width(), int(std::lround(contentHeight(width() > 0 ? width() : least.width()) * m_openness))};
}

bool RevealBox::hasHeightForWidth() const { return m_content && m_content->hasHeightForWidth(); }

int RevealBox::heightForWidth(int width) const { return int(std::lround(contentHeight(width) * m_openness)); }

bool RevealBox::eventFilter(QObject *watched, QEvent *event) {
    // The content asks for another size (a new text, a wrapped line): so does the box.
    if (watched == m_content && event->type() == QEvent::LayoutRequest) {
        updateGeometry();
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void RevealBox::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    place();
}

void RevealBox::setOpenness(qreal openness) {
    m_openness = std::clamp(openness, 0.0, 1.0);
    updateGeometry();
    place();
}

void RevealBox::place() {
    if (!m_content)
        return;
    // Bottom-aligned: the lower part shows first, as though sliding down from the top edge.
    const int full = contentHeight(width());
    // When partly open, y is negative. Example: a box 30 px high with content 120 px high places
    // the content at y -90, so its bottom 30 px show.
    m_content->setGeometry(0, height() - full, width(), full);
}

} // namespace Vemra
