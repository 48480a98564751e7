/*
 * Builds the catalog of markets from a fixed table of code, store id and locale, and names markets
 * and countries from ICU's display-name data. table() builds the list once. all(), byCode(),
 * unitedStates() and germany() derive their own lazily initialized statics from it, so the
 * references they return stay valid for the life of the program. storefront() and current() look
 * codes up in byCode(), and current() falls back to the United States market. fromJson reads back
 * the three fields toJson writes.
 */
#include "AppStoreClient/Storefront.h"

#include "Platform/Text.h"

#include <QJsonValue>

#include <unicode/locdspnm.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace AppStoreClient {

namespace {

QString fromIcu(const icu::UnicodeString &text) {
    // ICU and QString both hold UTF-16 code units, so the buffer and its length in units carry
    // over directly.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

// The region name of `regionCode` in `locale`, or an empty text when the locale
// data has none (no substitution by the code itself).
QString regionName(const icu::Locale &locale, const QString &regionCode) {
    if (regionCode.isEmpty())
        return {};
    // Without substitution ICU gives no name rather than echoing the code, which lets each caller
    // pick its own fallback.
    UDisplayContext contexts[] = {UDISPCTX_NO_SUBSTITUTE};
    // A display-name object is created on each call and freed on return; a null result gives an
    // empty name.
    std::unique_ptr<icu::LocaleDisplayNames> names(icu::LocaleDisplayNames::createInstance(locale, contexts, 1));
    if (!names)
        return {};
    icu::UnicodeString result;
    names->regionDisplayName(regionCode.toUtf8().constData(), result);
    if (result.isBogus() || result.isEmpty())
        return {};
    return fromIcu(result);
}

icu::Locale icuLocale(const QLocale &locale) {
    // The C locale maps to en_US_POSIX. Any other locale is passed by its QLocale name, such as
    // "de_DE".
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    return icu::Locale(locale.name().toUtf8().constData());
}

struct MarketRow {
    const char16_t *code;
    const char16_t *storefrontID;
    const char16_t *locale;
};

// The market table, in ascending code order.
constexpr MarketRow marketRows[] = {
        {u"ae", u"143481", u"ar-ae"},
        {u"ai", u"143538", u"en-ai"},
        {u"am", u"143524", u"hy-am"},
        {u"ao", u"143564", u"pt-ao"},
        {u"ar", u"143505", u"es-ar"},
        {u"at", u"143445", u"de-de"},
        {u"au", u"143460", u"en-au"},
        {u"az", u"143568", u"az-az"},
        {u"bb", u"143541", u"en-bb"},
        {u"be", u"143446", u"fr-be"},
        {u"bg", u"143526", u"bg-bg"},
        {u"bh", u"143559", u"ar-bh"},
        {u"bm", u"143542", u"en-bm"},
        {u"bn", u"143560", u"en-bn"},
        {u"bo", u"143556", u"es-bo"},
        {u"br", u"143503", u"pt-br"},
        {u"bw", u"143525", u"en-bw"},
        {u"by", u"143565", u"ru-by"},
        {u"bz", u"143555", u"en-bz"},
        {u"ca", u"143455", u"en-ca"},
        {u"ch", u"143459", u"de-ch"},
        {u"cl", u"143483", u"es-cl"},
        {u"cn", u"143465", u"zh-cn"},
        {u"co", u"143501", u"es-co"},
        {u"cr", u"143495", u"es-cr"},
        {u"cy", u"143557", u"en-cy"},
        {u"cz", u"143489", u"cs-cz"},
        {u"de", u"143443", u"de-de"},
        {u"dk", u"143458", u"da-dk"},
        {u"dm", u"143545", u"en-dm"},
        {u"dz", u"143563", u"ar-dz"},
        {u"ec", u"143509", u"es-ec"},
        {u"ee", u"143518", u"et-ee"},
        {u"eg", u"143516", u"ar-eg"},
        {u"es", u"143454", u"es-es"},
        {u"fi", u"143447", u"fi-fi"},
        {u"fr", u"143442", u"fr-fr"},
        {u"gb", u"143444", u"en-gb"},
        {u"gd", u"143546", u"en-gd"},
        {u"gh", u"143573", u"en-gh"},
        {u"gr", u"143448", u"el-gr"},
        {u"gt", u"143504", u"es-gt"},
        {u"gy", u"143553", u"en-gy"},
        {u"hk", u"143463", u"zh-hk"},
        {u"hn", u"143510", u"es-hn"},
        {u"hr", u"143494", u"hr-hr"},
        {u"hu", u"143482", u"hu-hu"},
        {u"id", u"143476", u"id-id"},
        {u"ie", u"143449", u"en-ie"},
        {u"il", u"143491", u"he-il"},
        {u"in", u"143467", u"en-in"},
        {u"is", u"143558", u"is-is"},
        {u"it", u"143450", u"it-it"},
        {u"jm", u"143511", u"en-jm"},
        {u"jo", u"143528", u"ar-jo"},
        {u"jp", u"143462", u"ja-jp"},
        {u"ke", u"143529", u"en-ke"},
        {u"kr", u"143466", u"ko-kr"},
        {u"kw", u"143493", u"ar-kw"},
        {u"ky", u"143544", u"en-ky"},
        {u"lb", u"143497", u"ar-lb"},
        {u"lk", u"143486", u"en-lk"},
        {u"lt", u"143520", u"lt-lt"},
        {u"lu", u"143451", u"fr-lu"},
        {u"lv", u"143519", u"lv-lv"},
        {u"mg", u"143531", u"fr-mg"},
        {u"mk", u"143530", u"mk-mk"},
        {u"ml", u"143532", u"fr-ml"},
        {u"mo", u"143515", u"en-mo"},
        {u"ms", u"143547", u"en-ms"},
        {u"mt", u"143521", u"en-mt"},
        {u"mu", u"143533", u"en-mu"},
        {u"mx", u"143468", u"es-mx"},
        {u"my", u"143473", u"en-my"},
        {u"ne", u"143534", u"fr-ne"},
        {u"ng", u"143561", u"en-ng"},
        {u"ni", u"143512", u"es-ni"},
        {u"nl", u"143452", u"nl-nl"},
        {u"no", u"143457", u"no-no"},
        {u"np", u"143484", u"ne-np"},
        {u"nz", u"143461", u"en-nz"},
        {u"om", u"143562", u"ar-om"},
        {u"pa", u"143485", u"es-pa"},
        {u"pe", u"143507", u"es-pe"},
        {u"ph", u"143474", u"en-ph"},
        {u"pk", u"143477", u"en-pk"},
        {u"pl", u"143478", u"pl-pl"},
        {u"pt", u"143453", u"pt-pt"},
        {u"py", u"143513", u"es-py"},
        {u"qa", u"143498", u"ar-qa"},
        {u"ro", u"143487", u"ro-ro"},
        {u"ru", u"143469", u"ru-ru"},
        {u"sa", u"143479", u"ar-sa"},
        {u"se", u"143456", u"sv-se"},
        {u"sg", u"143464", u"en-sg"},
        {u"si", u"143499", u"sl-si"},
        {u"sk", u"143496", u"sk-sk"},
        {u"sn", u"143535", u"fr-sn"},
        {u"sr", u"143554", u"en-sr"},
        {u"sv", u"143506", u"es-sv"},
        {u"th", u"143475", u"th-th"},
        {u"tn", u"143536", u"ar-tn"},
        {u"tr", u"143480", u"tr-tr"},
        {u"tw", u"143470", u"zh-tw"},
        {u"tz", u"143572", u"en-tz"},
        {u"ua", u"143492", u"uk-ua"},
        {u"ug", u"143537", u"en-ug"},
        {u"us", u"143441", u"en-us"},
        {u"uy", u"143514", u"es-uy"},
        {u"uz", u"143566", u"en-uz"},
        {u"ve", u"143502", u"es-ve"},
        {u"vg", u"143543", u"en-vg"},
        {u"vn", u"143471", u"vi-vn"},
        {u"ye", u"143571", u"en-ye"},
        {u"za", u"143472", u"en-za"},
};

// Compares by Unicode scalar values after canonical composition.
bool scalarLess(const QString &a, const QString &b) { return Platform::Text::scalarOrderLess(a, b); }

} // namespace

QString fullUpperCase(const QString &text) { return Platform::Text::uppercasedFull(text); }

QString fullLowerCase(const QString &text) { return Platform::Text::lowercasedFull(text); }

Storefront::Storefront(const QString &code, const QString &storefrontID, const QString &locale)
    : m_code(fullLowerCase(code)), m_storefrontID(storefrontID), m_locale(locale) {}

// Always names the market in English. A code ICU cannot name comes back as the uppercased code
// itself.
QString Storefront::name() const {
    const QString upper = fullUpperCase(m_code);
    const QString name = regionName(icu::Locale("en_US"), upper);
    return name.isEmpty() ? upper : name;
}

QString Storefront::flag() const {
    QString flag;
    // Each scalar of the uppercased code is shifted by a fixed offset. A result beyond 0x10FFFF,
    // the last Unicode scalar, is left out instead of producing an invalid character.
    for (const uint scalar : fullUpperCase(m_code).toUcs4()) {
        const char32_t shifted = scalar + 127397;
        if (shifted > 0x10FFFF)
            continue;
        flag += QString::fromUcs4(&shifted, 1);
    }
    return flag;
}

// The keys written here are the same ones fromJson reads.
QJsonObject Storefront::toJson() const {
    return QJsonObject{{QStringLiteral("code"), m_code},
                       {QStringLiteral("storefrontID"), m_storefrontID},
                       {QStringLiteral("locale"), m_locale}};
}

// Any field that is missing or not a string gives nothing. The values themselves are not checked
// against the table, and the record is passed to the Raw-tagged constructor rather than the one
// defined above.
std::optional<Storefront> Storefront::fromJson(const QJsonObject &record) {
    const QJsonValue code = record.value(QStringLiteral("code"));
    const QJsonValue storefrontID = record.value(QStringLiteral("storefrontID"));
    const QJsonValue locale = record.value(QStringLiteral("locale"));
    if (!code.isString() || !storefrontID.isString() || !locale.isString())
        return std::nullopt;
    return Storefront(Raw{}, code.toString(), storefrontID.toString(), locale.toString());
}

size_t qHash(const Storefront &storefront, size_t seed) noexcept {
    // All three fields feed the hash, in a fixed order, combined with the given seed.
    return qHashMulti(seed, storefront.code(), storefront.storefrontID(), storefront.locale());
}

namespace Storefronts {

const QList<Storefront> &table() {
    // Built on the first call; C++ guarantees the static is initialized once, even when several
    // threads call at the same time. The list keeps the table's row order.
    static const QList<Storefront> markets = [] {
        QList<Storefront> list;
        list.reserve(std::size(marketRows));
        for (const MarketRow &row : marketRows)
            list.append(Storefront(QString::fromUtf16(row.code), QString::fromUtf16(row.storefrontID),
                                   QString::fromUtf16(row.locale)));
        return list;
    }();
    return markets;
}

const QList<Storefront> &all() {
    // Each market's English name is computed once, not on each comparison. The stable sort leaves
    // markets with equal names in table order.
    static const QList<Storefront> byName = [] {
        struct Named {
            QString name;
            Storefront storefront;
        };
        QList<Named> named;
        for (const Storefront &s : table())
            named.append({s.name(), s});
        std::stable_sort(named.begin(), named.end(),
                         [](const Named &a, const Named &b) { return scalarLess(a.name, b.name); });
        QList<Storefront> list;
        for (const Named &n : named)
            list.append(n.storefront);
        return list;
    }();
    return byName;
}

const QHash<QString, Storefront> &byCode() {
    // The keys are the lowercased codes. The table's codes are distinct, so no insert replaces
    // another.
    static const QHash<QString, Storefront> map = [] {
        QHash<QString, Storefront> m;
        for (const Storefront &s : table())
            m.insert(s.code(), s);
        return m;
    }();
    return map;
}

const Storefront &unitedStates() {
    // The table has a "us" row, so the search lands on it. The reference points into the static
    // list, which is never modified afterwards.
    static const Storefront &us = *std::find_if(table().begin(), table().end(),
                                                [](const Storefront &s) { return s.code() == u"us"; });
    return us;
}

const Storefront &germany() {
    static const Storefront &de = *std::find_if(table().begin(), table().end(),
                                                [](const Storefront &s) { return s.code() == u"de"; });
    return de;
}

std::optional<Storefront> storefront(const QString &code) {
    const auto &map = byCode();
    // The lookup lowercases the code, so "US" and "us" find the same market.
    const auto it = map.constFind(fullLowerCase(code));
    if (it == map.constEnd())
        return std::nullopt;
    return *it;
}

Storefront current(const QLocale &locale) {
    // A locale without a territory, or with one outside the table, gets the United States market.
    // For de_AT the code "AT" is lowercased to "at" and finds that row.
    if (locale.territory() == QLocale::AnyTerritory)
        return unitedStates();
    return storefront(QLocale::territoryToCode(locale.territory())).value_or(unitedStates());
}

Storefront current() {
    // Uses the process's default QLocale at the time of the call.
    return current(QLocale());
}

} // namespace Storefronts

// Tries the name in the given locale first, then in en_US, and finally returns the uppercased code
// when neither has one.
QString countryName(const QString &storefrontCode, const QLocale &current) {
    const QString upper = fullUpperCase(storefrontCode);
    QString name = regionName(icuLocale(current), upper);
    if (name.isEmpty())
        name = regionName(icu::Locale("en_US"), upper);
    return name.isEmpty() ? upper : name;
}

QString countryName(const QString &storefrontCode) {
    // Uses the default QLocale at the time of the call.
    return countryName(storefrontCode, QLocale());
}

} // namespace AppStoreClient
