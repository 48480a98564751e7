/*
 * Draws a TextLabel's text on one line, cut with an ellipsis to the label's contents width. While
 * the drawn text is cut, it keeps a tooltip holding the whole text. Its minimum width is zero, so
 * layouts may squeeze it to nothing.
 */
#include "Vemra/Views/Components/ElidedLabel.h"

#include "Vemra/Views/Look/PlainText.h"

#include <QPainter>
#include <QStyle>

namespace Vemra {

ElidedLabel::ElidedLabel(const QString &text, const QFont &font, PaletteRole color, QWidget *parent)
    : TextLabel(text, font, color, parent) {
    // Its whole text when there is room, down to nothing when there is not.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    setWordWrap(false);
}

QString ElidedLabel::shownText() const {
    // Clamped at zero so that a collapsed contents rect elides to nothing rather than passing a
    // negative width.
    return fontMetrics().elidedText(text(), Qt::ElideRight, std::max(0, contentsRect().width()));
}

QSize ElidedLabel::minimumSizeHint() const { return {0, TextLabel::minimumSizeHint().height()}; }

void ElidedLabel::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(contentsRect(), int(alignment()) | Qt::TextSingleLine, shownText());
}

void ElidedLabel::resizeEvent(QResizeEvent *event) {
    TextLabel::resizeEvent(event);
    updateToolTip();
}

void ElidedLabel::updateToolTip() { setToolTip(isElided() ? PlainText::toolTip(text()) : QString()); }

} // namespace Vemra
