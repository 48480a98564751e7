// The stored format does not drift: a store written by an earlier build of the
// store layer (tests/data/Vemra/Store/records-v1.store, with its schema and every
// raw column value listed in records-v1.dump.txt) reads back as the records it
// was written from, and writing those records again gives the same schema and
// the same raw values, column by column.
#include "StoreTestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <tuple>

using namespace Vemra;
using namespace StoreTest;

namespace {

// Both paths are fixed at build time from VEMRA_TEST_DATA_DIR. The store is only ever copied out
// (see openFixture), while the dump text is compared byte for byte with dump() output and
// rewritten only by the disabled fixture writer.
const QString fixtureStore = QStringLiteral(VEMRA_TEST_DATA_DIR "/Vemra/Store/records-v1.store");
const QString fixtureDump = QStringLiteral(VEMRA_TEST_DATA_DIR "/Vemra/Store/records-v1.dump.txt");

// Every record type, each list in relation order.
using Records = std::tuple<std::vector<TrackedApp>, std::vector<Keyword>, std::vector<RankSnapshot>,
                           std::vector<RankEvent>, std::vector<KeywordSuggestion>, std::vector<CompetitorApp>,
                           std::vector<TermTopApps>, std::vector<HintCacheEntry>, std::vector<AppListing>>;

// Calls `f` once per vector, in the tuple's order, by folding over the comma operator. readAll
// fetches in this order, and the rewrite test inserts in it, so apps are written before the
// keywords that point at them and keywords before snapshots and events.
template <class F> void forEachType(Records &records, F &&f) {
    std::apply([&](auto &...rows) { (f(rows), ...); }, records);
}

// Every date is built in UTC, so neither the stored values nor show() output depend on the
// machine's time zone.
QDateTime utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0) {
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, ms), Qt::UTC);
}

// Records with every kind of value: optionals set and absent, dates before 1970,
// with milliseconds and far ahead, lists empty and full, packed lists present,
// empty and of odd length, text in several scripts with combining marks and
// emoji, integers at the 64-bit limits, and relations present and absent.
// Written through one writer, with an insert that rewrites a row of the same
// unique key and an update among them.
Records writeSample(ModelContext &context) {
    Records records;
    auto &[apps, keywords, snapshots, events, suggestions, competitors, topApps, hints, listings] = records;
    auto w = context.writer();
    // Takes the record by value and inserts it, which fills in its persistentID. It then pushes
    // that copy with its id into the expected list and returns the id for later relation fields. A
    // failed insert is still pushed, so it also surfaces later as a mismatch.
    const auto insert = [&](auto &list, auto record) {
        EXPECT_TRUE(w.insert(record)) << w.error().message.toStdString();
        list.push_back(record);
        return record.persistentID;
    };

    TrackedApp full;
    full.adamID = 1'234'567'890;
    full.name = QStringLiteral("Caf\u00e9 Cr\u00e8me \u2014 \u65e5\u672c\u8a9e \U0001F680");
    full.developer = QStringLiteral("Ac\u0301me \"Labs\"\n\u0645\u062e\u062a\u0628\u0631");
    full.iconURL = QUrl(QStringLiteral("https://example.com/\u00fc/icon 1.png?size=512&x=\u00e9"));
    full.bundleID = QStringLiteral("com.acme.caf\u00e9");
    // A null QString on purpose. Note that show() prints a null and an empty string the same way,
    // so only the raw dump tells them apart.
    full.subtitle = QString();
    full.genres = {QStringLiteral("Photo & Video"), QStringLiteral("\u5199\u771f"), QString()};
    full.addedAt = utc(2026, 3, 1, 9, 30, 15, 123);
    // One millisecond before the epoch, so the stored time is a negative offset that still carries
    // milliseconds.
    full.factsCheckedAt = utc(1969, 12, 31, 23, 59, 59, 999);
    full.storefrontCode = QStringLiteral("de");
    full.storefrontCodes = {QStringLiteral("de"), QStringLiteral("jp"), QStringLiteral("us")};
    // Both 64-bit extremes plus -1 and 0 in one list, so an encoding that narrows or drops signs
    // changes the dump.
    full.competitorIDs = {std::numeric_limits<qint64>::max(), -1, 0};
    const PersistentID fullApp = insert(apps, full);

    TrackedApp bare;
    // Only these three fields are set. Everything else keeps its default, and the round trip
    // checks that defaults stay absent or empty.
    bare.adamID = std::numeric_limits<qint64>::min();
    bare.addedAt = utc(2100, 1, 1);
    bare.storefrontCode = QString();
    insert(apps, bare);

    Keyword measured;
    measured.term = QStringLiteral("foto bearbeiten \u00e4\u00f6\u00fc");
    measured.storefrontCode = QStringLiteral("de");
    measured.createdAt = utc(2026, 3, 2, 8);
    measured.appID = fullApp;
    const PersistentID measuredID = insert(keywords, measured);
    // Changed after its insert, in the same unit.
    Keyword &changed = keywords.back();
    // `changed` is a reference into `keywords` and is valid only until the next push_back may
    // reallocate. It is used up to the update below, which rewrites the row inserted just above,
    // so the expected list holds the changed values.
    changed.isPaused = true;
    // Zero, not absent, so a store that mixes up 0 and a missing value is caught.
    changed.difficulty = 0;
    changed.popularity = 87;
    changed.metricsUpdatedAt = utc(2026, 3, 3, 7, 0, 0, 1);
    changed.difficultyUpdatedAt = utc(2026, 3, 3, 7);
    // Exactly the epoch: a zero time value that must still read back as present.
    changed.popularityUpdatedAt = utc(1970, 1, 1);
    EXPECT_TRUE(w.update(changed)) << w.error().message.toStdString();

    Keyword plain;
    plain.term = QStringLiteral("photo");
    plain.storefrontCode = QStringLiteral("us");
    plain.createdAt = utc(2026, 3, 2, 8, 0, 0, 500);
    plain.appID = fullApp;
    const PersistentID plainID = insert(keywords, plain);

    // No appID is set, so this row keeps a null relation. Its term and storefront are null
    // strings.
    Keyword orphan;   // no app
    orphan.term = QString();
    orphan.storefrontCode = QString();
    orphan.createdAt = utc(2026, 3, 2);
    insert(keywords, orphan);

    // 9'007'199'254'740'993 is 2^53 + 1, the smallest integer a double cannot hold. Any pass
    // through floating point would turn it into 2^53, both as totalResults and inside the packed
    // list.
    RankSnapshot ranked(utc(2026, 3, 4, 6, 0, 0, 42), 3, 9'007'199'254'740'993LL,
                        packResultIDs({1, -2, 9'007'199'254'740'993LL, std::numeric_limits<qint64>::min()}));
    ranked.keywordID = measuredID;
    insert(snapshots, ranked);
    RankSnapshot unranked(utc(2026, 3, 4, 6), std::nullopt, 0, std::nullopt);
    unranked.keywordID = measuredID;
    insert(snapshots, unranked);
    RankSnapshot emptyList(utc(2026, 3, 5, 6), 0, 12, QByteArray(""));   // stored as absent
    emptyList.keywordID = plainID;
    insert(snapshots, emptyList);
    // Nine raw bytes not made by packResultIDs. The store must keep a packed value of a length it
    // would not produce unchanged. keywordID is left unset.
    RankSnapshot odd(utc(2026, 3, 6, 6), std::nullopt, 1, QByteArray("\x01\x00\x00\x00\x00\x00\x00\x00\xff", 9));
    insert(snapshots, odd);   // no keyword

    RankEvent moved(utc(2026, 3, 4, 6, 0, 1), QStringLiteral("improved"), 12, 3, true);
    moved.keywordID = measuredID;
    insert(events, moved);
    // A kind text with a non-ASCII arrow, so kindRawValue is checked to come back exactly as
    // written. Both positions are absent.
    RankEvent entered(utc(2026, 3, 5, 6), QStringLiteral("entered\u2191"), std::nullopt, std::nullopt, false);
    entered.keywordID = plainID;
    insert(events, entered);

    KeywordSuggestion rich;
    rich.term = QStringLiteral("\u0431\u0430\u043d\u044f \U0001F9D6");
    rich.storefrontCode = QStringLiteral("ru");
    rich.sourcesRaw = {QStringLiteral("autocomplete"), QStringLiteral("competitor")};
    rich.autocompleteRank = 1;
    // 0.1 + 0.2 is 0.30000000000000004. show() prints 17 significant digits, so any precision lost
    // in the stored real changes the comparison.
    rich.score = 0.1 + 0.2;
    rich.discoveredAt = utc(2026, 3, 7, 10, 11, 12, 13);
    rich.difficulty = 55;
    rich.popularity = 0;
    rich.metricsUpdatedAt = utc(2026, 3, 7, 11);
    rich.difficultyUpdatedAt = utc(2026, 3, 7, 12);
    rich.popularityUpdatedAt = utc(2026, 3, 7, 13);
    // A negative part among the parts, so the stored list must keep signs.
    rich.difficultyParts = {10, 20, 30, -40};
    rich.position = 101;
    rich.positionCheckedAt = utc(2026, 3, 8);
    rich.isDismissed = true;
    rich.isBrandLike = false;
    rich.isStale = true;
    rich.appID = fullApp;
    insert(suggestions, rich);
    KeywordSuggestion lean;
    lean.term = QStringLiteral("x");
    lean.storefrontCode = QStringLiteral("us");
    // A tiny negative real whose digits survive only a full-precision round trip.
    lean.score = -1e-300;
    lean.discoveredAt = utc(2026, 3, 7);
    lean.isBrandLike = true;
    lean.appID = fullApp;
    insert(suggestions, lean);

    CompetitorApp detailed;
    detailed.adamID = std::numeric_limits<qint64>::max();
    detailed.name = QStringLiteral("\u00c9clair \u2013 \uD55C\uAD6D\uC5B4");
    detailed.developer = QStringLiteral("Dev\tTab");
    detailed.subtitle = QStringLiteral("Sub \u2122");
    detailed.iconURL = QUrl(QStringLiteral("https://example.com/a.png"));
    detailed.addedAt = utc(2026, 3, 9, 1, 2, 3, 4);
    // A newline, a U+2028 line separator and a backslash. In the dump, quoted() escapes the
    // backslash and the newline, while U+2028 passes through as is.
    detailed.descriptionText = QStringLiteral("Line one\nLine two \u2028 \\ end");
    detailed.version = QStringLiteral("2.0.1");
    detailed.releaseNotes = QString();
    detailed.currentVersionReleaseDate = utc(2026, 2, 28, 23, 59, 59, 999);
    detailed.screenshotURLs = {QUrl(QStringLiteral("https://example.com/s1.png")),
                               QUrl(QStringLiteral("https://example.com/\u00df 2.png"))};
    detailed.averageRating = 4.7;
    detailed.ratingCount = 0;
    detailed.genres = {QStringLiteral("Games")};
    // A no-break space and a euro sign, both multi-byte in UTF-8.
    detailed.formattedPrice = QStringLiteral("1,99\u00a0\u20ac");
    detailed.minimumOSVersion = QStringLiteral("15.0");
    detailed.sellerURL = QUrl(QStringLiteral("https://acme.example/"));
    detailed.storeURL = QUrl(QStringLiteral("https://apps.example.com/app/id1?l=de"));
    detailed.lastFetchedAt = utc(2026, 3, 10);
    detailed.appID = fullApp;
    insert(competitors, detailed);
    CompetitorApp sparse;
    sparse.adamID = 5;
    sparse.name = QStringLiteral("S");
    sparse.addedAt = utc(2026, 3, 9);
    sparse.appID = fullApp;
    insert(competitors, sparse);

    // Inserted twice under the same (term, storefront): the second rewrites the row.
    TermTopApps first(QStringLiteral("photo editor"), QStringLiteral("us"), utc(2026, 3, 1),
                      {TopAppEntry{1, QStringLiteral("Old"), QStringLiteral("Old Dev"), std::nullopt, std::nullopt}},
                      packResultIDs({1}));
    // Not added to `topApps`: `latest` replaces this row under the same key, so only latest's
    // values may read back.
    EXPECT_TRUE(w.insert(first)) << w.error().message.toStdString();
    TermTopApps latest(QStringLiteral("photo editor"), QStringLiteral("us"), utc(2026, 3, 11, 5, 6, 7, 8),
                       {TopAppEntry{42, QStringLiteral("Caf\u00e9"), QStringLiteral("\u00c5"),
                                    QUrl(QStringLiteral("https://example.com/\u00fc.png")), 1234},
                        TopAppEntry{-7, QString(), QString(), std::nullopt, 0},
                        TopAppEntry{7, QStringLiteral("N"), QStringLiteral("D"), std::nullopt, std::nullopt}},
                       packResultIDs({42, -7, 7}));
    insert(topApps, latest);
    // No entries and no packed list: the empty case of both.
    TermTopApps nothing(QStringLiteral("\u00e9cole"), QStringLiteral("fr"), utc(2026, 3, 12), {}, std::nullopt);
    insert(topApps, nothing);

    // A duplicate hint is included, so the hint list must keep duplicates and order rather than
    // behave as a set.
    insert(hints, HintCacheEntry(QStringLiteral("ph"), QStringLiteral("us"),
                                 {QStringLiteral("photo"), QStringLiteral("photo"), QStringLiteral("ph\u00f6n")},
                                 utc(2026, 3, 13, 0, 0, 0, 1)));
    // An emoji prefix, no hints and a date before 1970.
    insert(hints, HintCacheEntry(QStringLiteral("\U0001F600"), QStringLiteral("jp"), {}, utc(1960, 6, 1)));

    AppListing listing(QStringLiteral("de"), QStringLiteral("Caf\u00e9 \u2014 Fotos"), QStringLiteral("Sch\u00f6n"),
                       QStringLiteral("foto,bild,\u00e4"), utc(2026, 3, 14, 15, 16, 17, 18));
    listing.appID = fullApp;
    insert(listings, listing);
    // Every string left null, to cover a listing with no text at all.
    AppListing blank(QString(), QString(), QString(), QString(), utc(2026, 3, 14));
    blank.appID = fullApp;
    insert(listings, blank);

    // One save commits every insert, the update and the key rewrite together. The records are
    // returned even if it fails, so later comparisons fail visibly.
    EXPECT_TRUE(w.save()) << w.error().message.toStdString();
    return records;
}

// ---- reading records field by field ------------------------------------------------

QString show(qint64 v) { return QString::number(v); }
QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
// 17 significant digits are enough to tell any two doubles apart.
QString show(double v) { return QString::number(v, 'g', 17); }
// Quotes set a present string apart from "absent". A null and an empty QString both print as "".
QString show(const QString &v) { return u'"' + v + u'"'; }
// Converting to UTC first makes the same instant compare equal whatever zone it carries, and
// ISODateWithMs keeps the milliseconds visible.
QString show(const QDateTime &v) { return v.toUTC().toString(Qt::ISODateWithMs); }
// FullyEncoded percent-encodes non-ASCII and spaces, so URLs compare by one exact encoded form.
QString show(const QUrl &v) { return v.toString(QUrl::FullyEncoded); }
// Hex keeps the comparison byte-exact, including zero bytes.
QString show(const QByteArray &v) { return QString::fromLatin1(v.toHex()); }
template <class T> QString show(const std::optional<T> &v) { return v ? show(*v) : QStringLiteral("absent"); }
// Lists print in order, so a reordering shows as a difference.
template <class T> QString show(const QList<T> &v) {
    QStringList items;
    for (const T &item : v)
        items.append(show(item));
    return u'[' + items.join(u", ") + u']';
}
QString show(const std::vector<TopAppEntry> &v) {
    QStringList items;
    for (const TopAppEntry &e : v)
        items.append(QStringList{show(e.adamID), show(e.name), show(e.developer), show(e.iconURL), show(e.ratingCount)}
                         .join(u' '));
    return u'[' + items.join(u", ") + u']';
}
// Expands each value through the matching show() overload, in argument order.
template <class... T> QStringList fields(const T &...values) { return {show(values)...}; }

// The order listed here is the order compared. A field left out of a fieldsOf overload is never
// checked by these tests.
QStringList fieldsOf(const TrackedApp &r) {
    return fields(r.persistentID, r.adamID, r.name, r.developer, r.iconURL, r.bundleID, r.subtitle, r.genres,
                  r.addedAt, r.factsCheckedAt, r.storefrontCode, r.storefrontCodes, r.competitorIDs);
}
QStringList fieldsOf(const Keyword &r) {
    return fields(r.persistentID, r.term, r.storefrontCode, r.createdAt, r.isPaused, r.difficulty, r.popularity,
                  r.metricsUpdatedAt, r.difficultyUpdatedAt, r.popularityUpdatedAt, r.appID);
}
QStringList fieldsOf(const RankSnapshot &r) {
    // The empty packed list is kept as absent.
    const auto packed = r.resultIDs && r.resultIDs->isEmpty() ? std::nullopt : r.resultIDs;
    return fields(r.persistentID, r.fetchedAt, r.position, r.totalResults, packed, r.keywordID);
}
QStringList fieldsOf(const RankEvent &r) {
    return fields(r.persistentID, r.at, r.kindRawValue, r.fromPosition, r.toPosition, r.notified, r.keywordID);
}
QStringList fieldsOf(const KeywordSuggestion &r) {
    return fields(r.persistentID, r.term, r.storefrontCode, r.sourcesRaw, r.autocompleteRank, r.score,
                  r.discoveredAt, r.difficulty, r.popularity, r.metricsUpdatedAt, r.difficultyUpdatedAt,
                  r.popularityUpdatedAt, r.difficultyParts, r.position, r.positionCheckedAt, r.isDismissed,
                  r.isBrandLike, r.isStale, r.appID);
}
QStringList fieldsOf(const CompetitorApp &r) {
    return fields(r.persistentID, r.adamID, r.name, r.developer, r.subtitle, r.iconURL, r.addedAt,
                  r.descriptionText, r.version, r.releaseNotes, r.currentVersionReleaseDate, r.screenshotURLs,
                  r.averageRating, r.ratingCount, r.genres, r.formattedPrice, r.minimumOSVersion, r.sellerURL,
                  r.storeURL, r.lastFetchedAt, r.appID);
}
QStringList fieldsOf(const TermTopApps &r) {
    // The same normalization as for snapshots: an empty packed list counts as absent.
    const auto packed = r.resultIDs && r.resultIDs->isEmpty() ? std::nullopt : r.resultIDs;
    return fields(r.persistentID, r.term, r.storefrontCode, r.fetchedAt, r.entries, packed);
}
QStringList fieldsOf(const HintCacheEntry &r) {
    return fields(r.persistentID, r.prefix, r.storefrontCode, r.hints, r.fetchedAt);
}
QStringList fieldsOf(const AppListing &r) {
    return fields(r.persistentID, r.storefrontCode, r.name, r.subtitle, r.keywordField, r.updatedAt, r.appID);
}

// Compares by index, so fetchAll must return rows in the order they were written. ASSERT_EQ
// returns only from this function, so a size mismatch skips this type's field checks while the
// other types are still compared. Joining with newlines gives a line-by-line diff per record.
template <class R> void expectSameRecords(const std::vector<R> &actual, const std::vector<R> &expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i)
        EXPECT_EQ(fieldsOf(actual[i]).join(u'\n').toStdString(), fieldsOf(expected[i]).join(u'\n').toStdString());
}

// A failed fetch fails the test through read() and leaves that type's list empty.
Records readAll(const ModelContext &context) {
    Records records;
    forEachType(records, [&](auto &rows) {
        using R = typename std::decay_t<decltype(rows)>::value_type;
        // The record type is the element type of the vector being filled.
        rows = read(context.fetchAll<R>());
    });
    return records;
}

// ---- the raw store -----------------------------------------------------------------

QString quoted(const QString &text) {
    QString out = text;
    // Backslashes are escaped first. Otherwise the backslashes added for quotes, newlines and tabs
    // would be doubled. A carriage return and other control characters pass through unescaped.
    out.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    out.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
    return u'"' + out + u'"';
}

// Labels each value with its SQLite storage class, so the same number stored as integer, real or
// text gives different dump lines.
QString rawValue(sqlite3_stmt *s, int column) {
    switch (sqlite3_column_type(s, column)) {
    case SQLITE_NULL:
        return QStringLiteral("null");
    case SQLITE_INTEGER:
        return QStringLiteral("integer ") + QString::number(sqlite3_column_int64(s, column));
    case SQLITE_FLOAT:
        // Full precision, as in show(double).
        return QStringLiteral("real ") + QString::number(sqlite3_column_double(s, column), 'g', 17);
    case SQLITE_TEXT:
        return QStringLiteral("text ") +
               quoted(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(s, column)),
                                        sqlite3_column_bytes(s, column)));
    // Only SQLITE_BLOB is left here. A zero-length blob yields a null pointer with size 0 and
    // prints as x''.
    default: {
        const QByteArray bytes(static_cast<const char *>(sqlite3_column_blob(s, column)),
                               sqlite3_column_bytes(s, column));
        return QStringLiteral("blob x'") + QString::fromLatin1(bytes.toHex()) + u'\'';
    }
    }
}

// Each row of `sql`, its columns as "name value" lines.
void dumpRows(sqlite3 *db, const QByteArray &sql, const QString &heading, QStringList &out) {
    sqlite3_stmt *s = nullptr;
    // On a failed prepare `s` stays null, so returning early through ASSERT leaves nothing to
    // finalize.
    ASSERT_EQ(sqlite3_prepare_v2(db, sql.constData(), -1, &s, nullptr), SQLITE_OK) << sql.constData();
    // The loop ends on any result other than a row, including an error. sqlite3_finalize then
    // returns that error, which the expectation below reports.
    while (sqlite3_step(s) == SQLITE_ROW) {
        out.append(heading);
        for (int c = 0; c < sqlite3_column_count(s); ++c)
            out.append(QStringLiteral("  %1 %2").arg(QString::fromUtf8(sqlite3_column_name(s, c)), rawValue(s, c)));
    }
    EXPECT_EQ(sqlite3_finalize(s), SQLITE_OK);
}

// The header, the schema (every entry of sqlite_master with its SQL text) and
// every row of every table but SQLite's own, with the raw type and value of each
// column.
std::string dump(const ModelContext &context) {
    sqlite3 *db = context.database().handle();
    QStringList out;
    dumpRows(db, "PRAGMA application_id", QStringLiteral("application_id"), out);
    dumpRows(db, "PRAGMA user_version", QStringLiteral("user_version"), out);
    // Ordering by type and then name keeps the schema listing stable whatever order the entries
    // were created in.
    dumpRows(db, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY type, name", QStringLiteral("schema"),
             out);
    QStringList tables;
    // The table names are all collected before any rows are dumped. LIKE 'sqlite%' drops every
    // table whose name starts with "sqlite", whatever its case.
    SQLite::Statement names(context.database(), "SELECT name FROM sqlite_master WHERE type = 'table' "
                                                "AND name NOT LIKE 'sqlite%' ORDER BY name");
    while (names.step() == SQLITE_ROW)
        tables.append(names.text(0));
    for (const QString &table : tables)
        dumpRows(db, "SELECT * FROM " + table.toUtf8() + " ORDER BY Z_PK", table, out);
    // The trailing newline matches the end of the committed dump file.
    return (out.join(u'\n') + u'\n').toStdString();
}

std::string readText(const QString &path) {
    QFile file(path);
    // A missing file fails the test and gives empty text, which then also fails the comparison.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll().toStdString();
}

class StoredFormat : public ::testing::Test {
protected:
    std::unique_ptr<ModelContainer> open(const QString &name) {
        StoreError error;
        // The name is relative to the per-test folder. On failure this returns null with the error
        // message, and callers stop with ASSERT_TRUE.
        auto container = ModelContainer::open(folder.filePath(name), &error);
        EXPECT_TRUE(container) << error.message.toStdString();
        return container;
    }
    // A private copy of the committed store.
    std::unique_ptr<ModelContainer> openFixture() {
        const QString path = folder.filePath(QStringLiteral("fixture.store"));
        // QFile::copy does not overwrite, so this works once per test, in the test's own folder.
        EXPECT_TRUE(QFile::copy(fixtureStore, path));
        // Owner read and write are set whatever permissions the copy brought along, so the store
        // can be opened for writing.
        QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        return open(QStringLiteral("fixture.store"));
    }

    // A fresh temporary folder per test, removed with the fixture after the containers in the test
    // body are gone.
    QTemporaryDir folder;
};

} // namespace

// The committed store reads back as the records it was written from.
TEST_F(StoredFormat, TheCommittedStoreReadsAsTheRecordsItWasWrittenFrom) {
    auto written = open(QStringLiteral("written.store"));
    ASSERT_TRUE(written);
    // The sample is written first, so `expected` carries the ids this store assigns. The fixture
    // must read back with those same ids.
    Records expected = writeSample(written->mainContext());

    auto fixture = openFixture();
    ASSERT_TRUE(fixture);
    // The raw dump is compared first, so a fixture store that no longer matches its dump file is
    // told apart from a read-back mismatch.
    EXPECT_EQ(dump(fixture->mainContext()), readText(fixtureDump));
    Records actual = readAll(fixture->mainContext());
    // Pairs each fetched list with the expected list of the same type.
    std::apply([&](const auto &...rows) {
        (expectSameRecords(rows, std::get<std::decay_t<decltype(rows)>>(expected)), ...);
    }, actual);
}

// Written now, the same records give the committed schema and raw values: once as
// the sample is written (inserts, a rewrite by unique key, an update), once
// rewriting what was read from the committed store through a unit that is saved
// while another writer holds changes (so each change is written a second time,
// as the store does when it commits one writer's changes alone).
TEST_F(StoredFormat, WritingTheRecordsAgainGivesTheCommittedSchemaAndValues) {
    const std::string expected = readText(fixtureDump);
    {
        auto store = open(QStringLiteral("sample.store"));
        ASSERT_TRUE(store);
        writeSample(store->mainContext());
        // The freshly written sample must match the committed dump exactly, ids included.
        EXPECT_EQ(dump(store->mainContext()), expected);
    }

    auto fixture = openFixture();
    ASSERT_TRUE(fixture);
    Records records = readAll(fixture->mainContext());
    auto store = open(QStringLiteral("rewritten.store"));
    ASSERT_TRUE(store);
    ModelContext &context = store->mainContext();
    auto w = context.writer();
    // As in the sample, the first top-apps row rewrites an earlier one of its key
    // (which costs SQLite an id: the second row's id is 3).
    const TermTopApps &top = std::get<std::vector<TermTopApps>>(records).front();
    // Takes the key of the first top-apps row, so the insert of the real row below rewrites this
    // placeholder and the ids come out as in the sample.
    TermTopApps placeholder(top.term, top.storefrontCode, utc(2026, 1, 1), {}, std::nullopt);
    ASSERT_TRUE(w.insert(placeholder));
    forEachType(records, [&](auto &rows) {
        for (auto &record : rows) {
            const PersistentID id = record.persistentID;
            // Each record already carries the id it was read with. The insert must keep that id,
            // as the check below requires. The update then queues a second change to the same row.
            EXPECT_TRUE(w.insert(record)) << w.error().message.toStdString();
            EXPECT_EQ(record.persistentID, id) << fieldsOf(record).join(u' ').toStdString();
            EXPECT_TRUE(w.update(record)) << w.error().message.toStdString();
        }
    });
    // A second writer holds an uncommitted change while `w` saves. Discarding it afterwards means
    // `extra` never reaches the file, so the dump must equal the committed one exactly.
    auto other = context.writer();
    HintCacheEntry extra(QStringLiteral("zz"), QStringLiteral("zz"), {}, utc(2026, 1, 1));
    ASSERT_TRUE(other.insert(extra));
    ASSERT_TRUE(w.save()) << w.error().message.toStdString();
    other.discard();
    EXPECT_EQ(dump(context), expected);
}

// Writes the committed fixture. Run it only to make the fixture of a new format
// (--gtest_also_run_disabled_tests), never to make a failing comparison pass.
TEST_F(StoredFormat, DISABLED_WriteFixture) {
    // The store is written in the temporary folder, dumped to the source-tree dump file, then
    // copied over the committed store.
    const QString path = folder.filePath(QStringLiteral("records-v1.store"));
    {
        auto store = open(QStringLiteral("records-v1.store"));
        ASSERT_TRUE(store);
        writeSample(store->mainContext());
        QFile out(fixtureDump);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // The dump is taken from the same open store before the scope closes it.
        out.write(QByteArray::fromStdString(dump(store->mainContext())));
    }
    // The old fixture is removed first because QFile::copy will not overwrite an existing file.
    // The copy happens after the store was closed at the end of the scope.
    QFile::remove(fixtureStore);
    ASSERT_TRUE(QFile::copy(path, fixtureStore));
}
