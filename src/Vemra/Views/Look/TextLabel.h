#pragma once
// A label whose font comes from the type scale and whose colour is a palette
// role, recoloured when the colour scheme changes. Views use it for every text
// they draw with a QLabel.
#include "Vemra/Views/Look/Palette.h"

#include <QLabel>

namespace Vemra {

class TextLabel : public QLabel {
    Q_OBJECT
public:
    TextLabel(const QString &text, const QFont &font, PaletteRole color, QWidget *parent = nullptr);

    PaletteRole colorRole() const { return m_role; }
    void setColorRole(PaletteRole role);

private:
    void applyColor();
    PaletteRole m_role;
};

} // namespace Vemra
