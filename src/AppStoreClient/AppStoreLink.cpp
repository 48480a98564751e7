/*
 * Pulls a positive App Store id out of user input, either as the whole input or from an "id"
 * marker in a page address.
 */
#include "AppStoreClient/AppStoreLink.h"

#include "AppStoreClient/ParseSupport.h"

#include <QRegularExpression>

namespace AppStoreClient::AppStoreLink {

std::optional<qint64> appID(const QString &text) {
    const QString trimmed = text.trimmed();
    if (!trimmed.isEmpty()) {
        // The whole-number test runs first, so a bare "42" is accepted even though it has fewer
        // than six digits; zero or a negative number goes on to the pattern search.
        if (const auto number = detail::readDecimalInteger(trimmed); number && *number > 0)
            return number;
    }
    // \d takes every Unicode decimal digit here; digits outside 0–9 then fail to read.
    static const QRegularExpression pattern(QStringLiteral("id(\\d{6,})"),
                                            QRegularExpression::UseUnicodePropertiesOption);
    // The match may sit anywhere in the text. In ".../app/name/id1234567?l=en", 1234567 is
    // captured, while "id12345" has too few digits to match.
    const QRegularExpressionMatch match = pattern.match(trimmed);
    if (!match.hasMatch())
        return std::nullopt;
    // Whatever readDecimalInteger returns is passed on unchanged, including nothing.
    return detail::readDecimalInteger(match.capturedView(1));
}

} // namespace AppStoreClient::AppStoreLink
