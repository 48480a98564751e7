/*
 * Two decoders share ObjectReader. fromJson reads the application's own stored form, whose keys
 * are the field names, and treats any wrong value as a failure. summaryFromEntry reads one entry
 * of the lookup and search service, whose keys differ, and quietly leaves out URLs it cannot turn
 * into values. A failure travels as the internal DecodeFailure. fromJson catches it and turns it
 * into an error string, while ITunesResultsParser::parse turns it into
 * AppStoreClientError::invalidResponse. toJson writes the keys fromJson reads, and qHash mixes
 * every field, so equal summaries hash alike.
 */
#include "AppStoreClient/AppSummary.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/ParseSupport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

namespace AppStoreClient {

namespace {

// Names the kind of value found, for failure messages; a missing key (Undefined) is reported as
// "nothing".
QString kindName(const QJsonValue &value) {
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("a Boolean");
    case QJsonValue::Double:
        return QStringLiteral("a number");
    case QJsonValue::String:
        return QStringLiteral("a string");
    case QJsonValue::Array:
        return QStringLiteral("an array");
    case QJsonValue::Object:
        return QStringLiteral("an object");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("nothing");
}

// Thrown only inside this file and caught by fromJson and parse, so it never reaches callers.
struct DecodeFailure {
    QString description;
};

// Reads typed keys of one JSON object; every failure names the key path.
class ObjectReader {
public:
    // `path` prefixes every message. With "results[3]." a failure reads: results[3]."trackName":
    // expected a string, found a number.
    ObjectReader(const QJsonObject &object, QString path) : m_object(object), m_path(std::move(path)) {}

    // A missing key becomes Null, so the optional readers below treat missing and null alike.
    QJsonValue present(const QString &key) const {
        const QJsonValue value = m_object.value(key);
        return value.isUndefined() ? QJsonValue(QJsonValue::Null) : value;
    }

    // The message names the found value's kind, not the value itself.
    [[noreturn]] void fail(const QString &key, const QString &expected, const QJsonValue &found) const {
        throw DecodeFailure{QStringLiteral("%1\"%2\": expected %3, found %4.")
                                .arg(m_path, key, expected, kindName(found))};
    }

    // Missing and null get separate messages. With an empty path a null name reads: the key "name"
    // is null.
    QJsonValue required(const QString &key) const {
        const QJsonValue value = m_object.value(key);
        if (value.isUndefined())
            throw DecodeFailure{QStringLiteral("%1the key \"%2\" is missing.").arg(m_path, key)};
        if (value.isNull())
            throw DecodeFailure{QStringLiteral("%1the key \"%2\" is null.").arg(m_path, key)};
        return value;
    }

    // The value passes only if detail::jsonInteger yields a number; otherwise the key is named
    // with "expected an integer".
    qint64 requiredInteger(const QString &key) const {
        const QJsonValue value = required(key);
        const auto integer = detail::jsonInteger(value);
        if (!integer)
            fail(key, QStringLiteral("an integer"), value);
        return *integer;
    }

    QString requiredString(const QString &key) const {
        const QJsonValue value = required(key);
        if (!value.isString())
            fail(key, QStringLiteral("a string"), value);
        return value.toString();
    }

    // Missing or null gives nothing. Any other non-string fails instead of being ignored, so a
    // number under a text key aborts the whole decode.
    std::optional<QString> string(const QString &key) const {
        const QJsonValue value = present(key);
        if (value.isNull())
            return std::nullopt;
        if (!value.isString())
            fail(key, QStringLiteral("a string"), value);
        return value.toString();
    }

    // Only a JSON number passes; the string "4.5" fails with "expected a number, found a string".
    std::optional<double> number(const QString &key) const {
        const QJsonValue value = present(key);
        if (value.isNull())
            return std::nullopt;
        if (!value.isDouble())
            fail(key, QStringLiteral("a number"), value);
        return value.toDouble();
    }

    std::optional<qint64> integer(const QString &key) const {
        const QJsonValue value = present(key);
        if (value.isNull())
            return std::nullopt;
        const auto integer = detail::jsonInteger(value);
        if (!integer)
            fail(key, QStringLiteral("an integer"), value);
        return integer;
    }

    // Missing or null gives an empty list. One bad element fails the whole key, and the message
    // names that element's kind: ["a", 1] gives "expected an array of strings, found a number."
    QStringList strings(const QString &key) const {
        const QJsonValue value = present(key);
        if (value.isNull())
            return {};
        if (!value.isArray())
            fail(key, QStringLiteral("an array of strings"), value);
        QStringList list;
        const QJsonArray array = value.toArray();
        list.reserve(array.size());
        for (const QJsonValue element : array) {
            if (!element.isString())
                fail(key, QStringLiteral("an array of strings"), element);
            list.append(element.toString());
        }
        return list;
    }

private:
    QJsonObject m_object;
    QString m_path;
};

// Converted to UTC before formatting, so every written date has the same offset and carries
// milliseconds.
QString dateText(const QDateTime &date) {
    return date.toUTC().toString(Qt::ISODateWithMs);
}

// Absent gives nothing. Text that ISODateWithMs cannot read fails naming the key, rather than
// being dropped. The result is converted to UTC, like the dates toJson writes.
std::optional<QDateTime> encodedDate(const ObjectReader &reader, const QString &key) {
    const auto text = reader.string(key);
    if (!text)
        return std::nullopt;
    const QDateTime date = QDateTime::fromString(*text, Qt::ISODateWithMs);
    if (!date.isValid())
        reader.fail(key, QStringLiteral("an ISO 8601 date"), QJsonValue(*text));
    return date.toUTC();
}

// Text that detail::urlFromText rejects fails the decode. Because the text is wrapped in a
// QJsonValue, the message reads "expected a URL, found a string".
std::optional<QUrl> encodedURL(const ObjectReader &reader, const QString &key) {
    const auto text = reader.string(key);
    if (!text)
        return std::nullopt;
    const auto url = detail::urlFromText(*text);
    if (!url)
        reader.fail(key, QStringLiteral("a URL"), QJsonValue(*text));
    return url;
}

// A presence flag is mixed in first, so an absent value and a present one feed different inputs to
// the hash.
template <typename T>
size_t hashOptional(size_t seed, const std::optional<T> &value) {
    return value ? qHashMulti(seed, true, *value) : qHashMulti(seed, false);
}

// The list length is mixed in before the elements, so the same elements split differently between
// genres and screenshotURLs feed different input.
template <typename List>
size_t hashList(size_t seed, const List &list) {
    seed = qHashMulti(seed, list.size());
    for (const auto &element : list)
        seed = qHashMulti(seed, element);
    return seed;
}

// Only trackId, trackName and artistName are required. URL fields whose text urlFromText rejects
// stay absent instead of failing, and subtitle is never set. Type mismatches still fail through
// the reader, naming "results[i]." and the key.
AppSummary summaryFromEntry(const QJsonObject &entry, qsizetype index) {
    const ObjectReader r(entry, QStringLiteral("results[%1].").arg(index));
    AppSummary s;
    s.id = r.requiredInteger(QStringLiteral("trackId"));
    s.name = r.requiredString(QStringLiteral("trackName"));
    s.developer = r.requiredString(QStringLiteral("artistName"));
    s.bundleID = r.string(QStringLiteral("bundleId"));
    // An unreadable artwork address leaves iconURL empty rather than failing the entry.
    if (const auto artwork = r.string(QStringLiteral("artworkUrl100")))
        s.iconURL = detail::urlFromText(*artwork);
    s.descriptionText = r.string(QStringLiteral("description"));
    s.genres = r.strings(QStringLiteral("genres"));
    s.averageRating = r.number(QStringLiteral("averageUserRating"));
    s.ratingCount = r.integer(QStringLiteral("userRatingCount"));
    // Dates here go through detail::isoDateTime, not the strict ISODateWithMs check that fromJson
    // applies.
    if (const auto released = r.string(QStringLiteral("releaseDate")))
        s.releaseDate = detail::isoDateTime(*released);
    s.primaryGenreName = r.string(QStringLiteral("primaryGenreName"));
    s.version = r.string(QStringLiteral("version"));
    s.releaseNotes = r.string(QStringLiteral("releaseNotes"));
    if (const auto current = r.string(QStringLiteral("currentVersionReleaseDate")))
        s.currentVersionReleaseDate = detail::isoDateTime(*current);
    // Unreadable screenshot addresses are skipped; the rest keep the service's order.
    for (const QString &text : r.strings(QStringLiteral("screenshotUrls"))) {
        if (const auto url = detail::urlFromText(text))
            s.screenshotURLs.append(*url);
    }
    s.minimumOSVersion = r.string(QStringLiteral("minimumOsVersion"));
    if (const auto seller = r.string(QStringLiteral("sellerUrl")))
        s.sellerURL = detail::urlFromText(*seller);
    s.formattedPrice = r.string(QStringLiteral("formattedPrice"));
    // The service's "price" key fills primaryPrice.
    s.primaryPrice = r.number(QStringLiteral("price"));
    s.currency = r.string(QStringLiteral("currency"));
    s.contentAdvisoryRating = r.string(QStringLiteral("contentAdvisoryRating"));
    if (const auto store = r.string(QStringLiteral("trackViewUrl")))
        s.storeURL = detail::urlFromText(*store);
    return s;
}

} // namespace

// An absent optional leaves its key out rather than writing null; fromJson reads a missing key
// back as absent.
QJsonObject AppSummary::toJson() const {
    QJsonObject o;
    o.insert(QStringLiteral("id"), id);
    o.insert(QStringLiteral("name"), name);
    o.insert(QStringLiteral("developer"), developer);
    // The helpers write into `o` by reference and only when a value is present.
    auto text = [&o](const char *key, const std::optional<QString> &value) {
        if (value)
            o.insert(QLatin1String(key), *value);
    };
    auto url = [&o](const char *key, const std::optional<QUrl> &value) {
        if (value)
            o.insert(QLatin1String(key), value->toString(QUrl::FullyEncoded));
    };
    auto date = [&o](const char *key, const std::optional<QDateTime> &value) {
        if (value)
            o.insert(QLatin1String(key), dateText(*value));
    };
    text("subtitle", subtitle);
    text("bundleID", bundleID);
    url("iconURL", iconURL);
    text("descriptionText", descriptionText);
    // genres and screenshotURLs are written even when empty, as arrays.
    o.insert(QStringLiteral("genres"), QJsonArray::fromStringList(genres));
    if (averageRating)
        o.insert(QStringLiteral("averageRating"), *averageRating);
    if (ratingCount)
        o.insert(QStringLiteral("ratingCount"), *ratingCount);
    date("releaseDate", releaseDate);
    text("primaryGenreName", primaryGenreName);
    text("version", version);
    text("releaseNotes", releaseNotes);
    date("currentVersionReleaseDate", currentVersionReleaseDate);
    QJsonArray screenshots;
    for (const QUrl &u : screenshotURLs)
        screenshots.append(u.toString(QUrl::FullyEncoded));
    o.insert(QStringLiteral("screenshotURLs"), screenshots);
    text("minimumOSVersion", minimumOSVersion);
    url("sellerURL", sellerURL);
    text("formattedPrice", formattedPrice);
    if (primaryPrice)
        o.insert(QStringLiteral("primaryPrice"), *primaryPrice);
    text("currency", currency);
    text("contentAdvisoryRating", contentAdvisoryRating);
    url("storeURL", storeURL);
    return o;
}

// An empty path makes messages start at the key. `error` is written only on failure, and only when
// non-null.
std::optional<AppSummary> AppSummary::fromJson(const QJsonObject &object, QString *error) {
    try {
        const ObjectReader r(object, QString());
        AppSummary s;
        s.id = r.requiredInteger(QStringLiteral("id"));
        s.name = r.requiredString(QStringLiteral("name"));
        s.developer = r.requiredString(QStringLiteral("developer"));
        s.subtitle = r.string(QStringLiteral("subtitle"));
        s.bundleID = r.string(QStringLiteral("bundleID"));
        s.iconURL = encodedURL(r, QStringLiteral("iconURL"));
        s.descriptionText = r.string(QStringLiteral("descriptionText"));
        s.genres = r.strings(QStringLiteral("genres"));
        s.averageRating = r.number(QStringLiteral("averageRating"));
        s.ratingCount = r.integer(QStringLiteral("ratingCount"));
        s.releaseDate = encodedDate(r, QStringLiteral("releaseDate"));
        s.primaryGenreName = r.string(QStringLiteral("primaryGenreName"));
        s.version = r.string(QStringLiteral("version"));
        s.releaseNotes = r.string(QStringLiteral("releaseNotes"));
        s.currentVersionReleaseDate = encodedDate(r, QStringLiteral("currentVersionReleaseDate"));
        // Here one unreadable address fails the whole decode, unlike service entries, where it is
        // skipped.
        for (const QString &text : r.strings(QStringLiteral("screenshotURLs"))) {
            const auto u = detail::urlFromText(text);
            if (!u)
                r.fail(QStringLiteral("screenshotURLs"), QStringLiteral("an array of URLs"), QJsonValue(text));
            s.screenshotURLs.append(*u);
        }
        s.minimumOSVersion = r.string(QStringLiteral("minimumOSVersion"));
        s.sellerURL = encodedURL(r, QStringLiteral("sellerURL"));
        s.formattedPrice = r.string(QStringLiteral("formattedPrice"));
        s.primaryPrice = r.number(QStringLiteral("primaryPrice"));
        s.currency = r.string(QStringLiteral("currency"));
        s.contentAdvisoryRating = r.string(QStringLiteral("contentAdvisoryRating"));
        s.storeURL = encodedURL(r, QStringLiteral("storeURL"));
        return s;
    } catch (const DecodeFailure &failure) {
        if (error)
            *error = failure.description;
        return std::nullopt;
    }
}

// Mixes all 23 fields in declaration order, so summaries that compare equal under the defaulted
// operator== get the same hash.
size_t qHash(const AppSummary &s, size_t seed) noexcept {
    seed = qHashMulti(seed, s.id, s.name, s.developer);
    seed = hashOptional(seed, s.subtitle);
    seed = hashOptional(seed, s.bundleID);
    seed = hashOptional(seed, s.iconURL);
    seed = hashOptional(seed, s.descriptionText);
    seed = hashList(seed, s.genres);
    seed = hashOptional(seed, s.averageRating);
    seed = hashOptional(seed, s.ratingCount);
    seed = hashOptional(seed, s.releaseDate);
    seed = hashOptional(seed, s.primaryGenreName);
    seed = hashOptional(seed, s.version);
    seed = hashOptional(seed, s.releaseNotes);
    seed = hashOptional(seed, s.currentVersionReleaseDate);
    seed = hashList(seed, s.screenshotURLs);
    seed = hashOptional(seed, s.minimumOSVersion);
    seed = hashOptional(seed, s.sellerURL);
    seed = hashOptional(seed, s.formattedPrice);
    seed = hashOptional(seed, s.primaryPrice);
    seed = hashOptional(seed, s.currency);
    seed = hashOptional(seed, s.contentAdvisoryRating);
    seed = hashOptional(seed, s.storeURL);
    return seed;
}

namespace ITunesResultsParser {

// Every failure message starts with the prefix, so the service's errors can be told apart in logs.
// A syntax error reports Qt's message and its byte offset.
QList<AppSummary> parse(const QByteArray &body) {
    const QString prefix = QStringLiteral("iTunes result: ");
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError)
        throw AppStoreClientError::invalidResponse(
            prefix + QStringLiteral("The data is not valid JSON (%1 at offset %2).")
                         .arg(parseError.errorString(), QString::number(parseError.offset)));
    // Valid JSON whose top level is an array is rejected here.
    if (!document.isObject())
        throw AppStoreClientError::invalidResponse(prefix + QStringLiteral("The top-level value is not an object."));
    try {
        const QJsonObject top = document.object();
        const ObjectReader reader(top, QString());
        // A missing or null "results" fails here, for example "iTunes result: the key "results" is
        // missing."
        const QJsonValue results = reader.required(QStringLiteral("results"));
        if (!results.isArray())
            reader.fail(QStringLiteral("results"), QStringLiteral("an array"), results);
        const QJsonArray entries = results.toArray();
        QList<AppSummary> list;
        list.reserve(entries.size());
        // The index goes into each message: a string at position 2 gives "results[2]: expected an
        // object, found a string."
        for (qsizetype i = 0; i < entries.size(); ++i) {
            const QJsonValue entry = entries.at(i);
            if (!entry.isObject())
                throw DecodeFailure{QStringLiteral("results[%1]: expected an object, found %2.")
                                        .arg(i)
                                        .arg(kindName(entry))};
            list.append(summaryFromEntry(entry.toObject(), i));
        }
        return list;
    } catch (const DecodeFailure &failure) {
        throw AppStoreClientError::invalidResponse(prefix + failure.description);
    }
}

} // namespace ITunesResultsParser

} // namespace AppStoreClient
