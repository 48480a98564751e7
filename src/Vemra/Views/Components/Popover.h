#pragma once
// The frame of the application's popovers (the explanations that open from a
// header's menu): a frameless Qt::Popup window showing a card with rounded
// corners (radius 10) filled with a palette role and edged by a Border
// hairline, over a soft shadow that sets it apart from the window below. The
// content sits inside the card and draws no background of its own.
//
//   auto *popover = new Popover(new MetricExplanations, PaletteRole::Base, this);
//   popover->popUp(moreButton);   // the card's corner under the button's
#include "Vemra/Views/Look/Palette.h"

#include <QWidget>

namespace Vemra {

class Popover : public QWidget {
    Q_OBJECT
public:
    // Room around the card for its shadow.
    static constexpr int shadowMargin = 12;
    static constexpr int cornerRadius = 10;

    // Takes `content`.
    Popover(QWidget *content, PaletteRole fill, QWidget *parent);

    QWidget *content() const { return m_content; }
    // The card inside the window.
    QRect cardRect() const;
    // Opens with the card's top-left corner `gap` below `anchor`'s bottom-left
    // corner, moved as far as needed to stay on the anchor's screen.
    void popUp(QWidget *anchor, int gap = 4);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *m_content;
    PaletteRole m_fill;
};

} // namespace Vemra
