/*
 * Builds the layout helpers the insights cards share: a label that wraps to the width it gets, and
 * a fixed-width box around one widget.
 */
#include "Vemra/Views/Insights/InsightsWidgets.h"

#include "Vemra/Views/Look/TextLabel.h"

#include <QHBoxLayout>
#include <QWidget>

namespace Vemra {

namespace InsightsWidgets {

TextLabel *wrapping(TextLabel *label) {
    label->setWordWrap(true);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // Height-for-width lets the layout size the wrapped label's height from the width it hands
    // out.
    policy.setHeightForWidth(true);
    label->setSizePolicy(policy);
    label->setMinimumWidth(40);
    return label;
}

QWidget *fixedWidth(QWidget *widget, int width) {
    auto *box = new QWidget;
    box->setFixedWidth(width);
    auto *layout = new QHBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(widget, 0, Qt::AlignHCenter | Qt::AlignTop);
    return box;
}

} // namespace InsightsWidgets

} // namespace Vemra
