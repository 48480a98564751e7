#pragma once
// A row of overlapping app icons: each icon lies 6 px over the one before it,
// outlined 1 px in Brass for the user's own app and in Base for the others.
// Tooltip and accessible name: the apps' names joined by ", ". An empty list
// draws nothing.
//
// Tables draw the same picture without widgets: TopAppsStack::paint() in a
// delegate (see AppIconView.h for repainting when icons arrive).
#include "Vemra/Views/Apps/TopAppsIndex.h"

#include <QList>
#include <QWidget>

namespace Vemra {

class AppIconView;

class TopAppsStack : public QWidget {
    Q_OBJECT
public:
    static constexpr qreal overlap = 6;

    TopAppsStack(QList<TopAppIcon> apps, qreal size, QWidget *parent = nullptr);

    const QList<TopAppIcon> &apps() const { return m_apps; }
    void setApps(QList<TopAppIcon> apps);
    qreal iconSize() const { return m_size; }
    // The icon views in drawing order (the later lies over the earlier).
    QList<AppIconView *> iconViews() const { return m_views; }

    // The names joined by ", ".
    static QString label(const QList<TopAppIcon> &apps);
    // The room the row takes: count × size − (count − 1) × 6 wide, size high.
    static QSizeF extent(qsizetype count, qreal size);
    // Draws the row at the leading edge of `rect`, vertically centred.
    static void paint(QPainter &painter, const QRectF &rect, const QList<TopAppIcon> &apps, qreal size);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void rebuild();

    QList<TopAppIcon> m_apps;
    qreal m_size;
    QList<AppIconView *> m_views;
};

} // namespace Vemra
