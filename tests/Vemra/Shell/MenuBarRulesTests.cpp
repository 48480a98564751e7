// The tray panel's rules: which rank moves it lists, in which groups and order,
// its status line, and the store read behind it.
#include "Vemra/Shell/MenuBarContent.h"
#include "Vemra/Store/ModelContainer.h"

#include <gtest/gtest.h>

using namespace Vemra;
using Kind = RankingEngine::RankEventKind;

namespace {

// A fixed clock for every test here; each event's time and the one-day window are measured back
// from it.
const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);

// Builds a mover dated secondsAgo before now, with a keyword, the "us" storefront and the given
// app and term, so that cases differ only in id, age, kind and positions; a nullopt position
// stands for no rank.
Mover mover(PersistentID id, qint64 secondsAgo, Kind kind, std::optional<qint64> from, std::optional<qint64> to,
            QString app = "Photo Lab", QString term = "term") {
    Mover m;
    m.eventID = id;
    m.at = now.addSecs(-secondsAgo);
    m.kind = kind;
    m.fromPosition = from;
    m.toPosition = to;
    m.hasKeyword = true;
    m.term = std::move(term);
    m.storefrontCode = "us";
    m.appName = std::move(app);
    return m;
}

// "App: id id | App: id" — the groups with their events' ids.
std::string shape(const std::vector<MoverGroup> &groups) {
    // An empty groups vector renders as the empty string, which the nothing-stored case expects.
    QStringList parts;
    for (const MoverGroup &group : groups) {
        QStringList ids;
        for (const Mover &m : group.events)
            ids << QString::number(m.eventID);
        parts << group.appName + ": " + ids.join(' ');
    }
    return parts.join(" | ").toStdString();
}

// One input list, given newest first as the store read hands it over, and the shape() text its
// groups must render to.
struct MoversCase {
    const char *name;
    std::vector<Mover> newestFirst;
    std::string expected;
};

// In the five-event case the plain moves 5 (30→22) and 2 (150→30) are both left out while 3, 1 and
// 4 are kept, so importance is not the size of the move. Within a group the more important event
// comes first, and groups are ordered by their most important event.
TEST(MenuBarRules, ChoosesTheThreeMostImportantMovesOfTheLastDayGroupedByApp) {
    const MoversCase cases[] = {
        {"nothing stored", {}, ""},
        {"exactly 86,400 s old is outside, a second younger inside",
         {mover(2, 86'399, Kind::moved, 30, 22), mover(1, 86'400, Kind::enteredTop10, 14, 8)},
         "Photo Lab: 2"},
        {"five of one app: the three most important, one group",
         {mover(5, 10, Kind::moved, 30, 22), mover(4, 20, Kind::leftTop50, 48, 53), mover(3, 30, Kind::enteredTop10, 14, 8),
          mover(2, 40, Kind::moved, 150, 30), mover(1, 50, Kind::droppedOut, 80, std::nullopt)},
         "Photo Lab: 3 1 4"},
        {"the most important of app B puts B's group first",
         {mover(3, 10, Kind::moved, 30, 22, "A"), mover(2, 20, Kind::enteredTop10, 14, 8, "B"),
          mover(1, 30, Kind::leftTop50, 48, 53, "A")},
         "B: 2 | A: 1 3"},
        {"equal importance (506 and 506): the newer first",
         {mover(2, 100, Kind::enteredTop10, 14, 8), mover(1, 50, Kind::enteredTop10, 20, 14)},
         "Photo Lab: 1 2"},
        {"an entry into the top 10 by one place (501) before a first ranking at 1 (499)",
         {mover(2, 10, Kind::firstRanked, std::nullopt, 1), mover(1, 20, Kind::enteredTop10, 11, 10)},
         "Photo Lab: 1 2"},
    };
    // The case name is printed on failure, since every case shares one assertion.
    for (const MoversCase &c : cases)
        EXPECT_EQ(shape(MenuBarRules::movers(c.newestFirst, now)), c.expected) << c.name;
}

// The input is ids 1000 down to 901 at 10 to 109 s ago, then id 1 at 500 s. Only the first hundred
// entries of the list are ranked, so id 1 is dropped though it would come first. Among the equal
// moves the three newest stay: 1000, 999 and 998.
TEST(MenuBarRules, OnlyTheHundredNewestEventsTakePart) {
    std::vector<Mover> newestFirst;
    for (int i = 0; i < 100; ++i)
        newestFirst.push_back(mover(1000 - i, 10 + i, Kind::moved, 30, 29));
    // The 101st newest would outrank all of them.
    newestFirst.push_back(mover(1, 500, Kind::enteredTop10, std::nullopt, 1));
    const auto groups = MenuBarRules::movers(newestFirst, now);
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(shape(groups), "Photo Lab: 1000 999 998");
}

// A mover built by hand, with no keyword: term and storefrontCode stay unset, and flag() gives the
// empty string for an empty code.
TEST(MenuBarRules, AMoveWithoutKeywordShowsNoTermNoFlagAndStillItsPositions) {
    Mover orphan;
    orphan.eventID = 7;
    orphan.at = now.addSecs(-60);
    orphan.kind = Kind::leftTop10;
    orphan.fromPosition = 9;
    orphan.toPosition = 13;
    orphan.appName = MenuBarRules::unknownAppName();
    EXPECT_EQ(orphan.appName, "Unknown app");
    EXPECT_EQ(orphan.term, "");
    EXPECT_EQ(orphan.flag(), "");
    EXPECT_EQ(orphan.positionsText(), "#9 → #13");
    // delta() is fromPosition minus toPosition, the places gained: 9 − 13 = −4, a loss of four.
    EXPECT_EQ(orphan.delta(), -4);

    Mover unranked = mover(8, 60, Kind::firstRanked, std::nullopt, 37);
    // A missing fromPosition shows as 250+ and leaves delta() empty, since there is no start to
    // subtract from.
    EXPECT_EQ(unranked.positionsText(), "250+ → #37");
    EXPECT_EQ(unranked.delta(), std::nullopt);
    EXPECT_EQ(unranked.flag(), "🇺🇸");
    unranked.storefrontCode = "zz";   // not a market of the table: the flag of the code all the same
    EXPECT_EQ(unranked.flag(), "🇿🇿");
}

TEST(MenuBarRules, StatusLine) {
    // Pinned to US English, so the relative-time wording compares as written whatever the
    // machine's locale.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    struct Case {
        bool refreshing;
        int completed, total;
        std::optional<QDateTime> last;
        QString expected;
    };
    // With no run going, the last time picks the text: none gives Never refreshed, 5 minutes gives
    // minutes, 26 hours gives yesterday, and zero seconds gives now.
    const Case cases[] = {
        {true, 3, 12, now.addSecs(-60), "Refreshing 3 of 12"},   // a run wins over the last time
        {false, 0, 0, std::nullopt, "Never refreshed"},
        {false, 12, 12, now.addSecs(-5 * 60), "Updated 5 minutes ago"},
        {false, 0, 0, now.addSecs(-26 * 3600), "Updated yesterday"},
        {false, 0, 0, now, "Updated now"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(MenuBarRules::statusText(c.refreshing, c.completed, c.total, c.last, now), c.expected);
}

// The store read: names resolved through keyword and app, newest first, at most 100.
TEST(MenuBarRules, RecentMoversReadsTheNewestEventsWithTheirKeywordAndApp) {
    StoreError error;
    // A store held in memory, so the test neither reads nor leaves a file.
    auto container = ModelContainer::makeInMemoryContainer(&error);
    ASSERT_TRUE(container) << error.message.toStdString();
    ModelContext &context = container->mainContext();
    auto writer = context.writer();

    TrackedApp app(42, "Photo Lab", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, now.addDays(-30), "us");
    ASSERT_TRUE(writer.insert(app));
    // Its storefront "de" differs from the app's "us"; the read must report the keyword's code.
    Keyword keyword("photo editor", "de", now.addDays(-30), false);
    keyword.appID = app.persistentID;
    ASSERT_TRUE(writer.insert(keyword));
    Keyword orphanKeyword("lonely", "us", now.addDays(-30), false);   // no app
    ASSERT_TRUE(writer.insert(orphanKeyword));

    // Each event is a move from 30 to 20, dated secondsAgo before now. The returned persistentID
    // lets the checks below tell apart the two events that share a time.
    auto addEvent = [&](qint64 secondsAgo, PersistentID keywordID) {
        RankEvent event(now.addSecs(-secondsAgo), Kind::moved, 30, 20, true);
        event.keywordID = keywordID;
        EXPECT_TRUE(writer.insert(event));
        return event.persistentID;
    };
    addEvent(90'000, keyword.persistentID);   // older than a day: never read
    // 104 events at 1000 to 1103 s ago, more than the read takes.
    for (int i = 0; i < 104; ++i)
        addEvent(1000 + i, keyword.persistentID);
    const PersistentID sameTimeFirst = addEvent(500, orphanKeyword.persistentID);
    // Keyword id 0 means no keyword at all.
    const PersistentID sameTimeSecond = addEvent(500, 0);   // no keyword
    ASSERT_TRUE(writer.save());

    auto reads = MenuBarRules::MoverReads::read(context, now);
    ASSERT_TRUE(reads.ok()) << reads.error().message.toStdString();
    const std::vector<Mover> movers = reads->movers();
    // The two events at 500 s come first, then 98 of the 104 from 1000 s onward, ending at 1097 s.
    // The event at 90,000 s lies outside the day.
    ASSERT_EQ(movers.size(), 100u);
    EXPECT_EQ(movers[0].eventID, sameTimeSecond);   // the later row first among equal times
    EXPECT_FALSE(movers[0].hasKeyword);
    EXPECT_EQ(movers[0].appName, "Unknown app");
    EXPECT_EQ(movers[1].eventID, sameTimeFirst);
    EXPECT_EQ(movers[1].term, "lonely");
    EXPECT_EQ(movers[1].appName, "Unknown app");     // a keyword without an app
    EXPECT_EQ(movers[2].term, "photo editor");
    EXPECT_EQ(movers[2].storefrontCode, "de");
    EXPECT_EQ(movers[2].appName, "Photo Lab");
    EXPECT_EQ(movers[2].at, now.addSecs(-1000));
    EXPECT_EQ(movers.back().at, now.addSecs(-1097));
}

} // namespace
