/*
 * Card puts one content widget in a vertical layout whose margins equal the padding and paints its
 * own rounded Surface with a Border outline. setContent swaps the widget, deleting the old one
 * later, and the card repaints when the scheme changes.
 */
#include "Vemra/Views/Components/Card.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QPainter>
#include <QVBoxLayout>

namespace Vemra {

Card::Card(QWidget *content, qreal padding, QWidget *parent) : QFrame(parent), m_padding(padding) {
    auto *layout = new QVBoxLayout(this);
    // The padding is rounded to whole pixels for the layout, so 12.5 becomes 13, while padding()
    // still returns 12.5.
    const int margin = qRound(padding);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(0);
    if (content)
        setContent(content);
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, qOverload<>(&QWidget::update));
}

void Card::setContent(QWidget *content) {
    // The old content is taken out of the layout and deleted later; passing nullptr just empties
    // the card.
    if (m_content) {
        layout()->removeWidget(m_content);
        m_content->deleteLater();
    }
    m_content = content;
    if (content)
        layout()->addWidget(content);
}

void Card::paintEvent(QPaintEvent *) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF shape = QRectF(rect());
    painter.setPen(Qt::NoPen);
    painter.setBrush(Palette::color(PaletteRole::Surface));
    painter.drawRoundedRect(shape, 12, 12);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Palette::color(PaletteRole::Border), 1));
    // The half-pixel inset and the 11.5 radius keep the 1-px outline inside the filled shape.
    painter.drawRoundedRect(shape.adjusted(0.5, 0.5, -0.5, -0.5), 11.5, 11.5);
}

} // namespace Vemra
