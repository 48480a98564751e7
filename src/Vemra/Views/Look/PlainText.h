#pragma once
// Text from data (app and developer names, search terms, listing texts, what
// the user typed) in the Qt widgets that guess a text's format. A QLabel, a
// QMessageBox and a tooltip take a text that looks like HTML ("<b>Bold</b>",
// "&lt;3") as rich text: a name would show bold, lose characters or load an
// image. Labels are set to Qt::PlainText (TextLabel is, and so the texts of a
// ConfirmationBox); tooltips go through toolTip().
#include <QString>

namespace Vemra::PlainText {

// The text as a tooltip that shows it as written: unchanged when Qt takes it
// as plain text anyway, else escaped as rich text that shows every character,
// blank and line break of it.
QString toolTip(const QString &text);

} // namespace Vemra::PlainText
