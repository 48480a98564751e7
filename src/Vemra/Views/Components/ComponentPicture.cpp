/*
 * Paints a snapshot of a widget into a rectangle. The widget is built, polished, sized to its hint
 * and grabbed only when the cache has no picture for the key and the current scheme. The picture
 * is then placed by its logical size.
 */
#include "Vemra/Views/Components/ComponentPicture.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QPixmap>
#include <QPixmapCache>

namespace Vemra::ComponentPicture {

void paint(QPainter &painter, const QString &key, const QRect &rect, Qt::Alignment alignment,
           const std::function<std::unique_ptr<QWidget>()> &make) {
    // The scheme letter keeps dark and light pictures apart, so a change of scheme misses the
    // cache and builds afresh.
    const QString cacheKey =
        QStringLiteral("vemra.component.%1.%2")
            .arg(QChar(Appearance::shared().scheme() == ColorScheme::dark ? 'd' : 'l'))
            .arg(key);
    QPixmap picture;
    if (!QPixmapCache::find(cacheKey, &picture)) {
        std::unique_ptr<QWidget> widget = make();
        widget->setAttribute(Qt::WA_TranslucentBackground);
        widget->ensurePolished();
        widget->resize(widget->sizeHint());
        picture = widget->grab();
        QPixmapCache::insert(cacheKey, picture);
    }
    // grab() yields a pixmap at the screen's pixel ratio; dividing by it gives the logical size,
    // e.g. 200 × 40 at ratio 2 gives 100 × 20.
    const QSize size = (QSizeF(picture.size()) / picture.devicePixelRatio()).toSize();
    QRect target(QPoint(), size);
    // AlignHCenter wins over AlignRight; with neither set, the picture goes to the left edge.
    if (alignment & Qt::AlignHCenter)
        target.moveLeft(rect.left() + (rect.width() - size.width()) / 2);
    else if (alignment & Qt::AlignRight)
        target.moveRight(rect.right());
    else
        target.moveLeft(rect.left());
    // The picture is always centred vertically, whatever `alignment` says, with integer division.
    target.moveTop(rect.top() + (rect.height() - size.height()) / 2);
    painter.drawPixmap(target, picture);
}

} // namespace Vemra::ComponentPicture
