/*
 * Converts top-app entries to and from the JSON objects a TermTopApps row keeps, hashes them over
 * the same fields their defaulted equality compares, and turns a row into a ranking. rankedIDs()
 * prefers the packed result list and falls back to the entries; ranking() adds the row's term,
 * storefront and fetch time to those ids.
 */
#include "Vemra/Store/TermTopApps.h"

#include "Vemra/Store/PackedResultList.h"

#include "Platform/Text.h"

#include <QJsonValue>

namespace Vemra {

QJsonObject TopAppEntry::toJson() const {
    QJsonObject object{{QStringLiteral("adamID"), QJsonValue(adamID)},
                       {QStringLiteral("name"), name},
                       {QStringLiteral("developer"), developer}};
    // Optional fields are written only when set, so fromJson reads the missing key back as an
    // empty optional.
    if (iconURL)
        object.insert(QStringLiteral("iconURL"), iconURL->toString(QUrl::FullyEncoded));
    if (ratingCount)
        object.insert(QStringLiteral("ratingCount"), QJsonValue(*ratingCount));
    return object;
}

std::optional<TopAppEntry> TopAppEntry::fromJson(const QJsonObject &object, QString *error) {
    const auto fail = [error](const QString &message) -> std::optional<TopAppEntry> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const QJsonValue id = object.value(QStringLiteral("adamID"));
    const QJsonValue name = object.value(QStringLiteral("name"));
    const QJsonValue developer = object.value(QStringLiteral("developer"));
    // An integer: a JSON number without a fraction that fits 64 bits.
    if (!id.isDouble() || double(id.toInteger()) != id.toDouble())
        return fail(QStringLiteral("top app entry: \"adamID\" is missing or not an integer"));
    if (!name.isString())
        return fail(QStringLiteral("top app entry: \"name\" is missing or not text"));
    if (!developer.isString())
        return fail(QStringLiteral("top app entry: \"developer\" is missing or not text"));

    // Reached only after the three required checks; an adamID of 12.5 is refused there because
    // toInteger gives 12 and 12.0 differs from 12.5.
    TopAppEntry entry;
    entry.adamID = id.toInteger();
    entry.name = name.toString();
    entry.developer = developer.toString();
    const QJsonValue icon = object.value(QStringLiteral("iconURL"));
    // An iconURL string is taken as given; an absent or null key leaves the field empty, and any
    // other type, such as a number, fails the whole entry.
    if (icon.isString())
        entry.iconURL = QUrl(icon.toString());
    else if (!icon.isUndefined() && !icon.isNull())
        return fail(QStringLiteral("top app entry: \"iconURL\" is not text"));
    const QJsonValue ratings = object.value(QStringLiteral("ratingCount"));
    // Same integer test as adamID: a fractional or non-number ratingCount fails the entry, while
    // an absent or null key leaves it unset.
    if (ratings.isDouble() && double(ratings.toInteger()) == ratings.toDouble())
        entry.ratingCount = ratings.toInteger();
    else if (!ratings.isUndefined() && !ratings.isNull())
        return fail(QStringLiteral("top app entry: \"ratingCount\" is not an integer"));
    return entry;
}

size_t qHash(const TopAppEntry &entry, size_t seed) {
    QtPrivate::QHashCombine combine;
    seed = combine(seed, entry.adamID);
    seed = combine(seed, entry.name);
    seed = combine(seed, entry.developer);
    // The presence of each optional is mixed in before its value, just as the defaulted operator==
    // compares presence too.
    seed = combine(seed, entry.iconURL.has_value());
    if (entry.iconURL)
        seed = combine(seed, *entry.iconURL);
    seed = combine(seed, entry.ratingCount.has_value());
    if (entry.ratingCount)
        seed = combine(seed, *entry.ratingCount);
    return seed;
}

TermTopApps::TermTopApps(QString term_, const QString &storefrontCode_, QDateTime fetchedAt_,
                         std::vector<TopAppEntry> entries_, std::optional<QByteArray> resultIDs_)
    : term(std::move(term_)),
      storefrontCode(Platform::Text::lowercasedFull(storefrontCode_)),
      fetchedAt(std::move(fetchedAt_)),
      entries(std::move(entries_)),
      resultIDs(std::move(resultIDs_)) {}

QList<qint64> TermTopApps::rankedIDs() const {
    // An empty unpacked list, or no packed list at all, falls through to the entries: entries with
    // ids 5 and 9 and no resultIDs give [5, 9].
    QList<qint64> ids = resultIDs ? unpackResultIDs(*resultIDs) : QList<qint64>();
    if (ids.isEmpty())
        for (const TopAppEntry &entry : entries)
            ids.append(entry.adamID);
    return ids;
}

KeywordMetrics::TermRanking TermTopApps::ranking() const { return {term, storefrontCode, fetchedAt, rankedIDs()}; }

} // namespace Vemra
