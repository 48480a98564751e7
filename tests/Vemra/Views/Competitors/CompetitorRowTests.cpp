// One line of the competitor table, built from a competitor overlap row.
#include "Vemra/Views/Competitors/CompetitorRow.h"

#include "AppStoreClient/Storefront.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace Vemra;
using KeywordMetrics::CompetitorTermRow;

namespace {

// A fixed fetch time, so `checkedAt` and equality can be checked exactly.
const QDateTime fetched = QDateTime(QDate(2026, 3, 1), QTime(9, 0), Qt::UTC);

// A term row for "photo editor": positions map competitor ids to places in the results, `own` is
// the app's place if it ranks, and `depth` is how many results were read.
CompetitorTermRow termRow(QHash<qint64, int> positions, std::optional<int> own = std::nullopt, qsizetype depth = 50,
                          const QString &code = "us") {
    return {"photo editor", code, fetched, std::move(positions), own, depth};
}

// The three ids known to the row builder; any other id in the positions has no entry here.
QHash<qint64, TopAppEntry> directory() {
    QHash<qint64, TopAppEntry> entries;
    for (const auto &[id, name] : {std::pair<qint64, QString>{1, "Alpha"}, {2, "Beta"}, {3, "Gamma"}})
        entries.insert(id, TopAppEntry{id, name, "Dev", QUrl(QStringLiteral("https://icons.test/%1.png").arg(id)),
                                       std::nullopt});
    return entries;
}

// The ids of a row's icons, in the row's order.
QList<qint64> iconIDs(const CompetitorRow &row) {
    QList<qint64> ids;
    for (const TopAppIcon &icon : row.icons)
        ids << icon.adamID;
    return ids;
}

} // namespace

TEST(CompetitorRow, RankingCompetitorsBestFirstAndTheGapRule) {
    struct Case {
        const char *name;
        QHash<qint64, int> positions;
        std::optional<int> own;
        QList<qint64> icons;
        QString rankedBy;
        int coverage;
        std::optional<int> best;
        bool gap;
        QString ownLabel;
    };
    const Case cases[] = {
        {"B, A, C by position", {{1, 7}, {2, 2}, {3, 12}}, std::nullopt, {2, 1, 3}, "Beta #2, Alpha #7, Gamma #12", 3,
         2, true, "50+"},
        // A ranking competitor the directory lacks counts, may be the best, but has no icon.
        {"unknown competitor", {{9, 1}, {1, 5}}, 4, {1}, "Alpha #5", 2, 1, false, "#4"},
        {"no competitor", {}, std::nullopt, {}, "", 0, std::nullopt, false, "50+"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The row is told there are 5 competitors, whatever the number that rank.
        const CompetitorRow row(termRow(c.positions, c.own), directory(), 5, false);
        // The row id is the storefront code and the term, joined by "|".
        EXPECT_EQ(row.id, "us|photo editor");
        EXPECT_EQ(iconIDs(row), c.icons);
        EXPECT_EQ(row.rankedBy, c.rankedBy);
        EXPECT_EQ(row.coverage, c.coverage);
        EXPECT_EQ(row.competitorCount, 5);
        EXPECT_EQ(row.bestPosition, c.best);
        EXPECT_EQ(row.isGap, c.gap);
        EXPECT_EQ(row.ownLabel, c.ownLabel);
        EXPECT_EQ(row.positions, c.positions);
        EXPECT_EQ(row.checkedAt, fetched);
        // No icon is ever marked as the own app.
        EXPECT_TRUE(std::none_of(row.icons.begin(), row.icons.end(), [](const TopAppIcon &i) { return i.isOwnApp; }));
    }
}

TEST(CompetitorRow, StorefrontOfAKnownAndAnUnknownCode) {
    // The fourth argument sets `isTracked`.
    const CompetitorRow us(termRow({{1, 1}}), directory(), 3, true);
    EXPECT_EQ(us.flag, QString::fromUtf8("🇺🇸"));
    EXPECT_EQ(us.storefrontName, "United States");
    EXPECT_TRUE(us.isTracked);
    // A code the storefront table lacks still gives a flag and a name from the code itself.
    const CompetitorRow unknown(termRow({{1, 1}}, std::nullopt, 10, "zz"), directory(), 3, false);
    EXPECT_EQ(unknown.storefrontCode, "zz");
    EXPECT_EQ(unknown.flag, QString::fromUtf8("🇿🇿"));
    EXPECT_EQ(unknown.storefrontName, AppStoreClient::countryName("zz"));
    EXPECT_FALSE(unknown.storefrontName.isEmpty());
}

TEST(CompetitorRow, EqualityAndSortKeys) {
    const CompetitorRow row(termRow({{1, 7}, {2, 2}}), directory(), 3, false);
    // Only the fetch time differs, one second later, and the rows are unequal.
    CompetitorTermRow later = termRow({{1, 7}, {2, 2}});
    later.fetchedAt = fetched.addSecs(1);
    EXPECT_NE(row, CompetitorRow(later, directory(), 3, false));
    EXPECT_NE(row, CompetitorRow(termRow({{1, 8}, {2, 2}}), directory(), 3, false));
    // Hash insertion order does not matter: the same positions make equal rows.
    EXPECT_EQ(row, CompetitorRow(termRow({{2, 2}, {1, 7}}), directory(), 3, false));

    // Absent positions sort after every real one.
    const CompetitorRow none(termRow({}), directory(), 3, false);
    // Best place 99 and own place 250 lie beyond the depth of 50, yet both still sort before a row
    // with no places.
    const CompetitorRow ranked(termRow({{1, 99}}, 250), directory(), 3, false);
    EXPECT_LT(ranked.bestPositionSortKey(), none.bestPositionSortKey());
    EXPECT_LT(ranked.ownPositionSortKey(), none.ownPositionSortKey());
    // The coverage sort key is the number of ranking competitors, here 1.
    EXPECT_EQ(ranked.coverageSortKey(), 1);
}
