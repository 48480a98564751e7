#pragma once
// The column titles of the application's tables: captions in Muted on Base
// over a Border hairline; the sorted column's title in Ink, followed by a
// chevron that points down for a descending and up for an ascending order.
//
// A title is placed as its cells are: a section whose model gives a leading
// text alignment (Qt::TextAlignmentRole, else the header's default
// alignment) starts 8 px in, like the text of its cells; any other title is
// centred over its column. Titles too long for their column are elided.
#include <QHeaderView>

namespace Vemra {

class TableHeader : public QHeaderView {
    Q_OBJECT
public:
    explicit TableHeader(QWidget *parent = nullptr);

    // The left edge of a section's title within `rect` (the title and chevron
    // together `width` wide).
    int titleLeft(int section, const QRect &rect, int width) const;

protected:
    void paintSection(QPainter *painter, const QRect &rect, int section) const override;
};

} // namespace Vemra
