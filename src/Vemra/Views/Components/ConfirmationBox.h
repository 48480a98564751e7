#pragma once
// What every confirmation (a QMessageBox: "Remove this app?", "Delete all
// data?", …) gets once its texts are set, before it opens:
// - its texts as plain text: a name or term in them shows as written, even
//   when it looks like HTML;
// - a readable width: left to itself the box takes the narrowest width its
//   words allow and stacks a sentence in five short lines; the text column
//   is kept about 360 wide (a box of about 420 to 460), and wraps in it.
class QMessageBox;

namespace Vemra::ConfirmationBox {

inline constexpr int textWidth = 360;

void makeReadable(QMessageBox *box);

} // namespace Vemra::ConfirmationBox
