#pragma once
// App Store markets.
//
// A Storefront names one market: its two-letter code (lower case), the App
// Store's numeric storefront id (decimal text) and the language tag sent with
// store requests. Storefronts holds the fixed table of the 115 markets the
// application supports; stored records keep only the code and turn it back into
// a market with Storefronts::storefront(code).
//
// Everything here is immutable after first use and safe to read from any thread.
#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QLocale>
#include <QString>

#include <functional>
#include <optional>

namespace AppStoreClient {

class Storefront {
public:
    // An empty value (all three texts empty); not a market of the table.
    Storefront() = default;
    // The code is lower-cased (full Unicode mapping); the other two are kept as given.
    Storefront(const QString &code, const QString &storefrontID, const QString &locale);

    const QString &code() const { return m_code; }
    const QString &storefrontID() const { return m_storefrontID; }
    const QString &locale() const { return m_locale; }
    // The value is identified by its code.
    const QString &id() const { return m_code; }
    // English display name of the market; the upper-cased code when none is known.
    QString name() const;
    // The flag emoji: each scalar of the upper-cased code moved to the regional indicators.
    QString flag() const;

    // Keyed record with exactly "code", "storefrontID" and "locale". Reading keeps the
    // texts as they are (no lower-casing); nothing when a key is missing or not a text.
    QJsonObject toJson() const;
    static std::optional<Storefront> fromJson(const QJsonObject &record);

    friend bool operator==(const Storefront &, const Storefront &) = default;

private:
    struct Raw {};
    Storefront(Raw, QString code, QString storefrontID, QString locale)
        : m_code(std::move(code)), m_storefrontID(std::move(storefrontID)), m_locale(std::move(locale)) {}

    QString m_code;
    QString m_storefrontID;
    QString m_locale;
};

size_t qHash(const Storefront &storefront, size_t seed = 0) noexcept;

namespace Storefronts {

// The 115 markets in table order (ascending code).
const QList<Storefront> &table();
// The same markets ordered by English name (code-point order, case-sensitive).
const QList<Storefront> &all();
// Code → market, built from table().
const QHash<QString, Storefront> &byCode();

// The very values of their table rows.
const Storefront &unitedStates();
const Storefront &germany();

// The market whose code equals the lower-cased argument (no trimming), or nothing.
std::optional<Storefront> storefront(const QString &code);

// The market of the user's region; the United States when the locale has no
// region or its region is not a market of the table.
Storefront current();
Storefront current(const QLocale &locale);

} // namespace Storefronts

// Region name of the upper-cased code in the current locale, else in "en_US",
// else the upper-cased code itself. Never fails.
QString countryName(const QString &storefrontCode);
QString countryName(const QString &storefrontCode, const QLocale &current);

// Locale-independent full Unicode case mappings (for example "ß" → "SS").
// Full per-scalar case mappings (Platform::Text), for storefront codes.
QString fullUpperCase(const QString &text);
QString fullLowerCase(const QString &text);

} // namespace AppStoreClient

template <>
struct std::hash<AppStoreClient::Storefront> {
    size_t operator()(const AppStoreClient::Storefront &s) const noexcept { return AppStoreClient::qHash(s); }
};
