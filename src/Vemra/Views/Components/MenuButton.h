#pragma once
// A frameless button that opens its menu when pressed (toolbar app switcher,
// the research header's "More"): the style draws its panel as for any
// auto-raised tool button (nothing at rest, its hover and pressed looks), and
// the button draws its title (the button's font, Ink) followed by a chevron
// ("chevron.down", Muted, bold) centred on the title's lowercase letters, in
// place of the style's menu arrow.
#include <QToolButton>

namespace Vemra {

class MenuButton : public QToolButton {
    Q_OBJECT
public:
    explicit MenuButton(QWidget *parent = nullptr);

    // Where the chevron is drawn (for tests).
    QRectF chevronRect() const;
    // The baseline of the title, in the button's coordinates.
    qreal titleBaseline() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    static constexpr int horizontalPadding = 8;
    static constexpr int verticalPadding = 4;
    static constexpr int chevronGap = 4;
    static constexpr int chevronSide = 9;
};

} // namespace Vemra
