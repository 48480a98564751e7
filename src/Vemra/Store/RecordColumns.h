#pragma once
// Each record type's table, described once: its columns after Z_PK in order,
// each with the record field it keeps. The table's definition (Schema.cpp), the
// column list, the SQL texts, binding a record to a statement and reading a row
// back are all derived from that one list (ModelContext.cpp). Used only inside
// the store; the format itself is described in ModelContext.h.
//
// How a value sits in its column follows from the field's type (Form<T>
// below): integers, Booleans (0/1), reals and text as they are; dates as
// milliseconds since 1970 UTC; optional fields NULL when absent; URLs as their
// full text; lists as JSON array text; the packed result list as a BLOB, NULL
// for the empty list. The owner's id (owner<Parent>(...)) is NULL when the
// record has no owner (0); deleting the owner deletes the row.
#include "Vemra/Store/AppListing.h"
#include "Vemra/Store/CompetitorApp.h"
#include "Vemra/Store/HintCacheEntry.h"
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/ListColumns.h"
#include "Vemra/Store/RankEvent.h"
#include "Vemra/Store/RankSnapshot.h"
#include "Vemra/Store/RecordTypes.h"
#include "Vemra/Store/SQLite.h"
#include "Vemra/Store/TermTopApps.h"
#include "Vemra/Store/TrackedApp.h"

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>

namespace Vemra::RecordColumns {

using SQLite::Statement;

// ---- how a field's value is stored ---------------------------------------------------

// Form<T>: bind(), read() and the column's declaration in the table's definition.
template <class T> struct Form;

// Declared column types.
inline constexpr char integerType[] = "INTEGER";
inline constexpr char realType[] = "REAL";
inline constexpr char textType[] = "TEXT";

template <class T> constexpr bool isOptional = false;
template <class T> constexpr bool isOptional<std::optional<T>> = true;

// Bound as it is; read by the statement's accessor for the column form. NOT
// NULL unless optional.
template <class T, auto readColumn, const char *sqlType> struct Plain {
    static void bind(Statement &s, int index, const T &value) { s.bind(index, value); }
    static T read(const Statement &s, int column) { return (s.*readColumn)(column); }
    static std::string declaration() { return std::string(sqlType) + (isOptional<T> ? "" : " NOT NULL"); }
};
template <> struct Form<qint64> : Plain<qint64, &Statement::int64, integerType> {};
template <> struct Form<bool> : Plain<bool, &Statement::boolean, integerType> {};
template <> struct Form<double> : Plain<double, &Statement::real, realType> {};
template <> struct Form<QString> : Plain<QString, &Statement::text, textType> {};
template <> struct Form<QDateTime> : Plain<QDateTime, &Statement::date, integerType> {};
template <>
struct Form<std::optional<qint64>> : Plain<std::optional<qint64>, &Statement::optionalInt64, integerType> {};
template <> struct Form<std::optional<double>> : Plain<std::optional<double>, &Statement::optionalReal, realType> {};
template <> struct Form<std::optional<QString>> : Plain<std::optional<QString>, &Statement::optionalText, textType> {};
template <>
struct Form<std::optional<QDateTime>> : Plain<std::optional<QDateTime>, &Statement::optionalDate, integerType> {};

// A list as JSON array text.
template <class T, QString (*toText)(const T &), T (*fromText)(const QString &)> struct JsonList {
    static void bind(Statement &s, int index, const T &value) { s.bind(index, toText(value)); }
    static T read(const Statement &s, int column) { return fromText(s.text(column)); }
    static std::string declaration() { return "TEXT NOT NULL"; }
};
template <> struct Form<QStringList> : JsonList<QStringList, ListColumns::fromStrings, ListColumns::toStrings> {};
template <> struct Form<QList<qint64>> : JsonList<QList<qint64>, ListColumns::fromIntegers, ListColumns::toIntegers> {};
template <> struct Form<QList<QUrl>> : JsonList<QList<QUrl>, ListColumns::fromURLs, ListColumns::toURLs> {};
template <>
struct Form<std::vector<TopAppEntry>>
    : JsonList<std::vector<TopAppEntry>, ListColumns::fromEntries, ListColumns::toEntries> {};

// An optional URL as its full text.
template <> struct Form<std::optional<QUrl>> {
    static void bind(Statement &s, int index, const std::optional<QUrl> &url) {
        s.bind(index, ListColumns::urlText(url));
    }
    static std::optional<QUrl> read(const Statement &s, int column) {
        return ListColumns::urlFromText(s.optionalText(column));
    }
    static std::string declaration() { return "TEXT"; }
};

// The packed result list: the empty list is stored as absent, never as a
// zero-length value.
template <> struct Form<std::optional<QByteArray>> {
    static void bind(Statement &s, int index, const std::optional<QByteArray> &packed) {
        if (packed && !packed->isEmpty())
            s.bind(index, *packed);
        else
            s.bindNull(index);
    }
    static std::optional<QByteArray> read(const Statement &s, int column) {
        if (s.isNull(column))
            return std::nullopt;
        return s.blob(column);
    }
    static std::string declaration() { return "BLOB"; }
};

template <class R> struct Table;

// The persistent id of the owner, a Parent; NULL for none (0).
template <class Parent> struct OwnerForm {
    static void bind(Statement &s, int index, PersistentID id) { id ? s.bind(index, id) : s.bindNull(index); }
    static PersistentID read(const Statement &s, int column) { return s.int64(column); }
    static std::string declaration() {
        return std::string("INTEGER REFERENCES ") + Table<Parent>::name + "(Z_PK) ON DELETE CASCADE";
    }
};
template <class F> constexpr bool isOwnerForm = false;
template <class Parent> constexpr bool isOwnerForm<OwnerForm<Parent>> = true;

// ---- columns -------------------------------------------------------------------------

// One column: its name and the field of R it keeps, in the form F.
template <class R, class T, class F> struct Column {
    static constexpr bool isOwner = isOwnerForm<F>;
    const char *name;
    T R::*field;
    void bind(Statement &s, int index, const R &record) const { F::bind(s, index, record.*field); }
    void read(const Statement &s, int column, R &record) const { record.*field = F::read(s, column); }
    static std::string declaration() { return F::declaration(); }
};

template <class R, class T> constexpr Column<R, T, Form<T>> column(const char *name, T R::*field) {
    return {name, field};
}
// The column holding the id of the record's owner, a Parent (see StoreChanges).
template <class Parent, class R>
constexpr Column<R, PersistentID, OwnerForm<Parent>> owner(const char *name, PersistentID R::*field) {
    return {name, field};
}

// ---- the tables ------------------------------------------------------------------------
//
// Table<R>: the record's type and table, the columns of its unique key (a
// comma-separated list, or nullptr) and its columns after Z_PK in table order.

template <> struct Table<TrackedApp> {
    static constexpr RecordType type = RecordType::TrackedApp;
    static constexpr const char *name = "ZTRACKEDAPP";
    static constexpr const char *uniqueKey = "ZADAMID";
    using R = TrackedApp;
    static constexpr std::tuple columns{
        column("ZADAMID", &R::adamID),
        column("ZNAME", &R::name),
        column("ZDEVELOPER", &R::developer),
        column("ZICONURL", &R::iconURL),
        column("ZBUNDLEID", &R::bundleID),
        column("ZSUBTITLE", &R::subtitle),
        column("ZGENRES", &R::genres),
        column("ZADDEDAT", &R::addedAt),
        column("ZFACTSCHECKEDAT", &R::factsCheckedAt),
        column("ZSTOREFRONTCODE", &R::storefrontCode),
        column("ZSTOREFRONTCODES", &R::storefrontCodes),
        column("ZCOMPETITORIDS", &R::competitorIDs),
    };
};

template <> struct Table<Keyword> {
    static constexpr RecordType type = RecordType::Keyword;
    static constexpr const char *name = "ZKEYWORD";
    static constexpr const char *uniqueKey = nullptr;
    using R = Keyword;
    static constexpr std::tuple columns{
        column("ZTERM", &R::term),
        column("ZSTOREFRONTCODE", &R::storefrontCode),
        column("ZCREATEDAT", &R::createdAt),
        column("ZISPAUSED", &R::isPaused),
        column("ZDIFFICULTY", &R::difficulty),
        column("ZPOPULARITY", &R::popularity),
        column("ZMETRICSUPDATEDAT", &R::metricsUpdatedAt),
        column("ZDIFFICULTYUPDATEDAT", &R::difficultyUpdatedAt),
        column("ZPOPULARITYUPDATEDAT", &R::popularityUpdatedAt),
        owner<TrackedApp>("ZAPP", &R::appID),
    };
};

template <> struct Table<RankSnapshot> {
    static constexpr RecordType type = RecordType::RankSnapshot;
    static constexpr const char *name = "ZRANKSNAPSHOT";
    static constexpr const char *uniqueKey = nullptr;
    using R = RankSnapshot;
    static constexpr std::tuple columns{
        column("ZFETCHEDAT", &R::fetchedAt),
        column("ZPOSITION", &R::position),
        column("ZTOTALRESULTS", &R::totalResults),
        column("ZRESULTIDS", &R::resultIDs),
        owner<Keyword>("ZKEYWORD", &R::keywordID),
    };
};

template <> struct Table<RankEvent> {
    static constexpr RecordType type = RecordType::RankEvent;
    static constexpr const char *name = "ZRANKEVENT";
    static constexpr const char *uniqueKey = nullptr;
    using R = RankEvent;
    static constexpr std::tuple columns{
        column("ZAT", &R::at),
        column("ZKINDRAWVALUE", &R::kindRawValue),
        column("ZFROMPOSITION", &R::fromPosition),
        column("ZTOPOSITION", &R::toPosition),
        column("ZNOTIFIED", &R::notified),
        owner<Keyword>("ZKEYWORD", &R::keywordID),
    };
};

template <> struct Table<KeywordSuggestion> {
    static constexpr RecordType type = RecordType::KeywordSuggestion;
    static constexpr const char *name = "ZKEYWORDSUGGESTION";
    static constexpr const char *uniqueKey = nullptr;
    using R = KeywordSuggestion;
    static constexpr std::tuple columns{
        column("ZTERM", &R::term),
        column("ZSTOREFRONTCODE", &R::storefrontCode),
        column("ZSOURCESRAW", &R::sourcesRaw),
        column("ZAUTOCOMPLETERANK", &R::autocompleteRank),
        column("ZSCORE", &R::score),
        column("ZDISCOVEREDAT", &R::discoveredAt),
        column("ZDIFFICULTY", &R::difficulty),
        column("ZPOPULARITY", &R::popularity),
        column("ZMETRICSUPDATEDAT", &R::metricsUpdatedAt),
        column("ZDIFFICULTYUPDATEDAT", &R::difficultyUpdatedAt),
        column("ZPOPULARITYUPDATEDAT", &R::popularityUpdatedAt),
        column("ZDIFFICULTYPARTS", &R::difficultyParts),
        column("ZPOSITION", &R::position),
        column("ZPOSITIONCHECKEDAT", &R::positionCheckedAt),
        column("ZISDISMISSED", &R::isDismissed),
        column("ZISBRANDLIKE", &R::isBrandLike),
        column("ZISSTALE", &R::isStale),
        owner<TrackedApp>("ZAPP", &R::appID),
    };
};

template <> struct Table<CompetitorApp> {
    static constexpr RecordType type = RecordType::CompetitorApp;
    static constexpr const char *name = "ZCOMPETITORAPP";
    static constexpr const char *uniqueKey = nullptr;
    using R = CompetitorApp;
    static constexpr std::tuple columns{
        column("ZADAMID", &R::adamID),
        column("ZNAME", &R::name),
        column("ZDEVELOPER", &R::developer),
        column("ZSUBTITLE", &R::subtitle),
        column("ZICONURL", &R::iconURL),
        column("ZADDEDAT", &R::addedAt),
        column("ZDESCRIPTIONTEXT", &R::descriptionText),
        column("ZVERSION", &R::version),
        column("ZRELEASENOTES", &R::releaseNotes),
        column("ZCURRENTVERSIONRELEASEDATE", &R::currentVersionReleaseDate),
        column("ZSCREENSHOTURLS", &R::screenshotURLs),
        column("ZAVERAGERATING", &R::averageRating),
        column("ZRATINGCOUNT", &R::ratingCount),
        column("ZGENRES", &R::genres),
        column("ZFORMATTEDPRICE", &R::formattedPrice),
        column("ZMINIMUMOSVERSION", &R::minimumOSVersion),
        column("ZSELLERURL", &R::sellerURL),
        column("ZSTOREURL", &R::storeURL),
        column("ZLASTFETCHEDAT", &R::lastFetchedAt),
        owner<TrackedApp>("ZAPP", &R::appID),
    };
};

template <> struct Table<TermTopApps> {
    static constexpr RecordType type = RecordType::TermTopApps;
    static constexpr const char *name = "ZTERMTOPAPPS";
    static constexpr const char *uniqueKey = "ZTERM, ZSTOREFRONTCODE";
    using R = TermTopApps;
    static constexpr std::tuple columns{
        column("ZTERM", &R::term),
        column("ZSTOREFRONTCODE", &R::storefrontCode),
        column("ZFETCHEDAT", &R::fetchedAt),
        column("ZENTRIES", &R::entries),
        column("ZRESULTIDS", &R::resultIDs),
    };
};

template <> struct Table<HintCacheEntry> {
    static constexpr RecordType type = RecordType::HintCacheEntry;
    static constexpr const char *name = "ZHINTCACHEENTRY";
    static constexpr const char *uniqueKey = "ZPREFIX, ZSTOREFRONTCODE";
    using R = HintCacheEntry;
    static constexpr std::tuple columns{
        column("ZPREFIX", &R::prefix),
        column("ZSTOREFRONTCODE", &R::storefrontCode),
        column("ZHINTS", &R::hints),
        column("ZFETCHEDAT", &R::fetchedAt),
    };
};

template <> struct Table<AppListing> {
    static constexpr RecordType type = RecordType::AppListing;
    static constexpr const char *name = "ZAPPLISTING";
    static constexpr const char *uniqueKey = nullptr;
    using R = AppListing;
    static constexpr std::tuple columns{
        column("ZSTOREFRONTCODE", &R::storefrontCode),
        column("ZNAME", &R::name),
        column("ZSUBTITLE", &R::subtitle),
        column("ZKEYWORDFIELD", &R::keywordField),
        column("ZUPDATEDAT", &R::updatedAt),
        owner<TrackedApp>("ZAPP", &R::appID),
    };
};

// ---- what follows from a table -------------------------------------------------------

// The number of columns after Z_PK.
template <class R> constexpr int columnCount = int(std::tuple_size_v<decltype(Table<R>::columns)>);

// The column names after Z_PK, in table order.
template <class R> constexpr std::array<const char *, size_t(columnCount<R>)> columnNames() {
    return std::apply([](const auto &...c) { return std::array<const char *, sizeof...(c)>{c.name...}; },
                      Table<R>::columns);
}

// The owner column, or nullptr for a record type without an owner.
template <class R> constexpr const char *ownerColumn() {
    return std::apply(
        [](const auto &...c) {
            const char *found = nullptr;
            ((found = c.isOwner ? c.name : found), ...);
            return found;
        },
        Table<R>::columns);
}

// The record's owner (0 for none, and for a record type without an owner).
template <class R> PersistentID ownerOf(const R &record) {
    PersistentID found = 0;
    const auto take = [&](const auto &c) {
        if constexpr (std::decay_t<decltype(c)>::isOwner)
            found = record.*c.field;
    };
    std::apply([&](const auto &...c) { (take(c), ...); }, Table<R>::columns);
    return found;
}

// The CREATE TABLE statement: Z_PK, then each column with its declaration; a
// unique key of one column is declared on the column, a longer one after them.
template <class R> std::string createTable() {
    using T = Table<R>;
    const std::string key = T::uniqueKey ? T::uniqueKey : "";
    const bool keyOfOneColumn = !key.empty() && key.find(',') == std::string::npos;
    std::string sql = std::string("CREATE TABLE ") + T::name + " (\n  Z_PK INTEGER PRIMARY KEY AUTOINCREMENT";
    const auto declare = [&](const auto &c) {
        sql += std::string(",\n  ") + c.name + " " + c.declaration();
        if (keyOfOneColumn && key == c.name)
            sql += " UNIQUE";
    };
    std::apply([&](const auto &...c) { (declare(c), ...); }, T::columns);
    if (!key.empty() && !keyOfOneColumn)
        sql += ",\n  UNIQUE (" + key + ")";
    return sql + "\n);\n";
}

// Binds the record's fields to parameters 1..n.
template <class R> void bind(Statement &s, const R &record) {
    std::apply(
        [&](const auto &...c) {
            int index = 1;
            (c.bind(s, index++, record), ...);
        },
        Table<R>::columns);
}

// The record of the current row: Z_PK in column 0, then the columns in order.
template <class R> R read(const Statement &s) {
    R record;
    record.persistentID = s.int64(0);
    std::apply(
        [&](const auto &...c) {
            int column = 1;
            (c.read(s, column++, record), ...);
        },
        Table<R>::columns);
    return record;
}

} // namespace Vemra::RecordColumns
