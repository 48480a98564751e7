/*
 * Converts between plain text and Qt's mnemonic text, where "&&" stands for "&" and a lone "&"
 * marks a shortcut.
 */
#include "Vemra/Views/Look/MenuText.h"

namespace Vemra::MenuText {

QString escaped(const QString &text) {
    QString result = text;
    result.replace(QLatin1Char('&'), QLatin1String("&&"));
    return result;
}

QString shown(const QString &text) {
    QString result;
    result.reserve(text.size());
    // For example, "A && &B" becomes "A & B". A trailing lone "&" is dropped.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != QLatin1Char('&')) {
            result.append(text[i]);
        } else if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&')) {
            result.append(QLatin1Char('&'));
            ++i;
        }
    }
    return result;
}

} // namespace Vemra::MenuText
