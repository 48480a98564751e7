#pragma once
// A horizontal rule one pixel high in Border, as wide as its layout makes it
// (the tray panel's divider, the line under the settings tabs).
#include <QWidget>

namespace Vemra {

class Hairline : public QWidget {
    Q_OBJECT
public:
    explicit Hairline(QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
};

} // namespace Vemra
