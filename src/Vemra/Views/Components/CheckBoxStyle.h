#pragma once
// The application's check boxes: the box is a rounded square on Surface
// outlined in ControlEdge, and when checked a ButtonPrimaryFill square with a
// ButtonPrimaryLabel tick (a dash when partly checked), at half opacity when
// disabled; keyboard focus thickens the outline and draws it in Muted. Both states and the box's
// edge stand out in both schemes, whatever the desktop's style derives from
// the window colour. The label, its layout and its focus frame stay the style's.
class QCheckBox;

namespace Vemra {

// Gives `box` the application's check-box look.
void applyCheckBoxLook(QCheckBox *box);

} // namespace Vemra
