#pragma once
// A small indeterminate progress indicator: paintSpinner()'s ring and arc,
// turning once a second while the spinner is shown (with reduce motion on,
// the arc stands still).
#include <QPointer>
#include <QWidget>

class QAbstractAnimation;

namespace Vemra {

class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(int side = 16, QWidget *parent = nullptr);
    QSize sizeHint() const override { return {m_side, m_side}; }
    // True while the arc turns: shown, and motion not reduced.
    bool isSpinning() const { return !m_animation.isNull(); }

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

private:
    int m_side;
    qreal m_angle = 0;
    QPointer<QAbstractAnimation> m_animation;
};

} // namespace Vemra
