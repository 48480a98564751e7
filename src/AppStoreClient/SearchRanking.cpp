/*
 * Reads the two search answers. The JSON result page becomes a SearchRanking, and the
 * property-list hints answer becomes a list of terms. The page reader gets the top-level object
 * through jsonObject and takes ids from the first bubble's results. It refuses pages with too few
 * usable ids, then attaches the listings from lockupListings, which never throws. The hints reader
 * vets the body with checkPropertyList before libplist parses it, then walks the tree through the
 * plist C API. Each failure throws invalidResponse with a prefix that names the answer.
 */
#include "AppStoreClient/SearchRanking.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/ParseSupport.h"
#include "AppStoreClient/PropertyListCheck.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>

#include <plist/plist.h>

#include <cmath>
#include <limits>
#include <memory>

namespace AppStoreClient {

// Walks appIDs in result order. With appIDs [5, 9, 5] and only 5 listed, it returns listing 5
// twice. It stops as soon as topAppsCount listings are collected.
QList<AppSummary> SearchRanking::topApps() const {
    QList<AppSummary> top;
    top.reserve(topAppsCount);
    for (const qint64 id : appIDs) {
        const auto it = apps.constFind(id);
        if (it == apps.constEnd())
            continue;
        top.append(*it);
        if (top.size() == topAppsCount)
            break;
    }
    return top;
}

std::optional<qint64> SearchRanking::position(qint64 appID) const {
    // A linear search that finds the first occurrence, so with [5, 9, 5], position(5) is 1.
    const qsizetype index = appIDs.indexOf(appID);
    if (index < 0)
        return std::nullopt;
    return qint64(index) + 1;
}

namespace {

// An array whose every element is an object; nothing otherwise.
std::optional<QJsonArray> arrayOfObjects(const QJsonValue &value) {
    // An empty array counts as an array of objects and comes back empty.
    if (!value.isArray())
        return std::nullopt;
    QJsonArray array = value.toArray();
    for (const QJsonValue element : array) {
        if (!element.isObject())
            return std::nullopt;
    }
    return array;
}

std::optional<QString> optionalString(const QJsonObject &object, QLatin1String key) {
    const QJsonValue value = object.value(key);
    if (!value.isString())
        return std::nullopt;
    return value.toString();
}

std::optional<qint64> wholeNumber(const QJsonValue &value) {
    if (!value.isDouble())
        return std::nullopt;
    if (const auto exact = detail::jsonInteger(value))
        return exact;
    // Unlike jsonInteger, this accepts fractions by truncating toward zero: 12.9 gives 12 and -3.5
    // gives -3.
    const double truncated = std::trunc(value.toDouble());
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (!std::isfinite(truncated) || truncated >= 9223372036854775808.0 || truncated < -9223372036854775808.0)
        return std::nullopt;
    return qint64(truncated);
}

// Prefers "genreNames" when it is an array made only of strings, including an empty one, which
// yields an empty list. Otherwise it takes the string "name" of each object in "genres", passing
// over the others. When neither key is usable the list is empty.
QStringList lockupGenres(const QJsonObject &lockup) {
    const QJsonValue names = lockup.value(QLatin1String("genreNames"));
    if (names.isArray()) {
        QStringList list;
        bool allStrings = true;
        for (const QJsonValue element : names.toArray()) {
            if (!element.isString()) {
                allStrings = false;
                break;
            }
            list.append(element.toString());
        }
        if (allStrings)
            return list;
    }
    QStringList list;
    if (const auto genres = arrayOfObjects(lockup.value(QLatin1String("genres")))) {
        for (const QJsonValue genre : *genres) {
            const QJsonValue name = genre.toObject().value(QLatin1String("name"));
            if (name.isString())
                list.append(name.toString());
        }
    }
    return list;
}

std::optional<QUrl> iconFromTemplate(const QJsonObject &lockup) {
    const QJsonValue artwork = lockup.value(QLatin1String("artwork"));
    if (!artwork.isObject())
        return std::nullopt;
    const QJsonValue url = artwork.toObject().value(QLatin1String("url"));
    if (!url.isString())
        return std::nullopt;
    QString text = url.toString();
    // Each placeholder is replaced at every occurrence with fixed values. The result goes through
    // urlFromText, so a template that yields an invalid URL gives no icon.
    text.replace(QLatin1String("{w}"), QLatin1String("100"));
    text.replace(QLatin1String("{h}"), QLatin1String("100"));
    text.replace(QLatin1String("{c}"), QLatin1String("bb"));
    text.replace(QLatin1String("{f}"), QLatin1String("png"));
    return detail::urlFromText(text);
}

[[noreturn]] void failSearch(const QString &detailText) {
    throw AppStoreClientError::invalidResponse(QStringLiteral("MZStore search: ") + detailText);
}

} // namespace

namespace SearchRankingParser {

QJsonObject jsonObject(const QByteArray &body, const QString &context) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError)
        throw AppStoreClientError::invalidResponse(
            context + QStringLiteral(": The data is not valid JSON (%1 at offset %2).")
                          .arg(error.errorString(), QString::number(error.offset)));
    // Well-formed JSON whose top level is an array or a scalar is refused with its own message.
    if (!document.isObject())
        throw AppStoreClientError::invalidResponse(context + QStringLiteral(": body is not a JSON object."));
    return document.object();
}

SearchRanking parse(const QByteArray &body, const QString &term, const Storefront &storefront,
                    const QDateTime &fetchedAt) {
    const QJsonObject page = jsonObject(body, QStringLiteral("MZStore search"));

    const QJsonValue pageData = page.value(QLatin1String("pageData"));
    // A non-object pageData, a missing "bubbles" key, a bubble that is not an object and an empty
    // bubble list all end in the same failure. Only the first bubble is read.
    const auto bubbles =
        pageData.isObject() ? arrayOfObjects(pageData.toObject().value(QLatin1String("bubbles"))) : std::nullopt;
    if (!bubbles || bubbles->isEmpty())
        failSearch(QStringLiteral("missing pageData.bubbles[0]."));
    const QJsonObject bubble = bubbles->at(0).toObject();

    // An empty results array passes and gives zero ids, which the usable-id check below accepts.
    const auto results = arrayOfObjects(bubble.value(QLatin1String("results")));
    if (!results)
        failSearch(QStringLiteral("bubble has no results."));

    SearchRanking ranking;
    ranking.term = term;
    ranking.storefront = storefront;
    ranking.fetchedAt = fetchedAt;
    ranking.appIDs.reserve(results->size());
    // A result whose id is not a string, or not a strict decimal such as " 12" or "1.0", is passed
    // over. Repeated ids are kept.
    for (const QJsonValue result : *results) {
        const QJsonValue id = result.toObject().value(QLatin1String("id"));
        if (!id.isString())
            continue;
        if (const auto appID = detail::readDecimalInteger(id.toString()))
            ranking.appIDs.append(*appID);
    }

    const qsizetype n = results->size();
    const qsizetype k = ranking.appIDs.size();
    // Integer division sets the threshold. With 5 results, 2 usable ids pass (5/2 = 2); with 4
    // results, 1 fails. A single result must have its id, and zero results pass.
    if ((n == 1 && k == 0) || (n >= 2 && k < n / 2))
        failSearch(QStringLiteral("%1 results but only %2 usable ids.").arg(n).arg(k));

    const auto announced = detail::jsonInteger(bubble.value(QLatin1String("totalCount")));
    // When totalCount is missing or not a whole number, the fallback counts every result on the
    // page, including those whose ids were passed over.
    ranking.totalCount = announced ? *announced : qint64(n);
    ranking.apps = lockupListings(page);
    return ranking;
}

// Every level of the path must be an object; a missing or mistyped level gives an empty hash
// rather than an error.
QHash<qint64, AppSummary> lockupListings(const QJsonObject &page) {
    QHash<qint64, AppSummary> listings;
    const QJsonValue platform = page.value(QLatin1String("storePlatformData"));
    if (!platform.isObject())
        return listings;
    const QJsonValue lockups = platform.toObject().value(QLatin1String("native-search-lockup"));
    if (!lockups.isObject())
        return listings;
    const QJsonValue results = lockups.toObject().value(QLatin1String("results"));
    if (!results.isObject())
        return listings;

    const QJsonObject entries = results.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        // Keys go through the strict decimal reader, so "7" and "+7" are the same id. The later
        // one in iteration order replaces the earlier on insert.
        const auto id = detail::readDecimalInteger(it.key());
        if (!id || !it.value().isObject())
            continue;
        const QJsonObject lockup = it.value().toObject();
        const QJsonValue name = lockup.value(QLatin1String("name"));
        const QJsonValue artist = lockup.value(QLatin1String("artistName"));
        // Name and artist are the only required fields; every other field is left empty when
        // absent or mistyped.
        if (!name.isString() || !artist.isString())
            continue;

        AppSummary s;
        s.id = *id;
        s.name = name.toString();
        s.developer = artist.toString();
        s.iconURL = iconFromTemplate(lockup);
        const QJsonValue rating = lockup.value(QLatin1String("userRating"));
        // The rating fields are read only from an object. A non-number value leaves averageRating
        // empty, and ratingCount is truncated by wholeNumber.
        if (rating.isObject()) {
            const QJsonObject r = rating.toObject();
            const QJsonValue value = r.value(QLatin1String("value"));
            if (value.isDouble())
                s.averageRating = value.toDouble();
            s.ratingCount = wholeNumber(r.value(QLatin1String("ratingCount")));
        }
        s.subtitle = optionalString(lockup, QLatin1String("subtitle"));
        s.bundleID = optionalString(lockup, QLatin1String("bundleId"));
        s.descriptionText = optionalString(lockup, QLatin1String("description"));
        s.genres = lockupGenres(lockup);
        if (const auto released = optionalString(lockup, QLatin1String("releaseDate")))
            s.releaseDate = detail::calendarDate(*released);
        listings.insert(*id, std::move(s));
    }
    return listings;
}

} // namespace SearchRankingParser

namespace SearchHintsParser {

namespace {

// Lets the unique_ptr below free the libplist tree on every exit path, including the throws that
// follow parsing.
struct PlistDeleter {
    void operator()(void *node) const { plist_free(static_cast<plist_t>(node)); }
};

[[noreturn]] void failHints(const QString &detailText) {
    throw AppStoreClientError::invalidResponse(QStringLiteral("Search hints: ") + detailText);
}

} // namespace

QStringList parse(const QByteArray &body) {
    const QString unreadable = QStringLiteral("The data couldn’t be read because it isn’t in the correct format.");
    // plist_from_memory takes a 32-bit length, so a larger body is refused before the cast in that
    // call.
    if (body.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        failHints(unreadable);
    // failHints never returns, so none of the failure cases falls into the next one.
    switch (detail::checkPropertyList(body)) {
    case detail::PropertyListCheck::acceptable:
        break;
    case detail::PropertyListCheck::unreadable:
        failHints(unreadable);
    case detail::PropertyListCheck::nestedTooDeeply:
        failHints(QStringLiteral("The data couldn’t be read because it is nested too deeply."));
    case detail::PropertyListCheck::tooLarge:
        failHints(QStringLiteral("The data couldn’t be read because it is too large."));
    }
    plist_t node = nullptr;
    // The return code is not read. A failed parse is caught by the node still being null.
    plist_from_memory(body.constData(), uint32_t(body.size()), &node);
    const std::unique_ptr<void, PlistDeleter> root(node);
    if (!root)
        failHints(unreadable);
    if (plist_get_node_type(node) != PLIST_DICT)
        failHints(QStringLiteral("body is not a plist dictionary."));

    const plist_t hints = plist_dict_get_item(node, "hints");
    if (!hints || plist_get_node_type(hints) != PLIST_ARRAY)
        failHints(QStringLiteral("missing hints array."));
    const uint32_t count = plist_array_get_size(hints);
    // Every element must be a dictionary before any term is read. One bad element fails the whole
    // answer, with the same message as a missing array.
    for (uint32_t i = 0; i < count; ++i) {
        if (plist_get_node_type(plist_array_get_item(hints, i)) != PLIST_DICT)
            failHints(QStringLiteral("missing hints array."));
    }

    QStringList terms;
    terms.reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        const plist_t term = plist_dict_get_item(plist_array_get_item(hints, i), "term");
        // A hint without a string "term" is passed over, and the order of the rest is kept.
        if (!term || plist_get_node_type(term) != PLIST_STRING)
            continue;
        uint64_t length = 0;
        // The explicit length is used because the text is decoded from exactly that many bytes.
        const char *text = plist_get_string_ptr(term, &length);
        terms.append(QString::fromUtf8(text, qsizetype(length)));
    }
    return terms;
}

} // namespace SearchHintsParser

} // namespace AppStoreClient
