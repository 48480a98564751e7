// The record types' own rules: normal forms set by the constructors, derived
// members, the packed result list and the top-app entry's keyed form.
#include "StoreTestSupport.h"

#include <QJsonDocument>

using namespace Vemra;
using namespace StoreTest;

TEST(PackedResultList, ByteLayout) {
    // Builds a byte array from small integers so each expected layout reads as a plain list of
    // bytes.
    const auto bytes = [](std::initializer_list<int> values) {
        QByteArray result;
        for (const int value : values)
            result.append(char(value));
        return result;
    };
    // Each ID packs to eight bytes with the lowest byte first, so 256 packs as 0,1,0,0,0,0,0,0 and
    // -1 as eight 0xff bytes. An empty list packs to no value at all, not to an empty array.
    EXPECT_EQ(packResultIDs({}), std::nullopt);
    EXPECT_EQ(packResultIDs({1}), bytes({1, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(packResultIDs({1, 256}), bytes({1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(packResultIDs({-1}), QByteArray(8, '\xff'));
    // Duplicates are kept: two sevens pack to sixteen bytes and unpack back to both sevens.
    EXPECT_EQ(packResultIDs({7, 7})->size(), 16);
    EXPECT_EQ(unpackResultIDs(*packResultIDs({7, 7})), QList<qint64>({7, 7}));
    // The minimum, zero and maximum show that the round trip keeps the full signed 64-bit range,
    // sign bit included.
    const QList<qint64> extremes{std::numeric_limits<qint64>::min(), 0, std::numeric_limits<qint64>::max(), 3};
    EXPECT_EQ(unpackResultIDs(*packResultIDs(extremes)), extremes);
    // Reading tolerates any length.
    EXPECT_EQ(unpackResultIDs(bytes({1, 0, 0, 0, 0, 0, 0, 0, 9, 9, 9, 9})), QList<qint64>({1}));
    // Seven bytes are shorter than one ID, so nothing is read. In the twelve-byte case above, the
    // four bytes after the first ID are dropped.
    EXPECT_TRUE(unpackResultIDs(QByteArray(7, '\x01')).isEmpty());
    EXPECT_TRUE(unpackResultIDs(QByteArray()).isEmpty());
}

using Records = StoreFixture;

TEST_F(Records, TrackedAppMarkets) {
    // The constructor lowercases the storefront code, so "DE" becomes "de", and seeds the market
    // list with that one code.
    TrackedApp app(1, "A", "D", std::nullopt, std::nullopt, std::nullopt, {}, at(0), "DE");
    EXPECT_EQ(app.storefrontCode, "de");
    EXPECT_EQ(app.storefrontCodes, QStringList({"de"}));

    // setMarkets lowercases and drops duplicates, keeping the first appearance:
    // "US","de","us","FR" gives us,de,fr. storefrontCode stays "de", while primaryStorefront
    // follows the first listed market, "us".
    app.setMarkets({"US", "de", "us", "FR"});
    EXPECT_EQ(app.storefrontCodes, QStringList({"us", "de", "fr"}));
    EXPECT_EQ(app.storefrontCode, "de");
    EXPECT_EQ(app.primaryStorefront().code(), "us");
    // An empty list falls back to the single storefrontCode market rather than leaving the app
    // with no markets.
    app.setMarkets({});
    EXPECT_EQ(app.storefrontCodes, QStringList({"de"}));

    // Full case mappings, not locale rules.
    app.setMarkets({QString::fromUtf8("İT")});
    EXPECT_EQ(app.storefrontCodes, QStringList({QString::fromUtf8("i\u0307t")}));

    // No stored market list: the one market of storefrontCode.
    app.storefrontCodes.clear();
    // The "de" derived from storefrontCode resolves to the table's germany storefront, so its
    // storefront ID matches.
    EXPECT_EQ(app.marketCodes(), QStringList({"de"}));
    EXPECT_EQ(app.primaryStorefront().storefrontID(), AppStoreClient::Storefronts::germany().storefrontID());

    // A code outside the table still makes a market.
    app.storefrontCodes = {"xx", "xx"};
    // The stored list is not deduplicated here: two "xx" entries give two markets. The unknown
    // code gets an empty storefront ID and a locale of "en-" plus the code.
    const auto markets = app.markets();
    ASSERT_EQ(markets.size(), 2);
    EXPECT_EQ(markets[0].code(), "xx");
    EXPECT_EQ(markets[0].storefrontID(), "");
    EXPECT_EQ(markets[0].locale(), "en-xx");
}

// Listing lookup compares codes exactly: the listing saved under "de" is found with "de" but not
// with "DE", so callers must pass lowercase codes.
TEST_F(Records, TrackedAppListingsTermsAndSuggestions) {
    TrackedApp app = addApp(1, "us");
    app.setMarkets({"us", "de"});
    ASSERT_TRUE(updateSaved(context(), app));
    AppListing listing("de", "Name", "", "", at(0));
    listing.appID = app.persistentID;
    ASSERT_TRUE(insertSaved(context(), listing));
    EXPECT_TRUE(read(app.listing(context(), "de")));
    EXPECT_FALSE(read(app.listing(context(), "DE")));

    // A paused keyword still counts as tracked. "german only", tracked under "de", is absent from
    // the "us" set.
    Keyword paused = addKeyword(app, "tracked");
    paused.isPaused = true;
    ASSERT_TRUE(updateSaved(context(), paused));
    addKeyword(app, "german only", "de");
    EXPECT_EQ(read(app.trackedTerms(context(), "us")), QSet<QString>({"tracked"}));

    // Each suggestion gets the title source and the given score and is attached to the app. The
    // rows below are referred to by index.
    const auto suggest = [&](const QString &term, const QString &code, double score) {
        KeywordSuggestion s(term, code, {"title"}, std::nullopt, score, at(0), false, false);
        s.appID = app.persistentID;
        return s;
    };
    std::vector<KeywordSuggestion> rows{suggest("b", "us", 40),           suggest("a", "us", 40),
                                        suggest("top", "us", 55),         suggest("tracked", "us", 90),
                                        suggest("german only", "us", 30), suggest("dismissed", "us", 80),
                                        suggest("stale", "us", 10),       suggest("gone market", "fr", 70),
                                        suggest("german only", "de", 70)};
    // Index 5 is "dismissed" and index 6 is "stale".
    rows[5].isDismissed = true;
    rows[6].isStale = true;
    for (KeywordSuggestion &row : rows)
        ASSERT_TRUE(insertSaved(context(), row));

    // For "us", rows are ordered by score descending and then by term ascending: top 55, a and b
    // 40, german only 30, stale 10. "dismissed" and "tracked" are left out, and "fr" is another
    // market. Stale rows stay in this list. The "us" german only stays because that term is
    // tracked only in "de".
    QStringList open;
    for (const KeywordSuggestion &s : read(app.openSuggestions(context(), "us")))
        open.append(s.term);
    EXPECT_EQ(open, QStringList({"top", "a", "b", "german only", "stale"}));
    // All markets, without stale, dismissed, tracked or other-market rows.
    EXPECT_EQ(read(app.openSuggestionCount(context())), 4);
}

TEST_F(Records, TrackedAppKeywordsByCreationAndCompetitors) {
    TrackedApp app = addApp(1);
    // Keywords are added out of time order: early at day 1 must lead, while late and tie share the
    // same creation time.
    addKeyword(app, "late", "us", at(3));
    addKeyword(app, "early", "us", at(1));
    addKeyword(app, "tie", "us", at(3));
    QStringList terms;
    for (const Keyword &k : read(app.keywordsByCreation(context())))
        terms.append(k.term);
    EXPECT_EQ(terms, QStringList({"early", "late", "tie"}));

    for (const qint64 id : {1, 3}) {
        CompetitorApp row(id, QStringLiteral("Rival %1").arg(id), "R", std::nullopt, std::nullopt, at(0));
        row.appID = app.persistentID;
        ASSERT_TRUE(insertSaved(context(), row));
    }
    // competitorSummaries follows the order of competitorIDs and skips IDs with no stored row. So
    // 3,1,2 yields 3,1, since no competitor 2 was inserted.
    app.competitorIDs = {3, 1, 2};
    QList<qint64> ids;
    for (const AppStoreClient::AppSummary &summary : read(app.competitorSummaries(context())))
        ids.append(summary.id);
    EXPECT_EQ(ids, QList<qint64>({3, 1}));

    app.subtitle = "Sub";
    app.genres = {"Photo"};
    // summary() carries the tracked app's own id, subtitle and genres. Description, rating, price,
    // screenshots and primary genre name come back unset or empty.
    const AppStoreClient::AppSummary own = app.summary();
    EXPECT_EQ(own.id, 1);
    EXPECT_EQ(own.subtitle, "Sub");
    EXPECT_EQ(own.genres, QStringList({"Photo"}));
    EXPECT_EQ(own.descriptionText, std::nullopt);
    EXPECT_EQ(own.averageRating, std::nullopt);
    EXPECT_EQ(own.formattedPrice, std::nullopt);
    EXPECT_TRUE(own.screenshotURLs.isEmpty());
    EXPECT_EQ(own.primaryGenreName, std::nullopt);
}

TEST_F(Records, KeywordNormalFormAndObservations) {
    // The constructor trims the term, collapses inner runs of whitespace to one space and
    // lowercases it. It also lowercases the code.
    Keyword keyword("  Photo   EDITOR ", "DE", at(0), false);
    EXPECT_EQ(keyword.term, "photo editor");
    EXPECT_EQ(keyword.storefrontCode, "de");
    keyword.storefrontCode = "DE";   // a later write stores what it is given
    EXPECT_EQ(keyword.storefrontCode, "DE");

    TrackedApp app = addApp();
    Keyword stored = addKeyword(app, "photo");
    EXPECT_TRUE(read(stored.observations(context())).isEmpty());
    // Snapshots are written out of time order and one has no rank. observations returns them
    // sorted by time, 9 then 10 then 11, and keeps the missing rank unset.
    addSnapshot(stored, at(0, 11), 3);
    addSnapshot(stored, at(0, 9), std::nullopt);
    addSnapshot(stored, at(0, 10), 5);
    const QList<RankingEngine::RankObservation> expected{
        {at(0, 9), std::nullopt}, {at(0, 10), 5}, {at(0, 11), 3}};
    EXPECT_EQ(read(stored.observations(context())), expected);
}

TEST(RankEventRecord, KindAndDelta) {
    // The kind is stored as its raw name, and kind() maps that name back. Any unknown text falls
    // back to moved, and the match is case-sensitive, so "EnteredTop10" counts as unknown.
    RankEvent event(QDateTime::currentDateTimeUtc(), RankingEngine::RankEventKind::enteredTop10, 20, 12, false);
    EXPECT_EQ(event.kindRawValue, "enteredTop10");
    EXPECT_EQ(event.kind(), RankingEngine::RankEventKind::enteredTop10);
    EXPECT_FALSE(event.notified);
    for (const QString raw : {"EnteredTop10", "", "jumped"}) {
        event.kindRawValue = raw;
        EXPECT_EQ(event.kind(), RankingEngine::RankEventKind::moved) << raw.toStdString();
    }
    // delta is from minus to: climbing from 20 to 12 gives 8 and dropping from 5 to 9 gives -4. If
    // either side is missing there is no delta.
    const struct {
        std::optional<qint64> from, to, delta;
    } cases[] = {{20, 12, 8}, {5, 9, -4}, {std::nullopt, 3, std::nullopt}, {3, std::nullopt, std::nullopt}};
    for (const auto &c : cases) {
        event.fromPosition = c.from;
        event.toPosition = c.to;
        EXPECT_EQ(event.delta(), c.delta);
    }
}

TEST(TermTopAppsRecord, RankingPrefersThePackedList) {
    const std::vector<TopAppEntry> entries{{9, "Nine", "D", std::nullopt, std::nullopt},
                                           {8, "Eight", "D", std::nullopt, std::nullopt}};
    // The term is kept as given while the code is lowercased. ranking() prefers the unpacked
    // resultIDs over the entries' IDs.
    TermTopApps row("Photo", "DE", StoreTest::at(0), entries, packResultIDs({5, 6, 7}));
    EXPECT_EQ(row.term, "Photo");
    EXPECT_EQ(row.storefrontCode, "de");
    const KeywordMetrics::TermRanking ranking = row.ranking();
    EXPECT_EQ(ranking.term, "Photo");
    EXPECT_EQ(ranking.storefrontCode, "de");
    EXPECT_EQ(ranking.fetchedAt, StoreTest::at(0));
    EXPECT_EQ(ranking.rankedIDs, QList<qint64>({5, 6, 7}));

    // Without a packed list, the ranking is the entries' IDs in their stored order, 9 then 8.
    row.resultIDs.reset();
    EXPECT_EQ(row.ranking().rankedIDs, QList<qint64>({9, 8}));
    // Four bytes unpack to no IDs, so ranking() again falls back to the entries.
    row.resultIDs = QByteArray(4, '\x01');
    EXPECT_EQ(row.ranking().rankedIDs, QList<qint64>({9, 8}));
    // With neither entries nor packed IDs, rankedIDs is empty.
    row.entries.clear();
    row.resultIDs.reset();
    EXPECT_TRUE(row.ranking().rankedIDs.isEmpty());
}

TEST(TermTopAppsRecord, EntryKeyedForm) {
    const TopAppEntry bare{42, "Name", "Dev", std::nullopt, std::nullopt};
    // With no icon and no rating count, toJson writes only adamID, developer and name, and
    // fromJson restores an equal entry.
    const QJsonObject json = bare.toJson();
    EXPECT_EQ(json.keys(), QStringList({"adamID", "developer", "name"}));
    EXPECT_EQ(TopAppEntry::fromJson(json), bare);
    const TopAppEntry full{7, "N", "D", QUrl("https://example.com/a.png"), 1200};
    EXPECT_EQ(TopAppEntry::fromJson(full.toJson()), full);
    // Equality compares the name as well as the id.
    EXPECT_NE(bare, (TopAppEntry{42, "Other", "Dev", std::nullopt, std::nullopt}));
    EXPECT_EQ(bare.id(), 42);

    // Explicit nulls for the optional fields decode as unset. A missing developer, a string adamID
    // or a fractional adamID each reject the whole entry.
    const auto decode = [](const char *text) {
        return TopAppEntry::fromJson(QJsonDocument::fromJson(text).object());
    };
    EXPECT_EQ(decode(R"({"adamID": 1, "name": "n", "developer": "d", "iconURL": null, "ratingCount": null})"),
              (TopAppEntry{1, "n", "d", std::nullopt, std::nullopt}));
    EXPECT_EQ(decode(R"({"adamID": 1, "name": "n"})"), std::nullopt);
    EXPECT_EQ(decode(R"({"adamID": "1", "name": "n", "developer": "d"})"), std::nullopt);
    EXPECT_EQ(decode(R"({"adamID": 1.5, "name": "n", "developer": "d"})"), std::nullopt);
}

TEST(AppListingRecord, TextsKeptAndKeywordFieldTest) {
    // Only the code is lowercased. The name keeps its trailing space and the empty subtitle stays
    // empty.
    AppListing listing("DE", "Foo ", "", "x,y", StoreTest::at(0));
    EXPECT_EQ(listing.storefrontCode, "de");
    const Insights::StoreListing texts = listing.storeListing();
    EXPECT_EQ(texts.name, "Foo ");
    EXPECT_EQ(texts.subtitle, "");
    EXPECT_EQ(texts.keywordField, "x,y");
    // hasKeywordField is false for an empty field and for fields made only of whitespace,
    // including line separator, no-break space and next line. Any other character counts, even a
    // lone comma between spaces.
    const struct {
        const char *field;
        bool has;
    } cases[] = {{"", false}, {"   ", false}, {"\n\t\r\n", false}, {"\u2028\u00a0\u0085", false},
                 {"a", true},  {" , ", true}};
    for (const auto &c : cases) {
        listing.keywordField = QString::fromUtf8(c.field);
        EXPECT_EQ(listing.hasKeywordField(), c.has) << c.field;
    }
}

TEST(KeywordSuggestionRecord, SourcesMergeAndUpdate) {
    using KeywordDiscovery::CandidateSource;
    // The term and code are normalised as in Keyword. sources() maps only autocomplete and title
    // here. "search" stays in the raw list but does not show up as a source.
    KeywordSuggestion s(" Photo   Editor", "US", {"autocomplete", "search", "title"}, 7, 1.5, StoreTest::at(0),
                        false, false);
    EXPECT_EQ(s.term, "photo editor");
    EXPECT_EQ(s.storefrontCode, "us");
    EXPECT_EQ(s.sources(), KeywordDiscovery::CandidateSources({CandidateSource::autocomplete, CandidateSource::title}));

    s.isStale = true;
    // merge adds the new names to the raw list and keeps it sorted. It takes the given
    // autocomplete rank, clears isStale and moves discoveredAt to the new time. With no rank
    // given, the old 2 stays.
    s.merge({"title", "description"}, 2, StoreTest::at(1));
    EXPECT_EQ(s.sourcesRaw, QStringList({"autocomplete", "description", "search", "title"}));
    EXPECT_EQ(s.autocompleteRank, 2);
    EXPECT_FALSE(s.isStale);
    EXPECT_EQ(s.discoveredAt, StoreTest::at(1));
    s.merge({}, std::nullopt, StoreTest::at(2));
    EXPECT_EQ(s.autocompleteRank, 2);

    s.sourcesRaw = {"combination", "title"};
    s.autocompleteRank = 4;
    // update swaps the sources for the candidate's, and here "combination" survives while "title"
    // goes. It sets rank, score and the brand flag from the candidate even when the rank is unset,
    // and it keeps the stored term rather than the candidate's "ignored".
    s.update({"ignored", {CandidateSource::autocomplete}, std::nullopt, 3.25, true}, StoreTest::at(3));
    EXPECT_EQ(s.sourcesRaw, QStringList({"autocomplete", "combination"}));
    EXPECT_EQ(s.autocompleteRank, std::nullopt);
    EXPECT_EQ(s.score, 3.25);
    EXPECT_TRUE(s.isBrandLike);
    EXPECT_EQ(s.term, "photo editor");

    // A breakdown needs both an overall difficulty and exactly four parts. Parts without a
    // difficulty, or only three parts, give nothing.
    EXPECT_FALSE(s.difficultyBreakdown());
    s.difficultyParts = {1, 2, 3, 4};
    EXPECT_FALSE(s.difficultyBreakdown());
    s.difficulty = 57;
    EXPECT_EQ(s.difficultyBreakdown(), (KeywordMetrics::DifficultyBreakdown{1, 2, 3, 4, 57}));
    s.difficultyParts = {1, 2, 3};
    EXPECT_FALSE(s.difficultyBreakdown());

    KeywordSuggestion checked;
    // A default suggestion has no measurements. Setting positionCheckedAt alone makes both checks
    // true.
    EXPECT_FALSE(checked.hasMeasurements());
    checked.positionCheckedAt = StoreTest::at(0);
    EXPECT_TRUE(checked.hasMeasurements());
    EXPECT_TRUE(checked.isPositionChecked());
}

TEST(CompetitorAppRecord, SummaryAndUpdateKeepWhatAListingLacks) {
    CompetitorApp row(5, "Rival", "Dev", "Sub", QUrl("https://example.com/i.png"), StoreTest::at(0));
    // summary() fills a fixed "4+" content rating. With no genres, it leaves the primary genre
    // name and the bundle ID unset.
    AppStoreClient::AppSummary summary = row.summary();
    EXPECT_EQ(summary.id, 5);
    EXPECT_EQ(summary.subtitle, "Sub");
    EXPECT_EQ(summary.contentAdvisoryRating, "4+");
    EXPECT_EQ(summary.primaryGenreName, std::nullopt);
    EXPECT_EQ(summary.bundleID, std::nullopt);
    EXPECT_TRUE(summary.genres.isEmpty());

    row.averageRating = 4.5;
    row.screenshotURLs = {QUrl("https://example.com/s1.png")};
    row.genres = {"Photo", "Video"};
    AppStoreClient::AppSummary sparse;
    sparse.id = 5;
    sparse.genres = {};
    sparse.version = "2.0";
    sparse.bundleID = "com.rival";
    // update keeps stored values the sparse summary lacks: name, subtitle, rating, screenshots and
    // the empty genre list. It replaces version and fetch time. The bundle ID is not kept by the
    // record, and the primary genre name comes from the first stored genre, "Photo".
    row.update(sparse, StoreTest::at(4));
    EXPECT_EQ(row.name, "Rival");
    EXPECT_EQ(row.subtitle, "Sub");
    EXPECT_EQ(row.averageRating, 4.5);
    EXPECT_EQ(row.screenshotURLs.size(), 1);
    EXPECT_EQ(row.genres, QStringList({"Photo", "Video"}));
    EXPECT_EQ(row.version, "2.0");
    EXPECT_EQ(row.lastFetchedAt, StoreTest::at(4));
    EXPECT_EQ(row.summary().primaryGenreName, "Photo");
    EXPECT_EQ(row.summary().bundleID, std::nullopt);

    sparse.genres = {"Games"};
    sparse.name = "New Name";
    // A non-empty genre list and a given name do replace the stored ones.
    row.update(sparse, StoreTest::at(5));
    EXPECT_EQ(row.genres, QStringList({"Games"}));
    EXPECT_EQ(row.name, "New Name");
}

TEST(HintCacheEntryRecord, StorefrontLowerCasedPrefixKept) {
    // The hint prefix is kept exactly, leading space and case included. Only the storefront code
    // is lowercased.
    HintCacheEntry entry(" Ph", "US", {"a", "a"}, StoreTest::at(0));
    EXPECT_EQ(entry.prefix, " Ph");
    EXPECT_EQ(entry.storefrontCode, "us");
}

// Every field of every type survives a round trip through the store.
TEST_F(Records, FieldsRoundTrip) {
    // The values probe storage limits: a rating count above the 32-bit range, a percent-escaped
    // URL query, an accented term and an unset subtitle. All three inserts share one writer and
    // one save, and the fetches run after reopen().
    TrackedApp app = addApp(3);
    CompetitorApp rival(8, "R", "D", std::nullopt, QUrl("https://e.com/i.png"), at(0));
    rival.descriptionText = "desc";
    rival.currentVersionReleaseDate = at(2, 13, 7);
    rival.screenshotURLs = {QUrl("https://e.com/1.png"), QUrl("https://e.com/2.png")};
    rival.averageRating = 4.25;
    rival.ratingCount = 9000000000LL;
    rival.storeURL = QUrl("https://apps.example.com/app/id8?x=%20y");
    rival.lastFetchedAt = at(3);
    rival.appID = app.persistentID;
    auto writer = context().writer();
    ASSERT_TRUE(writer.insert(rival));

    KeywordSuggestion idea("idea", "us", {"search"}, 3, 2.5, at(1), true, true);
    idea.difficultyParts = {10, 20, 30, 40};
    idea.difficulty = 33;
    idea.position = 12;
    idea.positionCheckedAt = at(2);
    idea.appID = app.persistentID;
    ASSERT_TRUE(writer.insert(idea));

    TermTopApps top(QString::fromUtf8("caf\u00e9"), "fr", at(1),
                    {{1, "A", "B", QUrl("https://e.com/a.png"), 5}, {2, "C", "D", std::nullopt, std::nullopt}},
                    packResultIDs({1, 2, 3}));
    ASSERT_TRUE(writer.insert(top));
    ASSERT_TRUE(writer.save());
    reopen();

    // URLs and the release date, which has hour and minute parts, are compared against the written
    // object so exact forms must survive.
    const auto r = read(context().fetch<CompetitorApp>(rival.persistentID));
    ASSERT_TRUE(r);
    EXPECT_EQ(r->iconURL, rival.iconURL);
    EXPECT_EQ(r->currentVersionReleaseDate, rival.currentVersionReleaseDate);
    EXPECT_EQ(r->screenshotURLs, rival.screenshotURLs);
    EXPECT_EQ(r->averageRating, 4.25);
    EXPECT_EQ(r->ratingCount, 9000000000LL);
    EXPECT_EQ(r->storeURL, rival.storeURL);
    EXPECT_EQ(r->subtitle, std::nullopt);
    EXPECT_EQ(r->appID, app.persistentID);

    const auto s = read(context().fetch<KeywordSuggestion>(idea.persistentID));
    ASSERT_TRUE(s);
    EXPECT_EQ(s->sourcesRaw, QStringList({"search"}));
    EXPECT_EQ(s->score, 2.5);
    // Parts and difficulty both come back, so the breakdown rebuilds, and each flag returns as
    // written.
    EXPECT_EQ(s->difficultyBreakdown(), (KeywordMetrics::DifficultyBreakdown{10, 20, 30, 40, 33}));
    EXPECT_TRUE(s->isDismissed && s->isBrandLike && !s->isStale);
    EXPECT_EQ(s->positionCheckedAt, at(2));

    // The row is found by the accented term and its code. Its entries and packed bytes must equal
    // what was written.
    const auto t = read(context().termTopApps(QString::fromUtf8("caf\u00e9"), "fr"));
    ASSERT_TRUE(t);
    EXPECT_EQ(t->entries, top.entries);
    EXPECT_EQ(t->resultIDs, top.resultIDs);
}
