#pragma once
// The JSON coding of the values the views keep in the user defaults (tabs,
// filters, sort states): compact JSON, object keys in declaration order, any
// JSON value at the top (a tab is stored as a bare JSON string).
//
// Decoding failures throw StoredValueError with a readable description, the
// text that goes into the log line of a value that is reset to its default.
#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace Vemra {

class StoredValueError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    QString description() const { return QString::fromUtf8(what()); }

    // A required key that is absent.
    static StoredValueError missing(const QString &key);
    // A value of the wrong type, an unknown raw value, or bytes that are no JSON.
    static StoredValueError malformed(const QString &what);
};

namespace StoredJson {

// Parses bytes holding one JSON value of any kind.
QJsonValue parse(const QByteArray &bytes);
// One value as compact JSON.
QByteArray write(const QJsonValue &value);

// An object written with its keys in the order they were added.
class OrderedObject {
public:
    OrderedObject &add(const QString &key, const QJsonValue &value);
    QByteArray toJson() const;

private:
    std::vector<std::pair<QString, QJsonValue>> m_members;
};

// Typed reads of one member of an object; absent or null gives nothing, a value
// of another type throws.
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
std::optional<bool> optionalBool(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInteger(const QJsonObject &object, const QString &key);
// The same for a member that must be there.
QString requiredString(const QJsonObject &object, const QString &key);
bool requiredBool(const QJsonObject &object, const QString &key);
// The bytes as a JSON object (throws for anything else).
QJsonObject object(const QByteArray &bytes);

// A table sort: {"field": <raw value>, "isAscending": <Boolean>}; both keys
// are required when reading.
QByteArray writeSort(const QString &field, bool isAscending);
std::pair<QString, bool> readSort(const QByteArray &bytes);

// The case of `cases` whose raw value is `raw`, if any.
template <class Case, std::size_t N, class RawValue>
std::optional<Case> caseNamed(const std::array<Case, N> &cases, RawValue rawValue, const QString &raw) {
    for (Case c : cases)
        if (rawValue(c) == raw)
            return c;
    return std::nullopt;
}

} // namespace StoredJson
} // namespace Vemra
