#pragma once
#include <QLayout>
#include <QList>

class QWidget;

namespace Vemra {

// Lays its items out left to right and starts a new line where the next one
// would not fit; the height follows the width. An item wider than a line gets
// the line's width, or its minimum width when that is wider (an item that can
// shrink, such as a chip that elides its text, fits; a fixed one keeps its
// size).
class FlowLayout : public QLayout {
public:
    explicit FlowLayout(QWidget *parent = nullptr, int spacing = 4);
    ~FlowLayout() override;

    void addItem(QLayoutItem *item) override;
    int count() const override { return int(m_items.size()); }
    QLayoutItem *itemAt(int index) const override { return m_items.value(index); }
    QLayoutItem *takeAt(int index) override;
    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect &rect) override;

private:
    int arrange(const QRect &rect, bool apply) const;

    QList<QLayoutItem *> m_items;
    int m_spacing;
};

// A row of chips in a FlowLayout with `spacing` between them, whose height
// follows its width.
QWidget *chipRow(const QList<QWidget *> &chips, int spacing = 4);

} // namespace Vemra
