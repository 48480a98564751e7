/*
 * Strict readers that give an empty optional instead of failing: signed decimal integers, whole
 * JSON numbers, URLs, and dates in two fixed ISO-like shapes turned into UTC instants. The
 * functions stand alone and share no state beyond the two compiled patterns, which are built once
 * on first use and then reused.
 */
#include "AppStoreClient/ParseSupport.h"

#include <QRegularExpression>

#include <limits>

namespace AppStoreClient::detail {

std::optional<qint64> readDecimalInteger(QStringView text) {
    qsizetype i = 0;
    bool negative = false;
    // At most one sign is taken. Empty text, or a lone "+" or "-", reaches the end check below and
    // gives nothing.
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) {
        negative = text[i] == u'-';
        ++i;
    }
    if (i == text.size())
        return std::nullopt;
    // Accumulate as a negative number so that the minimum of qint64 fits.
    qint64 value = 0;
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // The value is never positive and C++ division truncates toward zero, so this is the
        // smallest value that can take one more digit without going below the minimum. For
        // example, "-9223372036854775808" is accepted.
        if (value < (minimum + digit) / 10)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (!negative) {
        // A positive text of magnitude 2^63, such as "9223372036854775808", reaches the minimum
        // exactly and cannot be negated.
        if (value == minimum)
            return std::nullopt;
        value = -value;
    }
    return value;
}

std::optional<qint64> jsonInteger(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    // toInteger falls back to its argument for fractions and out-of-range numbers.
    const qint64 a = value.toInteger(0);
    // For 2.5 the two calls give 0 and 1 and the value is refused. For 7 both give 7.
    const qint64 b = value.toInteger(1);
    if (a != b)
        return std::nullopt;
    return a;
}

std::optional<QUrl> urlFromText(const QString &text) {
    if (text.isEmpty())
        return std::nullopt;
    QUrl url(text, QUrl::StrictMode);
    // Strict mode alone can accept text that parses to an empty URL, so emptiness is refused
    // separately.
    if (!url.isValid() || url.isEmpty())
        return std::nullopt;
    return url;
}

std::optional<QDateTime> calendarDate(const QString &text) {
    // Anchored at the very end: "$" would also match before a final line feed.
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("(\\d{4})-(\\d{2})-(\\d{2})")));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    // The pattern only checks the digit counts, so "2021-02-30" is refused here.
    if (!date.isValid())
        return std::nullopt;
    return QDateTime(date, QTime(0, 0), Qt::UTC);
}

std::optional<QDateTime> isoDateTime(const QString &text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "(\\d{4})-(\\d{2})-(\\d{2})T(\\d{2}):(\\d{2}):(\\d{2})(?:(Z)|([+-])(\\d{2})(\\d{2}))")));
    const QRegularExpressionMatch m = pattern.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    const QDate date(m.capturedView(1).toInt(), m.capturedView(2).toInt(), m.capturedView(3).toInt());
    const QTime time(m.capturedView(4).toInt(), m.capturedView(5).toInt(), m.capturedView(6).toInt());
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    QDateTime instant(date, time, Qt::UTC);
    // An empty "Z" group means a numeric offset matched. For "09:00:00+0200" the offset is 7200
    // seconds, and subtracting it gives 07:00 UTC.
    if (m.capturedView(7).isEmpty()) {
        const int hours = m.capturedView(9).toInt();
        const int minutes = m.capturedView(10).toInt();
        // The pattern allows any two digits, so offsets such as "+2500" or "+0160" are refused
        // here.
        if (hours > 23 || minutes > 59)
            return std::nullopt;
        const int offset = (hours * 3600 + minutes * 60) * (m.capturedView(8) == u"-" ? -1 : 1);
        instant = instant.addSecs(-offset);
    }
    return instant;
}

} // namespace AppStoreClient::detail
