#include "Vemra/Views/Look/TextLabel.h"

#include "Vemra/Views/Look/Appearance.h"

namespace Vemra {

TextLabel::TextLabel(const QString &text, const QFont &font, PaletteRole color, QWidget *parent)
    : QLabel(text, parent), m_role(color) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    // Inside a button a label would take the button's ButtonText role, which
    // applyColor() does not set: the text would keep the desktop's colour.
    setForegroundRole(QPalette::WindowText);
    applyColor();
    connect(&Appearance::shared(), &Appearance::schemeChanged, this, &TextLabel::applyColor);
}

void TextLabel::setColorRole(PaletteRole role) {
    m_role = role;
    applyColor();
}

void TextLabel::applyColor() {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, Palette::color(m_role));
    palette.setColor(QPalette::Text, Palette::color(m_role));
    setPalette(palette);
}

} // namespace Vemra
