/*
 * Encodes and decodes stored values. parse() wraps the bytes in an array so that any top-level
 * value is accepted, and write() strips that array's brackets off again. OrderedObject builds its
 * JSON text by hand from written keys and values, because QJsonObject keeps its keys sorted. The
 * typed readers treat a missing or null member as absent and throw malformed for a wrong type. The
 * required readers throw missing before they delegate. readSort() and writeSort() combine these
 * for a table sort.
 */
#include "Vemra/Views/Components/StoredJson.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace Vemra {

StoredValueError StoredValueError::missing(const QString &key) {
    // std::runtime_error holds a std::string, so the message is stored as UTF-8 and description()
    // decodes it with fromUtf8.
    return StoredValueError(QStringLiteral("The data couldn\u2019t be read because it is missing. (No value for \"%1\".)")
                                .arg(key)
                                .toStdString());
}

StoredValueError StoredValueError::malformed(const QString &what) {
    return StoredValueError(
        QStringLiteral("The data couldn\u2019t be read because it isn\u2019t in the correct format. (%1)").arg(what).toStdString());
}

namespace StoredJson {

QJsonValue parse(const QByteArray &bytes) {
    // QJsonDocument reads arrays and objects only: wrap the value in an array.
    QJsonParseError error{};
    // `"tab"` becomes `["tab"]`. Empty bytes give `[]` and `1,2` gives `[1,2]`; the size check
    // rejects both.
    const QJsonDocument document = QJsonDocument::fromJson("[" + bytes + "]", &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        throw StoredValueError::malformed(QStringLiteral("Not one JSON value."));
    return document.array().first();
}

QByteArray write(const QJsonValue &value) {
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    // Compact `["x"]` loses its first and last byte and leaves `"x"`; `[{"a":1}]` leaves
    // `{"a":1}`.
    return array.mid(1, array.size() - 2);
}

OrderedObject &OrderedObject::add(const QString &key, const QJsonValue &value) {
    m_members.emplace_back(key, value);
    return *this;
}

QByteArray OrderedObject::toJson() const {
    // No members give `{}`.
    QByteArray json = "{";
    for (std::size_t i = 0; i < m_members.size(); ++i) {
        if (i > 0)
            json += ',';
        // The key is written as a JSON string, so it comes out quoted and escaped.
        json += write(m_members[i].first);
        json += ':';
        json += write(m_members[i].second);
    }
    json += '}';
    return json;
}

namespace {

QJsonValue member(const QJsonObject &object, const QString &key) {
    return object.value(key);
}

bool absent(const QJsonValue &value) {
    // A stored null reads the same as a missing key.
    return value.isUndefined() || value.isNull();
}

} // namespace

std::optional<QString> optionalString(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is not a string.").arg(key));
    return value.toString();
}

std::optional<bool> optionalBool(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    if (absent(value))
        return std::nullopt;
    if (!value.isBool())
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is not a Boolean.").arg(key));
    return value.toBool();
}

std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key) {
    const QJsonValue value = member(object, key);
    if (absent(value))
        return std::nullopt;
    const double number = value.toDouble();
    if (!value.isDouble() || !std::isfinite(number) || number != std::trunc(number) || std::fabs(number) > 9.0e15)
        throw StoredValueError::malformed(QStringLiteral("\"%1\" is not an integer.").arg(key));
    return qint64(number);
}

QString requiredString(const QJsonObject &object, const QString &key) {
    // Absence is checked first so a missing key reports missing; after that the optional is never
    // empty.
    if (absent(member(object, key)))
        throw StoredValueError::missing(key);
    return *optionalString(object, key);
}

bool requiredBool(const QJsonObject &object, const QString &key) {
    if (absent(member(object, key)))
        throw StoredValueError::missing(key);
    return *optionalBool(object, key);
}

QJsonObject object(const QByteArray &bytes) {
    const QJsonValue value = parse(bytes);
    // Valid JSON that is not an object, such as `"x"`, is rejected here.
    if (!value.isObject())
        throw StoredValueError::malformed(QStringLiteral("Not a JSON object."));
    return value.toObject();
}

QByteArray writeSort(const QString &field, bool isAscending) {
    // Written as {"field":…,"isAscending":…} in that order.
    return OrderedObject().add(QStringLiteral("field"), field).add(QStringLiteral("isAscending"), isAscending).toJson();
}

std::pair<QString, bool> readSort(const QByteArray &bytes) {
    const QJsonObject sort = object(bytes);
    // A braced list is evaluated left to right, so a missing "field" is reported before anything
    // about "isAscending".
    return {requiredString(sort, QStringLiteral("field")), requiredBool(sort, QStringLiteral("isAscending"))};
}

} // namespace StoredJson
} // namespace Vemra
