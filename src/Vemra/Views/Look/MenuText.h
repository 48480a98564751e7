#pragma once
// Text for the places where Qt reads "&" as a keyboard-shortcut marker: menu
// titles, actions, tool buttons, push buttons and check boxes. A name the
// user stored ("Tom & Jerry") or a fixed text with "&" ("Competitors &
// category…") goes through escaped() on its way in, so that it shows every
// "&" as itself and grabs no Alt shortcut. Combo box items and labels without
// a buddy take text as it is and need nothing.
//
// Buttons that draw their own label draw shown() of their text.
#include <QString>

namespace Vemra::MenuText {

// Every "&" doubled: "Tom & Jerry" becomes "Tom && Jerry".
QString escaped(const QString &text);
// What Qt shows of a text with markers: "&&" is one "&", a single "&" (the
// marker) is dropped.
QString shown(const QString &text);

} // namespace Vemra::MenuText
