/*
 * Returns text Qt would show as plain unchanged; text it would guess as rich is HTML-escaped
 * inside a pre-wrap wrapper.
 */
#include "Vemra/Views/Look/PlainText.h"

#include <QTextDocument>

namespace Vemra::PlainText {

QString toolTip(const QString &text) {
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<qt style=\"white-space:pre-wrap\">") + text.toHtmlEscaped() + QStringLiteral("</qt>");
}

} // namespace Vemra::PlainText
