#include "Vemra/Shell/AppIcon.h"

#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"

#include <QPainter>
#include <QPainterPath>

namespace Vemra {

namespace {

const QString symbol = QStringLiteral("chart.line.uptrend.xyaxis");
constexpr int sizes[] = {16, 22, 24, 32, 48, 64, 128, 256};

} // namespace

QIcon applicationIcon() {
    QIcon icon;
    for (const int side : sizes) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath square;
        const qreal radius = side * 0.22;
        square.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
        painter.fillPath(square, Palette::color(PaletteRole::ButtonPrimaryFill));
        const qreal inset = side * 0.2;
        Symbols::paint(painter, QRectF(inset, inset, side - 2 * inset, side - 2 * inset), symbol,
                       Palette::color(PaletteRole::ButtonPrimaryLabel),
                       side <= 24 ? SymbolWeight::bold : SymbolWeight::semibold);
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon trayIcon() {
    QIcon icon;
    for (const int side : sizes) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF box(1, 1, side - 2, side - 2);
        // The halo: the symbol drawn heavy in Base, a pixel around in every direction.
        const QColor halo = withOpacity(Palette::color(PaletteRole::Base), 0.85);
        for (const QPointF offset : {QPointF(-1, 0), QPointF(1, 0), QPointF(0, -1), QPointF(0, 1)})
            Symbols::paint(painter, box.translated(offset), symbol, halo, SymbolWeight::bold);
        Symbols::paint(painter, box, symbol, Palette::color(PaletteRole::Ink), SymbolWeight::semibold);
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace Vemra
