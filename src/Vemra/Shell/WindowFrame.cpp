/*
 * Reads the usable area of each screen from Qt and moves a window frame onto one of them,
 * shrinking it to that screen's size where it is larger, so a remembered or default frame always
 * opens somewhere visible.
 */
#include "Vemra/Shell/WindowFrame.h"

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace Vemra::WindowFrame {

QList<QRect> screens() {
    QList<QRect> result;
    for (const QScreen *screen : QGuiApplication::screens())
        result << screen->availableGeometry();
    return result;
}

QRect primaryScreen() {
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

QSize fittedSize(QSize size, const QRect &screen) {
    return screen.isEmpty() ? size : size.boundedTo(screen.size());
}

QRect fitted(const QRect &frame, const QList<QRect> &screens) {
    const QRect *best = nullptr;
    qint64 bestOverlap = 0;
    for (const QRect &screen : screens) {
        if (screen.isEmpty())
            continue;
        // A frame wholly inside any non-empty screen is kept as it is, even if an earlier screen
        // overlapped it partly.
        if (screen.contains(frame))
            return frame;
        const QRect overlap = screen.intersected(frame);
        // The area is computed in 64 bits, so large screens cannot overflow the product.
        const qint64 area = overlap.isEmpty() ? 0 : qint64(overlap.width()) * overlap.height();
        if (area > bestOverlap) {
            bestOverlap = area;
            best = &screen;
        }
    }
    // The frame touches no screen, so the screen whose centre is nearest wins, by squared
    // distance, which needs no square root.
    if (!best) {
        qint64 bestDistance = std::numeric_limits<qint64>::max();
        for (const QRect &screen : screens) {
            if (screen.isEmpty())
                continue;
            const QPoint d = screen.center() - frame.center();
            const qint64 distance = qint64(d.x()) * d.x() + qint64(d.y()) * d.y();
            if (distance < bestDistance) {
                bestDistance = distance;
                best = &screen;
            }
        }
    }
    // This is reached only when the list holds no screen with an area.
    if (!best)
        return frame;
    QRect result(frame.topLeft(), fittedSize(frame.size(), *best));
    // QRect::right() is left + width − 1, hence the +1. For example, a 400-wide frame at x = 1800
    // on a screen spanning 0–1919 moves to 1520. The size was bounded to the screen first, so the
    // upper bound never falls below the lower one.
    result.moveLeft(std::clamp(result.left(), best->left(), best->right() - result.width() + 1));
    result.moveTop(std::clamp(result.top(), best->top(), best->bottom() - result.height() + 1));
    return result;
}

} // namespace Vemra::WindowFrame
