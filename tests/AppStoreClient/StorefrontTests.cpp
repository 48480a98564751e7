/*
 * Checks the storefront catalogue against a CSV fixture and pins down lookup, locale fallback,
 * name ordering, equality, JSON round-tripping, flag emoji and country-name fallback. table() must
 * match the fixture row by row. all() is a second list of the same 115 markets, sorted by English
 * name. A Storefront lowercases its code when constructed but keeps the code as written when read
 * from JSON, and equality covers code, storefront ID and locale together.
 */
#include "AppStoreClient/Storefront.h"

#include "TestData.h"

#include <QSet>
#include <gtest/gtest.h>

using namespace AppStoreClient;

TEST(Storefronts, TableHoldsTheExactMarkets) {
    // Each fixture row holds code, storefront ID and locale separated by commas; trimming first
    // stops a trailing newline from adding an empty row that would break the count of 115.
    const QList<QByteArray> rows = appStoreFixture(QStringLiteral("markets.csv")).trimmed().split('\n');
    ASSERT_EQ(rows.size(), 115);
    const QList<Storefront> &table = Storefronts::table();
    ASSERT_EQ(table.size(), 115);
    QSet<QString> ids;
    for (int i = 0; i < rows.size(); ++i) {
        const QList<QByteArray> cells = rows[i].split(',');
        ASSERT_EQ(cells.size(), 3);
        // Row i of the fixture must be entry i of table(), so inserting a market in the middle
        // shifts every later index, including the two checked below.
        EXPECT_EQ(table[i].code(), QString::fromUtf8(cells[0])) << "row " << i + 1;
        EXPECT_EQ(table[i].storefrontID(), QString::fromUtf8(cells[1])) << "row " << i + 1;
        EXPECT_EQ(table[i].locale(), QString::fromUtf8(cells[2])) << "row " << i + 1;
        // Collecting the IDs checks that no two markets share a storefront ID, since a duplicate
        // would shrink the set below 115.
        ids.insert(table[i].storefrontID());
    }
    EXPECT_EQ(ids.size(), 115);
    // byCode() holding 115 entries shows that no two codes collide either.
    EXPECT_EQ(Storefronts::byCode().size(), 115);
    EXPECT_EQ(Storefronts::unitedStates(), table[107]);
    EXPECT_EQ(Storefronts::germany(), table[27]);
    EXPECT_EQ(Storefronts::unitedStates(), Storefront("us", "143441", "en-us"));
    EXPECT_EQ(Storefronts::germany(), Storefront("de", "143443", "de-de"));
}

TEST(Storefronts, LookupByCode) {
    const struct {
        const char *input;
        const char *code;   // nullptr: no market
    } cases[] = {
        {"us", "us"}, {"US", "us"}, {"uS", "us"}, {"at", "at"}, {"GB", "gb"},
        {" us", nullptr}, {"us ", nullptr}, {"usa", nullptr}, {"", nullptr}, {"xx", nullptr},
    };
    // A null expected code means the lookup must fail. Matching ignores case over the whole
    // string, with no trimming of spaces and no prefix match.
    for (const auto &c : cases) {
        const auto found = Storefronts::storefront(QString::fromUtf8(c.input));
        if (!c.code) {
            EXPECT_FALSE(found.has_value()) << c.input;
            continue;
        }
        ASSERT_TRUE(found.has_value()) << c.input;
        EXPECT_EQ(found->code(), QString::fromUtf8(c.code));
    }
    // Austria shares the German locale, so a locale does not identify a single market.
    EXPECT_EQ(Storefronts::storefront("at")->locale(), "de-de");
    EXPECT_EQ(*Storefronts::storefront("US"), Storefronts::unitedStates());
}

TEST(Storefronts, CurrentFollowsTheRegionOfTheLocale) {
    // The market comes from the locale's territory, and unitedStates() is returned whenever that
    // territory has no entry.
    EXPECT_EQ(Storefronts::current(QLocale("en_GB")).code(), "gb");
    EXPECT_EQ(Storefronts::current(QLocale("de_AT")).code(), "at");
    // No region, a numeric region, a region without a market.
    EXPECT_EQ(Storefronts::current(QLocale::c()), Storefronts::unitedStates());
    EXPECT_EQ(Storefronts::current(QLocale("es_419")), Storefronts::unitedStates());
    EXPECT_EQ(Storefronts::current(QLocale("fr_CD")), Storefronts::unitedStates());
}

TEST(Storefronts, AllIsOrderedByEnglishName) {
    const QList<Storefront> &all = Storefronts::all();
    ASSERT_EQ(all.size(), 115);
    QSet<QString> codes;
    for (const Storefront &s : all)
        codes.insert(s.code());
    EXPECT_EQ(codes.size(), 115);
    for (int i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].name().toUcs4(), all[i].name().toUcs4()) << all[i - 1].name().toStdString();
    EXPECT_EQ(all.first().name(), "Algeria");
    EXPECT_EQ(Storefronts::unitedStates().name(), "United States");
    EXPECT_EQ(Storefronts::germany().name(), "Germany");
}

TEST(Storefront, ValueSemantics) {
    // The constructor lowercases the code, so this value equals germany() and, with an equal hash,
    // acts as the same key in a QHash or QSet.
    const Storefront upper("DE", "143443", "de-de");
    EXPECT_EQ(upper.code(), "de");
    EXPECT_EQ(upper.id(), "de");
    EXPECT_EQ(upper, Storefronts::germany());
    EXPECT_EQ(qHash(upper), qHash(Storefronts::germany()));
    // Changing only the storefront ID or only the locale breaks equality, so all three fields take
    // part in it.
    EXPECT_NE(Storefront("de", "", "de-de"), Storefronts::germany());
    EXPECT_NE(Storefront("de", "143443", "de-at"), Storefronts::germany());

    // Records keep the texts as read.
    const QJsonObject json = Storefronts::germany().toJson();
    // QJsonObject lists its keys in sorted order, so this fixes the exact set of three keys a
    // record holds.
    EXPECT_EQ(json.keys(), (QStringList{"code", "locale", "storefrontID"}));
    EXPECT_EQ(Storefront::fromJson(json), Storefronts::germany());
    const auto decoded = Storefront::fromJson({{"code", "DE"}, {"storefrontID", "143443"}, {"locale", "de-de"}});
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->code(), "DE");
    // A storefront ID given as a JSON number is rejected rather than turned into text, and a
    // missing key also yields no value.
    EXPECT_FALSE(Storefront::fromJson({{"code", "de"}, {"storefrontID", 143443}, {"locale", "de-de"}}));
    EXPECT_FALSE(Storefront::fromJson({{"code", "de"}, {"locale", "de-de"}}));
}

TEST(Storefront, FlagAndName) {
    // The flag is the pair of regional indicator symbols for the code's two letters.
    EXPECT_EQ(Storefronts::germany().flag(), QString::fromUcs4(U"\U0001F1E9\U0001F1EA"));
    EXPECT_EQ(Storefronts::unitedStates().flag(), QString::fromUcs4(U"\U0001F1FA\U0001F1F8"));
    // A scalar pushed beyond U+10FFFF is dropped.
    EXPECT_EQ(Storefront(QString::fromUcs4(U"a\U0010FFF0"), "1", "x").flag(), QString::fromUcs4(U"\U0001F1E6"));
    // An unknown code still builds a value, and its name falls back to the upper-cased code.
    EXPECT_EQ(Storefront("qq", "1", "x").name(), "QQ");
}

TEST(CountryName, CurrentLocaleThenEnglishThenCode) {
    EXPECT_EQ(countryName("de", QLocale("en_US")), "Germany");
    EXPECT_EQ(countryName("DE", QLocale("en_US")), "Germany");
    EXPECT_EQ(countryName("de", QLocale("de_DE")), "Deutschland");
    // Upper-case and lower-case codes resolve the same way. With the C locale the English name is
    // returned, and an unknown code falls back to its upper-cased self in any locale.
    EXPECT_EQ(countryName("us", QLocale::c()), "United States");
    EXPECT_EQ(countryName("qq", QLocale("de_DE")), "QQ");
    // Full upper-casing: "ß" becomes "SS".
    EXPECT_EQ(countryName(QString::fromUtf8("ßq"), QLocale("en_US")), "SSQ");
}
