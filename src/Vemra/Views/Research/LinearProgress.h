#pragma once
// A determinate progress bar of the research views: a 4-px capsule on
// ControlTrack filled to `value` (0...1) in ButtonPrimaryFill, as wide as it
// is told. Read as "<percent> %".
#include <QWidget>

namespace Vemra {

class LinearProgress : public QWidget {
    Q_OBJECT
public:
    explicit LinearProgress(int width, QWidget *parent = nullptr);

    double value() const { return m_value; }
    void setValue(double value);

    QSize sizeHint() const override { return {m_width, 8}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    int m_width;
    double m_value = 0;
};

} // namespace Vemra
