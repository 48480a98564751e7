#pragma once
// A small indeterminate progress indicator: a Muted arc turning once a
// second while the spinner is shown (still with reduce motion on: then a
// three-quarter ring that does not turn).
#include <QPointer>
#include <QWidget>

class QAbstractAnimation;

namespace Vemra {

class ActivitySpinner : public QWidget {
    Q_OBJECT
public:
    explicit ActivitySpinner(int side = 16, QWidget *parent = nullptr);
    bool isSpinning() const;
    QSize sizeHint() const override { return {m_side, m_side}; }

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
