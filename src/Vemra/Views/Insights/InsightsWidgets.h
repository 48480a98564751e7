#pragma once
// Small layout helpers of the insights cards.
class QWidget;

namespace Vemra {

class TextLabel;

namespace InsightsWidgets {

// The label wraps its text over the width it is given.
TextLabel *wrapping(TextLabel *label);
// `widget` centred in a box exactly `width` wide.
QWidget *fixedWidth(QWidget *widget, int width);

} // namespace InsightsWidgets

} // namespace Vemra
