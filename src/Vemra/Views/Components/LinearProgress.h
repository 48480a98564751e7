#pragma once
// A determinate progress bar (discovery, measuring, the competitor scan): a
// 6-px capsule of ControlTrack outlined in ControlEdge, so that the empty
// track shows on any background, filled to `value` (0...1) in its tint
// (ButtonPrimaryFill unless told), as wide as it is told. Read as "<percent> %".
#include "Vemra/Views/Look/Palette.h"

#include <QWidget>

namespace Vemra {

class LinearProgress : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(int width, PaletteRole tint = PaletteRole::ButtonPrimaryFill, QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);

    QSize sizeHint() const override { return {m_width, 8}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width;
    PaletteRole m_tint;
    double m_value = 0;
};

} // namespace Vemra
