#include "Vemra/Shell/AppIcon.h"

#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"

#include <QPainter>
#include <QPainterPath>

#include <functional>

namespace Vemra {

namespace {

const QString symbol = QStringLiteral("chart.line.uptrend.xyaxis");

// An icon with one pixmap per size in `sides`, each drawn by `draw`.
QIcon drawnIcon(std::initializer_list<int> sides, const std::function<void(QPainter &, int side)> &draw) {
    QIcon icon;
    for (const int side : sides) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        draw(painter, side);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

void drawApplicationIcon(QPainter &painter, int side) {
    QPainterPath square;
    const qreal radius = side * 0.22;
    square.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    painter.fillPath(square, Palette::color(PaletteRole::ButtonPrimaryFill));
    const qreal inset = side * 0.2;
    Symbols::paint(painter, QRectF(inset, inset, side - 2 * inset, side - 2 * inset), symbol,
                   Palette::color(PaletteRole::ButtonPrimaryLabel),
                   side <= 24 ? SymbolWeight::bold : SymbolWeight::semibold);
}

} // namespace

QIcon applicationIcon() {
    // The sizes window managers, task bars and dialogs ask for.
    return drawnIcon({16, 24, 32, 48, 64, 128}, drawApplicationIcon);
}

QPixmap applicationIconPixmap(int side) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    drawApplicationIcon(painter, side);
    painter.end();
    return pixmap;
}

QIcon trayIcon() {
    // The sizes system trays ask for.
    return drawnIcon({16, 22, 24, 32, 48, 64}, [](QPainter &painter, int side) {
        const QRectF box(1, 1, side - 2, side - 2);
        // The halo: the symbol drawn heavy in Base, laid a pixel around in every direction.
        const QPixmap halo = Symbols::pixmap(symbol, side - 2, withOpacity(Palette::color(PaletteRole::Base), 0.85),
                                             SymbolWeight::bold);
        for (const QPoint offset : {QPoint(0, 1), QPoint(2, 1), QPoint(1, 0), QPoint(1, 2)})
            painter.drawPixmap(offset, halo);
        Symbols::paint(painter, box, symbol, Palette::color(PaletteRole::Ink), SymbolWeight::semibold);
    });
}

} // namespace Vemra
