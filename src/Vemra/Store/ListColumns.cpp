/*
 * Encodes list-valued record fields as compact JSON array text and decodes them back. Decoding
 * skips elements of the wrong JSON type, and text that does not parse as an array decodes to an
 * empty list.
 */
#include "Vemra/Store/ListColumns.h"

#include <QJsonArray>
#include <QJsonDocument>

namespace Vemra::ListColumns {

namespace {

QString write(const QJsonArray &array) {
    return QString::fromUtf8(QJsonDocument(array).toJson(QJsonDocument::Compact));
}

QJsonArray read(const QString &json) {
    const QJsonDocument document = QJsonDocument::fromJson(json.toUtf8());
    // A parse error and a top-level object both fall through to the empty array.
    return document.isArray() ? document.array() : QJsonArray();
}

} // namespace

QString fromStrings(const QStringList &values) { return write(QJsonArray::fromStringList(values)); }

QStringList toStrings(const QString &json) {
    QStringList values;
    for (const QJsonValue &value : read(json))
        if (value.isString())
            values.append(value.toString());
    return values;
}

QString fromIntegers(const QList<qint64> &values) {
    QJsonArray array;
    for (const qint64 value : values)
        array.append(QJsonValue(value));
    return write(array);
}

QList<qint64> toIntegers(const QString &json) {
    QList<qint64> values;
    for (const QJsonValue &value : read(json))
        if (value.isDouble())
            values.append(value.toInteger());
    return values;
}

QString fromURLs(const QList<QUrl> &values) {
    QJsonArray array;
    for (const QUrl &url : values)
        array.append(url.toString(QUrl::FullyEncoded));
    return write(array);
}

QList<QUrl> toURLs(const QString &json) {
    QList<QUrl> values;
    for (const QJsonValue &value : read(json))
        if (value.isString())
            values.append(QUrl(value.toString()));
    return values;
}

QString fromEntries(const std::vector<TopAppEntry> &entries) {
    QJsonArray array;
    for (const TopAppEntry &entry : entries)
        array.append(entry.toJson());
    return write(array);
}

std::vector<TopAppEntry> toEntries(const QString &json) {
    std::vector<TopAppEntry> entries;
    for (const QJsonValue &value : read(json))
        if (auto entry = TopAppEntry::fromJson(value.toObject()))
            entries.push_back(std::move(*entry));
    return entries;
}

std::optional<QString> urlText(const std::optional<QUrl> &url) {
    // An absent URL stays absent rather than becoming empty text.
    if (!url)
        return std::nullopt;
    return url->toString(QUrl::FullyEncoded);
}

std::optional<QUrl> urlFromText(const std::optional<QString> &text) {
    if (!text)
        return std::nullopt;
    return QUrl(*text);
}

} // namespace Vemra::ListColumns
