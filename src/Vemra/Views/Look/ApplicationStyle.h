#pragma once
// The style every widget of the application is drawn with: the desktop's own
// style, with the controls it would draw in its own look drawn in the app's.
// Installed once for the application (installApplicationStyle(), called by
// installLook()), so every menu and scroll bar, whoever makes it, gets it.
//
// Popup menus (and the popup lists of combo boxes, which the style draws as
// menus): Inter 13 (the type scale's body) on Surface, edged by a 1-px
// ControlEdge line, 4 px of room inside the edge. An entry is 8 px of padding,
// a check column when the menu has checkable entries, the text (Ink; Muted
// when disabled), its shortcut (Muted) and, for a submenu, a "chevron.right";
// the entry under the pointer or the keyboard is a rounded ButtonPrimaryFill
// fill with its text and marks in ButtonPrimaryLabel. A checked entry shows
// the symbol "checkmark" in the check column; an unchecked one shows nothing
// (never a box). A separator is a Border hairline. "&&" shows as "&".
//
// Scroll bars: no arrow buttons and no painted groove (the surface behind
// shows through, so the bar follows a rounded container); the thumb is a
// capsule in ControlEdge, Muted under the pointer or while dragged, kept 2 px
// off both ends. A bar with nothing to scroll draws no thumb. The corner
// between two bars is left unpainted.
#include <QProxyStyle>

namespace Vemra {

class ApplicationStyle final : public QProxyStyle {
    Q_OBJECT
public:
    // The side of the square the check mark is drawn in.
    static constexpr int checkSide = 12;
    // The thickness of a scroll bar, and of its thumb across it.
    static constexpr int scrollBarExtent = 12;
    static constexpr int thumbThickness = 6;

    ApplicationStyle();

    void polish(QWidget *widget) override;
    using QProxyStyle::polish;

    void drawPrimitive(PrimitiveElement element, const QStyleOption *option, QPainter *painter,
                       const QWidget *widget = nullptr) const override;
    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex *option, QPainter *painter,
                            const QWidget *widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex *option, SubControl subControl,
                         const QWidget *widget = nullptr) const override;
    int pixelMetric(PixelMetric metric, const QStyleOption *option = nullptr,
                    const QWidget *widget = nullptr) const override;
    QSize sizeFromContents(ContentsType type, const QStyleOption *option, const QSize &size,
                           const QWidget *widget = nullptr) const override;
};

// Makes ApplicationStyle the application's style. The first call does it,
// every later call returns at once.
void installApplicationStyle();

} // namespace Vemra
