// What the competitor listing inspector shows of a listing: ranked searches,
// the benchmark, the counters, the description card, the details grid.
#include "Vemra/Views/Competitors/ListingPresentation.h"

#include "Vemra/Store/PackedResultList.h"

#include <gtest/gtest.h>

using namespace Vemra;
using namespace Vemra::ListingPresentation;
using AppStoreClient::AppSummary;

namespace {

// Stores at most ten entries but packs the full id list unless packed is false. Positions past ten
// can therefore come only from the packed list.
TermTopApps list(const QString &term, const QString &code, const QList<qint64> &ids, bool packed = true) {
    std::vector<TopAppEntry> entries;
    for (qint64 id : ids.mid(0, 10))
        entries.push_back({id, QStringLiteral("App %1").arg(id), QStringLiteral("Dev"), std::nullopt, std::nullopt});
    return TermTopApps(term, code, QDateTime::currentDateTimeUtc(), entries,
                       packed ? packResultIDs(ids) : std::nullopt);
}

QStringList terms(const QList<RankedSearchResult> &results) {
    QStringList out;
    for (const auto &r : results)
        out << r.term;
    return out;
}

// A tracked app with id 1. Its name and subtitle are the lengths benchmark uses when no listing is
// given.
TrackedApp app(const QString &name, std::optional<QString> subtitle) {
    return TrackedApp(1, name, "Me", std::nullopt, std::nullopt, subtitle, {}, QDateTime::currentDateTimeUtc(), "us");
}

// The competitor always has id 7, matching rivalID in the ranked-search test.
AppSummary rival(const QString &name, std::optional<QString> subtitle) {
    AppSummary summary;
    summary.id = 7;
    summary.name = name;
    summary.subtitle = subtitle;
    return summary;
}

} // namespace

TEST(RankedSearchResults, FirstOccurrenceInTheMarketSortedStablyByTheCompetitorsPosition) {
    const qint64 rivalID = 7, own = 1;
    // Only the lists of "us" count; positions read the whole packed list, or the
    // entries when a list has none.
    const std::vector<TermTopApps> lists = {
        list("late", "us", {9, 9, 9, 7, 1}),          // competitor #4, you #5
        list("twice", "us", {7, 3, 7}),               // first occurrence counts; you miss
        list("other market", "gb", {7, 1}),           // ignored in "us"
        list("absent", "us", {3, 4, 5}),              // no result
        list("tie", "us", {7, 9}, false),             // entries only; #1 as well, after "twice"
        list("deep", "us", QList<qint64>(30, 2) << 7),  // beyond the ten stored entries: #31
    };
    // Each list gives the competitor's position and the app's own position, or none when the app
    // is absent.
    const auto results = rankedSearchResults(lists, "us", rivalID, own);
    // Sorted by competitor position: "twice" #1, "tie" #1, "late" #4, "deep" #31. The sort is
    // stable, so "tie" stays after "twice" as in the input; "absent" and the gb list drop out.
    EXPECT_EQ(terms(results), (QStringList{"twice", "tie", "late", "deep"}));
    // The fields are term, competitor position, own position and whether it is a gap. Here the app
    // is missing, so it is a gap.
    EXPECT_EQ(results[0], (RankedSearchResult{"twice", 1, std::nullopt, true}));
    // Competitor #4, app #5: the app ranks, so this is not a gap.
    EXPECT_EQ(results[2], (RankedSearchResult{"late", 4, 5, false}));
    EXPECT_EQ(results[3].competitorPosition, 31);
    // gapResults keeps only the results where the app has no position, in the same order.
    EXPECT_EQ(terms(gapResults(results)), (QStringList{"twice", "tie", "deep"}));

    EXPECT_EQ(terms(rankedSearchResults(lists, "gb", rivalID, own)), QStringList{"other market"});
    // Market codes must match exactly, so "US" finds nothing.
    EXPECT_TRUE(rankedSearchResults(lists, "US", rivalID, own).isEmpty());   // exact code
}

// The app stays "Me" throughout, so the hints change only with the rival's lengths.
TEST(ListingBenchmark, HintsJudgeTheRivalsLengthsAlone) {
    const struct {
        int title;
        const char *titleHint;
    } titles[] = {
        {27, "Rival leaves title room unused."},
        {28, "Rival maximizes title keywords. Use available characters to add your primary keyword."},
        {30, "Rival maximizes title keywords. Use available characters to add your primary keyword."},
        {34, "Rival maximizes title keywords. Use available characters to add your primary keyword."},
    };
    for (const auto &c : titles) {
        const auto result = benchmark(rival(QString(c.title, 'x'), std::nullopt), app("Me", std::nullopt), std::nullopt);
        EXPECT_EQ(result.title.hint, c.titleHint) << c.title;
        EXPECT_EQ(result.title.rival, QStringLiteral("%1 chars").arg(c.title));
    }
    // Subtitle threshold at 25 characters. A missing subtitle and an empty one both read "None"
    // and get the suggestion hint.
    const struct {
        std::optional<QString> subtitle;
        const char *rivalValue;
        const char *hint;
    } subtitles[] = {
        {QString(24, 'x'), "24 chars", "Consider a 30-char subtitle highlighting secondary benefits."},
        {QString(25, 'x'), "25 chars", "Rival uses subtitle for strong keyword phrases."},
        {std::nullopt, "None", "Consider a 30-char subtitle highlighting secondary benefits."},
        {QString(), "None", "Consider a 30-char subtitle highlighting secondary benefits."},
    };
    for (const auto &c : subtitles) {
        const auto result = benchmark(rival("R", c.subtitle), app("Me", std::nullopt), std::nullopt);
        EXPECT_EQ(result.subtitle.rival, c.rivalValue);
        EXPECT_EQ(result.subtitle.hint, c.hint);
    }
}

TEST(ListingBenchmark, YourLengthsPreferTheListingOfTheMarketAndCountWhatTheUserSees) {
    // An empty title is "0 chars", never "None".
    EXPECT_EQ(benchmark(rival("", std::nullopt), app("", std::nullopt), std::nullopt).title.rival, "0 chars");
    EXPECT_EQ(benchmark(rival("", std::nullopt), app("", std::nullopt), std::nullopt).title.yours, "0 chars");

    const TrackedApp mine = app("Stored name", QStringLiteral("Stored subtitle"));
    const auto fromApp = benchmark(rival("R", std::nullopt), mine, std::nullopt);
    // "Stored name" is 11 characters and "Stored subtitle" is 15.
    EXPECT_EQ(fromApp.title.yours, "11 chars");
    EXPECT_EQ(fromApp.subtitle.yours, "15 chars");

    // A listing with an empty subtitle wins over the app's stored one.
    const AppListing typed("us", QStringLiteral("Caf\u00E9 \U0001F600 Pro"), QString(), QString(),
                           QDateTime::currentDateTimeUtc());
    const auto fromListing = benchmark(rival("R", std::nullopt), mine, typed);
    EXPECT_EQ(fromListing.title.yours, "10 chars");   // the emoji and é count once
    // An empty subtitle in the listing overrides the stored one, giving "None".
    EXPECT_EQ(fromListing.subtitle.yours, "None");
}

TEST(ListingCounters, TurnDangerOnlyPastTheirLimit) {
    // The limit itself stays muted and one past it turns to danger. The description limit shows as
    // "4,000", while the count is not grouped.
    EXPECT_EQ(fieldCounter(30, 30), (Counter{"30 / 30", PaletteRole::Muted}));
    EXPECT_EQ(fieldCounter(31, 30), (Counter{"31 / 30", PaletteRole::Danger}));
    EXPECT_EQ(descriptionCounter(4000), (Counter{"4000 / 4,000", PaletteRole::Muted}));
    EXPECT_EQ(descriptionCounter(4001), (Counter{"4001 / 4,000", PaletteRole::Danger}));
    EXPECT_EQ(descriptionCard(QString(4001, 'a')).counter.color, PaletteRole::Danger);
}

TEST(ListingTexts, GapRowRatingAndVersion) {
    // Both the count and "gap"/"gaps" follow the number.
    EXPECT_EQ(gapRowText(1), "1 search gap: they rank for these, you do not.");
    EXPECT_EQ(gapRowText(2), "2 search gaps: they rank for these, you do not.");
    // One decimal, rounded: 4.66 shows as 4.7. Counts get thousands separators, and zero or no
    // count shows nothing.
    EXPECT_EQ(ratingText(4.66), "4.7");
    EXPECT_EQ(ratingCountText(12345), "(12,345)");
    EXPECT_EQ(ratingCountText(0), std::nullopt);
    EXPECT_EQ(ratingCountText(std::nullopt), std::nullopt);
    AppSummary listing;
    // A rating shows only when the average is set and above zero.
    EXPECT_FALSE(showsRating(listing));
    listing.averageRating = 0;
    EXPECT_FALSE(showsRating(listing));
    listing.averageRating = 4.2;
    EXPECT_TRUE(showsRating(listing));
    EXPECT_EQ(versionText(listing), std::nullopt);
    listing.version = "2.4";
    EXPECT_EQ(versionText(listing), "\u00B7  v2.4");
    EXPECT_EQ(ownPositionText(std::nullopt), "(You miss)");
    EXPECT_EQ(ownPositionText(1), "(You #1)");
    // Only the first six keywords are shown.
    EXPECT_EQ(shownKeywords({"a", "b", "c", "d", "e", "f", "g", "h"}), (QStringList{"a", "b", "c", "d", "e", "f"}));
}

TEST(DescriptionCard, PreviewAndRepeatedTerms) {
    const struct {
        const char *name;
        std::optional<QString> description;
        bool present;
        QString preview;
        QStringList pills;
    } cases[] = {
        {"absent", std::nullopt, false, "", {}},
        {"blanks only count as present", QString("   "), true, "", {}},
        {"blank lines skipped, leading blanks kept",
         QString("\n  \n  Plan your day\nTrack habits\n\nStay on time\nFourth line"), true,
         "  Plan your day\nTrack habits\nStay on time", {}},
        {"plurals fold into one pill", QString("games game games"), true, "games game games", {"game (3\u00D7)"}},
        {"noise words never show", QString("app apps app apps free free"), true, "app apps app apps free free", {}},
        {"ss us is keep their s; bus is too short",
         QString("class class focus focus basis basis bus bus"), true, "class class focus focus basis basis bus bus",
         {"basis (2\u00D7)", "bus (2\u00D7)", "class (2\u00D7)", "focus (2\u00D7)"}},
        {"don't joins, it's is too short", QString("don't don't it's it's"), true, "don't don't it's it's",
         {"dont (2\u00D7)"}},
    };
    // Whitespace-only text counts as present with an empty preview. The preview skips blank lines,
    // keeps leading blanks and stops after three lines.
    for (const auto &c : cases) {
        const DescriptionCard card = descriptionCard(c.description);
        EXPECT_EQ(card.isPresent, c.present) << c.name;
        EXPECT_EQ(card.preview, c.preview) << c.name;
        EXPECT_EQ(card.pills, c.pills) << c.name;
    }
    const DescriptionCard absent = descriptionCard(std::nullopt);
    EXPECT_EQ(absent.counter, (Counter{"0 / 4,000", PaletteRole::Muted}));
    EXPECT_EQ(absent.copyText, "");

    // A 200-character line is cut to 180 characters plus an ellipsis.
    const QString longLine(200, 'w');
    EXPECT_EQ(descriptionCard(longLine).preview, QString(180, 'w') + QStringLiteral("\u2026"));

    // Eleven qualifying terms: the eleventh in plain order is left out; equal
    // counts stand in ascending order.
    QStringList words;
    // Eleven terms, each appearing twice: the equal counts sort ascending, only ten pills are
    // kept, and "kilo" is the one left out.
    for (const char *w : {"alpha", "bravo", "charlie", "delta", "echo", "foxtrot", "golf", "hotel", "india",
                          "juliet", "kilo"})
        words << w << w;
    const DescriptionCard eleven = descriptionCard(words.join(' '));
    ASSERT_EQ(eleven.pills.size(), 10);
    EXPECT_EQ(eleven.pills.first(), "alpha (2\u00D7)");
    EXPECT_EQ(eleven.pills.last(), "juliet (2\u00D7)");
}

TEST(DetailCells, AbsentFieldsHaveTheirFixedValues) {
    AppSummary listing;
    // With every field absent: price "Free", age "4+", and a dash for both the minimum iOS and the
    // bundle id.
    EXPECT_EQ(detailCells(listing), (QList<DetailCell>{{"Price", "Free"},
                                                        {"Age Rating", "4+"},
                                                        {"Minimum iOS", "\u2014"},
                                                        {"Bundle ID", "\u2014"}}));
    listing.formattedPrice = "$4.99";
    listing.contentAdvisoryRating = "12+";
    listing.minimumOSVersion = "15.0";
    listing.bundleID = "com.example.app";
    // The minimum version is wrapped as "iOS 15.0+". The other fields show as stored.
    EXPECT_EQ(detailCells(listing), (QList<DetailCell>{{"Price", "$4.99"},
                                                        {"Age Rating", "12+"},
                                                        {"Minimum iOS", "iOS 15.0+"},
                                                        {"Bundle ID", "com.example.app"}}));
}

TEST(StoreLink, OnlyWebAddressesAreOpened) {
    EXPECT_TRUE(isOpenableStoreURL(QUrl("https://apps.apple.com/us/app/id7")));
    EXPECT_TRUE(isOpenableStoreURL(QUrl("HTTP://example.com/app")));
    EXPECT_FALSE(isOpenableStoreURL(std::nullopt));
    EXPECT_FALSE(isOpenableStoreURL(QUrl("file:///etc/passwd")));
    EXPECT_FALSE(isOpenableStoreURL(QUrl("itms-apps://apps.apple.com/app/id7")));
    EXPECT_FALSE(isOpenableStoreURL(QUrl("javascript:alert(1)")));
    EXPECT_FALSE(isOpenableStoreURL(QUrl("https://")));
}
