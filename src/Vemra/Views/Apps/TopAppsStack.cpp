/*
 * Lays a list of app icons out as overlapping AppIconView children, each shifted right by the icon
 * size minus the overlap. The widget's fixed size comes from extent(). paint() draws the same
 * arrangement straight onto a painter for delegates. setApps() rebuilds every view, but only when
 * the list actually changes.
 */
#include "Vemra/Views/Apps/TopAppsStack.h"

#include "Vemra/Views/Apps/AppIconView.h"
#include "Vemra/Views/Look/PlainText.h"

#include <QStringList>

#include <cmath>

namespace Vemra {

namespace {

PaletteRole outline(const TopAppIcon &app) { return app.isOwnApp ? PaletteRole::Brass : PaletteRole::Base; }

} // namespace

TopAppsStack::TopAppsStack(QList<TopAppIcon> apps, qreal size, QWidget *parent)
    : QWidget(parent), m_apps(std::move(apps)), m_size(size) {
    rebuild();
}

void TopAppsStack::setApps(QList<TopAppIcon> apps) {
    // Equal lists keep the existing views, so their icons are not loaded again.
    if (apps == m_apps)
        return;
    m_apps = std::move(apps);
    rebuild();
}

void TopAppsStack::rebuild() {
    qDeleteAll(m_views);
    m_views.clear();
    for (qsizetype i = 0; i < m_apps.size(); ++i) {
        const TopAppIcon &app = m_apps[i];
        auto *view = new AppIconView(app.iconURL, m_size, app.adamID, this);
        view->setBorder(outline(app));
        // Example: an icon size of 24 places the icons at x 0, 18 and 36.
        view->move(int(std::lround(i * (m_size - overlap))), 0);
        // Raising each new view puts it above the views before it.
        view->raise();
        // Children created after their parent is shown stay hidden until shown explicitly.
        if (isVisible())
            view->show();
        m_views.append(view);
    }
    const QString text = label(m_apps);
    setToolTip(PlainText::toolTip(text));
    setAccessibleName(text);
    setFixedSize(sizeHint());
    updateGeometry();
}

QString TopAppsStack::label(const QList<TopAppIcon> &apps) {
    QStringList names;
    names.reserve(apps.size());
    for (const TopAppIcon &app : apps)
        names.append(app.name);
    return names.join(QStringLiteral(", "));
}

QSizeF TopAppsStack::extent(qsizetype count, qreal size) {
    if (count <= 0)
        return {0, 0};
    // Example: three icons of 24 take 3 × 24 − 2 × 6 = 60, exactly where the last icon, at x 36,
    // ends.
    return {count * size - (count - 1) * overlap, size};
}

void TopAppsStack::paint(QPainter &painter, const QRectF &rect, const QList<TopAppIcon> &apps, qreal size) {
    const qreal top = rect.top() + (rect.height() - size) / 2;
    for (qsizetype i = 0; i < apps.size(); ++i) {
        const TopAppIcon &app = apps[i];
        // Unlike rebuild(), the positions here are not rounded to whole pixels.
        AppIconView::paintIcon(painter, QRectF(rect.left() + i * (size - overlap), top, size, size), app.iconURL,
                               app.adamID, outline(app));
    }
}

QSize TopAppsStack::sizeHint() const {
    const QSizeF room = extent(m_apps.size(), m_size);
    // Rounded up so a fractional width never clips the last icon.
    return {int(std::ceil(room.width())), int(std::ceil(room.height()))};
}

} // namespace Vemra
