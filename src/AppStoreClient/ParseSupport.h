#pragma once
// Small readers shared by the answer parsers and the link reader.
#include <QDateTime>
#include <QJsonValue>
#include <QString>
#include <QStringView>
#include <QUrl>

#include <optional>

namespace AppStoreClient::detail {

// A whole text read as a decimal integer: an optional leading "+" or "-", then
// one or more of the digits 0 to 9, fitting in 64 bits. No blanks anywhere.
std::optional<qint64> readDecimalInteger(QStringView text);

// A JSON number that is a whole number representable in 64 bits.
std::optional<qint64> jsonInteger(const QJsonValue &value);

// A URL made from a text; nothing for an empty text or one that is not a valid URL.
std::optional<QUrl> urlFromText(const QString &text);

// "2021-06-30" → midnight UTC of that day.
std::optional<QDateTime> calendarDate(const QString &text);

// "2019-03-22T07:00:00Z" (or a "+hhmm"/"-hhmm" designator) → that instant in UTC.
std::optional<QDateTime> isoDateTime(const QString &text);

} // namespace AppStoreClient::detail
