/*
 * Implements a wrapping layout. arrange walks the items once, placing each at the current position
 * and breaking to a new line when the item would pass the right edge. setGeometry runs it to place
 * the items, and heightForWidth runs it without placing anything to measure the height. chipRow
 * puts chips in a widget whose policy asks for height-for-width.
 */
#include "Vemra/Views/Components/FlowLayout.h"

#include <QWidget>

#include <algorithm>

namespace Vemra {

FlowLayout::FlowLayout(QWidget *parent, int spacing) : QLayout(parent), m_spacing(spacing) {
    setContentsMargins(0, 0, 0, 0);
}

FlowLayout::~FlowLayout() {
    // The layout owns its items, so each taken item is deleted.
    while (QLayoutItem *item = takeAt(0))
        delete item;
}

void FlowLayout::addItem(QLayoutItem *item) { m_items.append(item); }

QLayoutItem *FlowLayout::takeAt(int index) {
    if (index < 0 || index >= m_items.size())
        return nullptr;
    return m_items.takeAt(index);
}

QSize FlowLayout::sizeHint() const {
    // One line of everything.
    int width = 0;
    int height = 0;
    for (const QLayoutItem *item : m_items) {
        const QSize hint = item->sizeHint();
        width += hint.width() + (width > 0 ? m_spacing : 0);
        height = std::max(height, hint.height());
    }
    return QSize(width, height);
}

QSize FlowLayout::minimumSize() const {
    // The result is the widest and tallest single minimum, since any one item may stand alone on
    // its line.
    QSize size;
    for (const QLayoutItem *item : m_items)
        size = size.expandedTo(item->minimumSize());
    return size;
}

void FlowLayout::setGeometry(const QRect &rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

int FlowLayout::arrange(const QRect &rect, bool apply) const {
    int x = rect.x();
    int y = rect.y();
    int lineHeight = 0;
    for (QLayoutItem *item : m_items) {
        QSize hint = item->sizeHint();
        // An item wider than the line takes the line, or its minimum when that is wider.
        hint.setWidth(std::min(hint.width(), std::max(rect.width(), item->minimumSize().width())));
        // The first item of a line never breaks, so an overlong item still gets a line of its own;
        // rect.right() + 1 is the first pixel past the line.
        if (x > rect.x() && x + hint.width() > rect.right() + 1) {
            x = rect.x();
            y += lineHeight + m_spacing;
            lineHeight = 0;
        }
        if (apply)
            item->setGeometry(QRect(QPoint(x, y), hint));
        x += hint.width() + m_spacing;
        lineHeight = std::max(lineHeight, hint.height());
    }
    return y + lineHeight - rect.y();
}

QWidget *chipRow(const QList<QWidget *> &chips, int spacing) {
    auto *row = new QWidget;
    auto *layout = new FlowLayout(row, spacing);
    for (QWidget *chip : chips)
        layout->addWidget(chip);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    row->setSizePolicy(policy);
    return row;
}

} // namespace Vemra
