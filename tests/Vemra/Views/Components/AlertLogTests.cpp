/*
 * Checks how AlertLogView turns rank events into rows: the empty text, newest-first ordering with
 * a row limit, the label texts per row, and the symbol and tint chosen from each event's kind. The
 * fixture stores one app and one keyword in an in-memory container, so rows can look up the
 * keyword's name through the main context. Events are timed against a virtual clock, so "2 hours
 * ago" and "yesterday" come out the same on every run. Rows are found by the object name
 * "alertRow" and their labels by fixed child names.
 */
#include "Vemra/Views/Components/AlertLogView.h"
#include "Vemra/Views/Components/RankEventStyle.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "Vemra/Store/ModelContainer.h"

#include "../ViewTestSupport.h"

using namespace Vemra;
using RankingEngine::RankEventKind;

namespace {

class AlertLogTest : public ViewTest::ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        StoreError error;
        container = ModelContainer::makeInMemoryContainer(&error);
        ASSERT_TRUE(container);
        // The app's storefront "us" is what shows as "US" next to the keyword in the row texts.
        TrackedApp app(1, "Lumen", "Dev", std::nullopt, std::nullopt, std::nullopt, {}, clock->now(), "us");
        auto writer = context().writer();
        ASSERT_TRUE(writer.insert(app));
        // The keyword belongs to the app through the app's persistentID, read after the insert
        // above.
        keyword = Keyword("photo editor", "us", clock->now(), false);
        keyword.appID = app.persistentID;
        ASSERT_TRUE(writer.insert(keyword));
        ASSERT_TRUE(writer.save());
    }
    ModelContext &context() { return container->mainContext(); }

    // Builds an event hoursAgo hours before the clock's now. For example, 5 gives now minus 18000
    // seconds. Passing withKeyword false leaves keywordID at 0, so no stored keyword matches it.
    RankEvent event(int hoursAgo, RankEventKind kind, std::optional<qint64> from, std::optional<qint64> to,
                    bool withKeyword = true) {
        RankEvent result(clock->now().addSecs(-hoursAgo * 3600), kind, from, to, false);
        result.keywordID = withKeyword ? keyword.persistentID : 0;
        return result;
    }
    // Collects the texts of the row's labels in a fixed order and skips any label the row lacks,
    // so a row without a keyword yields three strings instead of four.
    static QStringList texts(const QWidget &row) {
        QStringList result;
        for (const char *name : {"title", "keyword", "positions", "date"})
            if (auto *label = row.findChild<TextLabel *>(name))
                result << label->text();
        return result;
    }
    QList<QWidget *> rowWidgets(const AlertLogView &view) {
        return view.findChildren<QWidget *>("alertRow");
    }

    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
    std::unique_ptr<ModelContainer> container;
    Keyword keyword;
};

} // namespace

TEST_F(AlertLogTest, EmptyOrNoRoomShowsTheEmptyText) {
    // A limit of 5 with no events, and a limit of 0 with one event, must both show the empty text
    // and no rows.
    for (int limit : {5, 0}) {
        std::vector<RankEvent> events;
        if (limit == 0)
            events = {event(1, RankEventKind::moved, 30, 22)};
        AlertLogView view(events, true, limit, &context(), clock);
        EXPECT_EQ(ViewTest::child<TextLabel>(view, "heading")->text(), "Alerts");
        EXPECT_EQ(ViewTest::child<TextLabel>(view, "empty")->text(), "No changes worth reporting yet.");
        EXPECT_TRUE(rowWidgets(view).isEmpty());
    }
}

TEST_F(AlertLogTest, ShowsTheLatestEventsFirstKeepingTheOrderOfEqualTimes) {
    // Twelve events at 2, 4, …, 24 hours ago, reversed so they are passed oldest first. The two
    // events at 5 hours then test that equal times keep their input order.
    std::vector<RankEvent> events;
    for (int hours = 1; hours <= 12; ++hours)
        events.push_back(event(hours * 2, RankEventKind::moved, hours, hours + 1));
    std::reverse(events.begin(), events.end());
    events.push_back(event(5, RankEventKind::enteredTop10, 14, 8));   // 5 h ago, passed first of the pair
    events.push_back(event(5, RankEventKind::leftTop10, 9, 13));
    // With the limit 5 the result is 2 h, 4 h, the two 5 h events in the order given, then 6 h.
    // Everything older is cut off.
    const auto rows = AlertLogView::rows(events, false, 5, nullptr);
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0].at, clock->now().addSecs(-2 * 3600));
    EXPECT_EQ(rows[1].at, clock->now().addSecs(-4 * 3600));
    EXPECT_EQ(rows[2].kind, RankEventKind::enteredTop10);
    EXPECT_EQ(rows[3].kind, RankEventKind::leftTop10);
    EXPECT_EQ(rows[4].at, clock->now().addSecs(-6 * 3600));
}

TEST_F(AlertLogTest, RowsNameTheKeywordOnlyWhenAsked) {
    const std::vector<RankEvent> events = {event(2, RankEventKind::moved, 30, 22),
                                           event(26, RankEventKind::droppedOut, 80, std::nullopt, false)};
    AlertLogView with(events, true, 10, &context(), clock);
    auto rows = rowWidgets(with);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(texts(*rows[0]), QStringList({"Moved", "photo editor \u00B7 US", "#30 \u2192 #22", "2 hours ago"}));
    EXPECT_EQ(texts(*rows[1]), QStringList({"Dropped out of the top 250", "#80 \u2192 250+", "yesterday"}));

    AlertLogView without(events, false, 10, &context(), clock);
    rows = rowWidgets(without);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(texts(*rows[0]), QStringList({"Moved", "#30 \u2192 #22", "2 hours ago"}));
}

TEST_F(AlertLogTest, SymbolsAndTintsComeFromTheKind) {
    // An unrecognised raw kind, with no "from" position, is drawn like "moved". Being the newest
    // event, it comes first in the rows.
    RankEvent unknown = event(1, RankEventKind::moved, std::nullopt, 44);
    unknown.kindRawValue = "teleported";
    const std::vector<RankEvent> events = {event(3, RankEventKind::moved, 30, 22),
                                           event(4, RankEventKind::droppedOut, 80, std::nullopt), unknown};
    AlertLogView view(events, false, 10, nullptr, clock);
    const auto rows = rowWidgets(view);
    ASSERT_EQ(rows.size(), 3);
    struct Expected { const char *symbol; PaletteRole tint; const char *title; const char *positions; };
    const Expected expected[] = {{"arrow.up", PaletteRole::Success, "Moved", "250+ \u2192 #44"},
                                 {"arrow.up", PaletteRole::Success, "Moved", "#30 \u2192 #22"},
                                 {"minus.circle", PaletteRole::Warning, "Dropped out of the top 250", "#80 \u2192 250+"}};
    for (int i = 0; i < 3; ++i) {
        const auto *symbol = rows[i]->findChild<SymbolImage *>("symbol");
        EXPECT_EQ(symbol->name(), expected[i].symbol);
        EXPECT_EQ(symbol->tint(), expected[i].tint);
        EXPECT_EQ(symbol->width(), 16);
        EXPECT_EQ(rows[i]->findChild<TextLabel *>("title")->text(), expected[i].title);
        EXPECT_EQ(rows[i]->findChild<TextLabel *>("positions")->text(), expected[i].positions);
    }
    // The tint also depends on the positions: a move from 40 to 40 gets Warning rather than the
    // Success seen for an upward move.
    EXPECT_EQ(rankEventTint(RankEventKind::moved, 40, 40), PaletteRole::Warning);
    EXPECT_EQ(rankEventTint(RankEventKind::leftTop10, 9, 13), PaletteRole::Warning);
    EXPECT_EQ(rankEventTint(RankEventKind::firstRanked, std::nullopt, 3), PaletteRole::Success);
}
