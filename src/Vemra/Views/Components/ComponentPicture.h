#pragma once
// Draws a component widget (a badge, a metric bar, a storefront label) inside
// a table cell without a widget per row: the widget is built once per look
// and cache key, grabbed to a picture and the picture reused for every cell
// that shows the same value.
#include <QPainter>
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>

namespace Vemra::ComponentPicture {

// Draws the picture of `key` (built by `make` only when not cached yet for the
// current colour scheme) in `rect`, aligned horizontally by `alignment` and
// centred vertically.
void paint(QPainter &painter, const QString &key, const QRect &rect, Qt::Alignment alignment,
           const std::function<std::unique_ptr<QWidget>()> &make);

} // namespace Vemra::ComponentPicture
