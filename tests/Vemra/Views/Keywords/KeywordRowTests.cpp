/*
 * Tests how KeywordRow turns a keyword and its rank checks into a display row, measured against a
 * fixed instant. The `check` and `keyword` helpers place observations a given number of hours
 * before that instant and give every keyword the same id and creation time, so each case differs
 * only in its checks, scores or market. The table-driven tests trace the daily and weekly changes,
 * the position label, the pending state and the opportunity. Later tests cover market words,
 * observation order, row equality as time passes, and reading the same row back from an in-memory
 * store.
 */
#include "Vemra/Views/Keywords/KeywordRow.h"

#include "Vemra/Store/ModelContainer.h"
#include "Vemra/Store/RankEvent.h"
#include "Vemra/Store/RankSnapshot.h"

#include <QLocale>
#include <gtest/gtest.h>

using namespace Vemra;
using RankingEngine::RankObservation;

namespace {

// A fixed UTC instant keeps every case independent of the machine clock and time zone.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// A check `hoursAgo` before now; no position when unranked.
RankObservation check(double hoursAgo, std::optional<qint64> position) {
    // Hours become milliseconds so fractions survive: 23.999 h is 86,396,400 ms, 3.6 s short of a
    // day, which the cutoff case relies on.
    return {now.addMSecs(-qint64(hoursAgo * 3'600'000)), position};
}

// Every keyword built here has id 7 and was created 40 days before now, so rows differ only in
// what each test changes.
Keyword keyword(const QString &term = "photo editor", const QString &code = "us") {
    Keyword k(term, code, now.addDays(-40), false);
    k.persistentID = 7;
    return k;
}

} // namespace

// Each change is the baseline position minus the latest one, so a climb from 12 to 5 is +7. The
// daily baseline is a check at least 86,400 s old. The weekly baseline needs a much older check;
// in "fell" only the 200 h check qualifies, giving 3 − 10 = −7. Both changes vanish when either
// end is unranked, and when the latest check is itself 48 h old.
TEST(KeywordRowModel, ChangesCompareTheLatestCheckWithTheBaselineBeforeTheCutoff) {
    struct Case {
        const char *name;
        QList<RankObservation> checks;
        std::optional<qint64> daily;
        std::optional<qint64> weekly;
    };
    const Case cases[] = {
        {"30 h and 1 h ago", {check(30, 12), check(1, 5)}, 7, std::nullopt},
        {"only 1 h ago", {check(1, 5)}, std::nullopt, std::nullopt},
        {"3 and 2 days ago, none since", {check(72, 9), check(48, 4)}, std::nullopt, std::nullopt},
        {"exactly 86,400 s ago is the baseline", {check(24, 10), check(2, 4)}, 6, std::nullopt},
        {"a moment less than a day is not", {check(23.999, 10), check(2, 4)}, std::nullopt, std::nullopt},
        {"fell", {check(200, 3), check(30, 8), check(1, 10)}, -2, -7},
        {"unranked latest", {check(30, 12), check(1, std::nullopt)}, std::nullopt, std::nullopt},
        {"unranked baseline", {check(30, std::nullopt), check(1, 4)}, std::nullopt, std::nullopt},
        {"equal positions", {check(30, 4), check(1, 4)}, 0, std::nullopt},
        {"latest of equal dates is the first listed", {check(30, 10), check(1, 4), check(1, 9)}, 6, std::nullopt},
        {"no checks", {}, std::nullopt, std::nullopt},
    };
    for (const Case &c : cases) {
        const KeywordRow row = KeywordRow::make(keyword(), c.checks, false, now);
        EXPECT_EQ(row.dailyDelta, c.daily) << c.name;
        EXPECT_EQ(row.weeklyDelta, c.weekly) << c.name;
    }
}

// The label is "—" with no checks, "250+" when the latest check found no rank, and "#N" otherwise;
// only a keyword never checked is pending. With popularity 60 and difficulty 20, an unranked or
// unchecked keyword scores 48, which is 80 × 0.6 without the rank factor. A missing score on
// either side gives no opportunity.
TEST(KeywordRowModel, PositionLabelPendingAndOpportunity) {
    struct Case {
        const char *name;
        QList<RankObservation> checks;
        std::optional<qint64> popularity;
        std::optional<qint64> difficulty;
        QString label;
        std::optional<qint64> position;
        bool pending;
        std::optional<qint64> opportunity;
    };
    const Case cases[] = {
        {"never checked", {}, 60, 20, "—", std::nullopt, true, 48},
        {"unranked at the latest check", {check(30, 12), check(1, std::nullopt)}, 60, 20, "250+", std::nullopt, false,
         48},
        {"ranked 7th", {check(1, 7)}, 60, 20, "#7", 7, false, 34},   // 80 × 0.6 × 0.7
        {"difficulty unknown", {check(1, 7)}, 60, std::nullopt, "#7", 7, false, std::nullopt},
        {"popularity unknown", {}, std::nullopt, 20, "—", std::nullopt, true, std::nullopt},
    };
    for (const Case &c : cases) {
        Keyword k = keyword();
        k.popularity = c.popularity;
        k.difficulty = c.difficulty;
        const KeywordRow row = KeywordRow::make(k, c.checks, false, now);
        EXPECT_EQ(row.positionLabel, c.label) << c.name;
        EXPECT_EQ(row.position, c.position) << c.name;
        EXPECT_EQ(row.isPending, c.pending) << c.name;
        EXPECT_EQ(row.opportunity, c.opportunity) << c.name;
    }
}

// English (US) is set as the default locale so the market name reads "Germany". The flag is built
// from the code's letters, and the three-word term counts as 3.
TEST(KeywordRowModel, MarketWordsAndObservationOrder) {
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    const KeywordRow german = KeywordRow::make(keyword("foto bearbeiten app", "de"), {}, false, now);
    EXPECT_EQ(german.flag, "🇩🇪");
    EXPECT_EQ(german.storefrontName, "Germany");
    EXPECT_EQ(german.wordCount, 3);

    // A code no market has: its letters as flag, the locale's name for it or the code.
    Keyword unknown = keyword("x", "us");
    unknown.storefrontCode = "zz";
    const KeywordRow odd = KeywordRow::make(unknown, {}, false, now);
    // Each letter of "zz" becomes the regional indicator symbol Z, U+1F1FF.
    EXPECT_EQ(odd.flag, QString::fromUcs4(U"\U0001F1FF\U0001F1FF"));
    EXPECT_EQ(odd.storefrontCode, "zz");
    EXPECT_FALSE(odd.storefrontName.isEmpty());

    Keyword empty = keyword();
    // An empty term counts as zero words, not one.
    empty.term = "";
    EXPECT_EQ(KeywordRow::make(empty, {}, false, now).wordCount, 0);

    // Observations come back sorted oldest first whatever order they were given in, while position
    // still comes from the newest check (1 h ago, #3). The third argument is copied to
    // hasRecentEvent.
    const KeywordRow sorted = KeywordRow::make(keyword(), {check(1, 3), check(50, 9), check(20, 5)}, true, now);
    ASSERT_EQ(sorted.observations.size(), 3);
    EXPECT_EQ(sorted.observations.first().position, 9);
    EXPECT_EQ(sorted.position, 3);
    EXPECT_TRUE(sorted.hasRecentEvent);
}

// A minute later the rows still compare equal, so the build time alone does not set them apart. At
// now + 22 h + 1 s the 2 h check is 24 h 1 s old, past the day, so the daily change drops and the
// rows differ. A paused flag also makes them differ.
TEST(KeywordRowModel, RowsOfTheSameKeywordDifferOnlyWhenAValueOrABoundaryChanged) {
    const QList<RankObservation> checks{check(30, 12), check(2, 5)};
    const KeywordRow before = KeywordRow::make(keyword(), checks, false, now);
    EXPECT_EQ(before, KeywordRow::make(keyword(), checks, false, now.addSecs(60)));
    // Once the latest check is more than a day old the daily change is gone.
    const KeywordRow later = KeywordRow::make(keyword(), checks, false, now.addSecs(22 * 3600 + 1));
    EXPECT_NE(before, later);
    EXPECT_EQ(later.dailyDelta, std::nullopt);
    Keyword paused = keyword();
    paused.isPaused = true;
    EXPECT_NE(before, KeywordRow::make(paused, checks, false, now));
}

// Builds the data of the first delta case through the store: snapshots 30 h and 1 h ago at 12 and
// 5, and a move event 86,399 s old, one second inside a day. The writes are saved before read is
// asked for the row.
TEST(KeywordRowModel, ReadFromTheStore) {
    StoreError error;
    auto container = ModelContainer::makeInMemoryContainer(&error);
    ASSERT_TRUE(container);
    ModelContext &context = container->mainContext();
    TrackedApp app(1, "Lumen", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now, "us");
    auto writer = context.writer();
    ASSERT_TRUE(writer.insert(app));
    Keyword k("habit tracker", "us", now.addDays(-3), false);
    k.appID = app.persistentID;
    ASSERT_TRUE(writer.insert(k));
    for (const auto &[hours, position] : {std::pair{30, 12}, std::pair{1, 5}}) {
        RankSnapshot snapshot(now.addSecs(-hours * 3600), position, 300, std::nullopt);
        snapshot.keywordID = k.persistentID;
        ASSERT_TRUE(writer.insert(snapshot));
    }
    RankEvent event(now.addSecs(-86'399), RankingEngine::RankEventKind::moved, 12, 5, false);
    event.keywordID = k.persistentID;
    ASSERT_TRUE(writer.insert(event));
    ASSERT_TRUE(writer.save());

    const auto row = KeywordRow::read(context, k, now);
    ASSERT_TRUE(row.ok());
    EXPECT_EQ(row->dailyDelta, 7);
    EXPECT_TRUE(row->hasRecentEvent);
    EXPECT_EQ(row->observations.size(), 2);
    // Two seconds on, the event is 86,401 s old and no longer counts as recent.
    EXPECT_FALSE(KeywordRow::read(context, k, now.addSecs(2))->hasRecentEvent);   // a day old now
}
