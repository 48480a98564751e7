#pragma once
// The symbol table: every system symbol name the windows use ("sparkles",
// "star.slash", "chevron.down", ...) mapped to an SVG of the shipped icon set
// (lucide, ISC licence, in ":/vemra/Icons/"). Icons are drawn tinted with a
// palette colour at draw time; ".fill" symbols are drawn filled, their inner
// marks cut out. A name missing from the table logs a warning (category
// "icons") and draws "questionmark.circle"; the symbol test keeps every name
// the views use in the table.
#include "Vemra/Views/Look/Palette.h"

#include <QIcon>
#include <QPixmap>
#include <QString>

#include <optional>
#include <vector>

class QPainter;

namespace Vemra {

// The stroke weight of a symbol (the weight of the font it stands in).
enum class SymbolWeight { light, regular, medium, semibold, bold };

struct SymbolEntry {
    QString name;        // system symbol name
    QString file;        // SVG file name in ":/vemra/Icons/"
    bool filled = false; // draw the outer shape filled, the marks inside it cut out
    int rotation = 0;    // degrees clockwise
};

namespace Symbols {

// The whole table, sorted by name.
const std::vector<SymbolEntry> &table();
std::optional<SymbolEntry> entry(const QString &name);
bool contains(const QString &name);
// ":/vemra/Icons/<file>", or empty for an unknown name.
QString resourcePath(const QString &name);

// The side of the square a symbol takes next to text of `pointSize`.
int pixelSize(qreal pointSize);

// Draws a symbol into `rect` in `color`.
void paint(QPainter &painter, const QRectF &rect, const QString &name, const QColor &color,
           SymbolWeight weight = SymbolWeight::regular);
// A pixmap of `side` × `side` device-independent pixels (cached).
QPixmap pixmap(const QString &name, int side, const QColor &color, SymbolWeight weight = SymbolWeight::regular,
               qreal devicePixelRatio = 1.0);
// An icon for buttons, actions and tabs, tinted with `tint` in the scheme in
// force whenever it is drawn (disabled: at half opacity).
QIcon icon(const QString &name, PaletteRole tint = PaletteRole::Ink, SymbolWeight weight = SymbolWeight::regular);

} // namespace Symbols
} // namespace Vemra
