#pragma once
// Small pieces every view area shares: the Base background, the hairline
// divider, the small indeterminate spinner, the round button's face and
// emptying a layout.
#include <QWidget>

class QLayout;
class QPainter;

namespace Vemra {

// Fills the widget's background with Base, now and whenever the scheme changes.
void fillWithBase(QWidget *widget);

// Deletes every item of the layout (and its widget) after the first `keep`.
void clearLayout(QLayout *layout, int keep = 0);

// The indeterminate spinner, the one drawing of it (ActivitySpinner, the table
// cells, the metric bars, the refresh button): a faint Muted ring with a Muted
// arc at `angle` degrees, turning clockwise as the angle grows.
void paintSpinner(QPainter &painter, const QRectF &rect, qreal angle, qreal penWidth = 1.5);

// The face of a round icon button (the hover actions of the research and
// competitor tables, the searches card's buttons): a Surface disc whose
// 1.5-px ControlEdge ring, inside its edge, shows the button on any background.
// The caller draws the symbol on it.
void paintRoundButton(QPainter &painter, const QRectF &circle);

// A 1-px hairline in Border across the width.
class Divider : public QWidget {
    Q_OBJECT
public:
    explicit Divider(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Vemra
