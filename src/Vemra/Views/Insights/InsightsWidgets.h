#pragma once
// Small layout helpers of the insights cards.
#include <QLayout>
#include <QList>

#include "Vemra/Views/Components/SelectableText.h"

class QWidget;

namespace Vemra {

class TextLabel;

namespace InsightsWidgets {

// The label wraps its text over the width it is given.
TextLabel *wrapping(TextLabel *label);
// `widget` centred in a box exactly `width` wide.
QWidget *fixedWidth(QWidget *widget, int width);
// A row of chips that flows onto further lines when it runs out of width.
QWidget *chipRow(const QList<QWidget *> &chips, int spacing = 4);

} // namespace InsightsWidgets

// Lays its items out left to right and starts a new line where the next one
// would not fit; the height follows the width.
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

} // namespace Vemra
