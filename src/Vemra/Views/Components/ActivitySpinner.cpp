/*
 * Paints paintSpinner()'s arc at m_angle. While the spinner is shown, a looping animation drives
 * m_angle from 0 to 360 once a second; it exists only between a show and the next hide.
 */
#include "Vemra/Views/Components/ActivitySpinner.h"

#include "Vemra/Views/Components/ViewSupport.h"
#include "Vemra/Views/Look/Appearance.h"

#include <QPainter>
#include <QVariantAnimation>

namespace Vemra {

ActivitySpinner::ActivitySpinner(int side, QWidget *parent) : QWidget(parent), m_side(side) {
    setFixedSize(side, side);
    setAccessibleName(tr("In progress"));
}

void ActivitySpinner::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    // The stroke grows with the side (16 gives 2) but stays at least 1.5; insetting by it keeps
    // the stroke inside the widget.
    const qreal pen = std::max(1.5, m_side / 8.0);
    paintSpinner(painter, QRectF(rect()).adjusted(pen, pen, -pen, -pen), m_angle, pen);
}

void ActivitySpinner::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    if (m_animation || Appearance::shared().reduceMotion())
        return;
    auto *animation = new QVariantAnimation(this);
    animation->setStartValue(0.0);
    animation->setEndValue(360.0);
    animation->setDuration(1000);
    animation->setLoopCount(-1);
    connect(animation, &QVariantAnimation::valueChanged, this, [this](const QVariant &value) {
        m_angle = value.toReal();
        update();
    });
    m_animation = animation;
    // Stopping deletes the animation and clears m_animation, so the next show starts a new one.
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void ActivitySpinner::hideEvent(QHideEvent *event) {
    QWidget::hideEvent(event);
    if (m_animation)
        m_animation->stop();
}

} // namespace Vemra
