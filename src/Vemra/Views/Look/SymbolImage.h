#pragma once
// A symbol of the symbol table drawn as a widget: the glyph that stands next to
// text of `pointSize`, in a palette colour, optionally turned about its centre.
#include "Vemra/Views/Look/Symbols.h"

#include <QWidget>

namespace Vemra {

class SymbolImage : public QWidget {
    Q_OBJECT
public:
    SymbolImage(const QString &name, qreal pointSize, SymbolWeight weight, PaletteRole tint, QWidget *parent = nullptr);

    QString name() const { return m_name; }
    void setName(const QString &name);
    PaletteRole tint() const { return m_tint; }
    // Degrees clockwise about the centre (the disclosure chevron turns by 90).
    qreal rotation() const { return m_rotation; }
    void setRotation(qreal degrees);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_name;
    qreal m_pointSize;
    SymbolWeight m_weight;
    PaletteRole m_tint;
    qreal m_rotation = 0;
};

} // namespace Vemra
