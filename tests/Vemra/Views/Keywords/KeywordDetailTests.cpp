/*
 * Tests the keyword detail view against a fixture that stores keywords, rank checks, rank events
 * and top-app lists, and that runs on a clock the tests move by hand. Each test seeds the store
 * first and then builds the view through makeDetail. It then reads the view's texts, chart, alert
 * log and top apps card. Several tests save more data after the view exists and call applySaves.
 * These tests check that the view reads the store again and keeps what the user had open, such as
 * the expanded card, the focus and the chart's series.
 */
#include "Vemra/Views/Keywords/KeywordDetailView.h"

#include "Vemra/Views/Components/AlertLogView.h"
#include "Vemra/Views/Components/SegmentedControl.h"
#include "Vemra/Views/Keywords/RankChartView.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Research/ResearchViews.h"
#include "Vemra/Views/Research/TopAppsCard.h"

#include "Vemra/Views/Look/RelativeDate.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "KeywordViewFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QChart>
#include <QPointer>
#include <QScrollBar>

using namespace Vemra;
using KeywordViewTests::KeywordViewFixture;

namespace {

// Every test keyword belongs to the app added in SetUp, with ID 42 in the "us" and "de" markets;
// later tests compare against 42 as the own app's ID.
class KeywordDetailTest : public KeywordViewFixture {
protected:
    void SetUp() override {
        KeywordViewFixture::SetUp();
        app = addApp(42, "Lumen", {"us", "de"});
    }
    // Only the keyword's persistentID reaches the view, so the view reads the stored keyword
    // itself. With no close callback, the view shows no close button, as the first test expects.
    std::unique_ptr<KeywordDetailView> makeDetail(const Keyword &keyword, std::function<void()> close = {}) {
        return std::make_unique<KeywordDetailView>(environment, views, keyword.persistentID, std::move(close), clock);
    }
    // hoursAgo becomes milliseconds before the clock's now: 0.5 hours gives 1,800,000 ms, so the
    // event reads "30 minutes ago".
    void addEvent(const Keyword &keyword, double hoursAgo, qint64 from, qint64 to) {
        RankEvent event(clock->now().addMSecs(-qint64(hoursAgo * 3'600'000)), RankingEngine::RankEventKind::moved,
                        from, to, true);
        event.keywordID = keyword.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(context(), event));
    }
    // Tests set views.topAppsCard before calling makeDetail.
    ViewFactories views;   // no top apps card unless a test gives one
    TrackedApp app;
};

} // namespace

// A keyword with no checks and no events shows a dash, no daily change, "Never checked", no chart
// and an empty alert log.
TEST_F(KeywordDetailTest, AKeywordNeverCheckedShowsDashesAndEmptyParts) {
    const Keyword keyword = addKeyword(app, "photo editor");
    auto detail = makeDetail(keyword);
    EXPECT_EQ(detail->positionText(), "—");
    EXPECT_EQ(detail->dailyChange(), std::nullopt);
    EXPECT_EQ(detail->updatedText(), "Never checked");
    EXPECT_FALSE(detail->chart()->showsChart());
    EXPECT_TRUE(detail->alertLog()->shownRows().empty());
    EXPECT_FALSE(detail->showsPausedBadge());
    EXPECT_EQ(detail->closeButton(), nullptr);
}

TEST_F(KeywordDetailTest, PositionChangeAndCheckTimeFollowTheLatestCheck) {
    struct Case {
        const char *name;
        std::vector<std::pair<double, std::optional<qint64>>> checks;   // days ago, position
        QString position;
        std::optional<qint64> change;
        QString updated;
    };
    const Case cases[] = {
        {"unranked at the latest check", {{3, 12}, {1.5, 8}, {0.5, std::nullopt}}, "250+", std::nullopt,
         "Updated 12 hours ago"},
        {"a day apart", {{1.5, 12}, {0.25, 5}}, "#5", 7, "Updated 6 hours ago"},
        {"less than a day apart, nothing older", {{0.75, 12}, {0.25, 5}}, "#5", std::nullopt, "Updated 6 hours ago"},
        {"the latest is itself a day old", {{3, 12}, {2, 5}}, "#5", std::nullopt, "Updated 2 days ago"},
    };
    // Each case gets its own keyword, named after the case, so the checks of one case never mix
    // with another's.
    for (const Case &c : cases) {
        const Keyword keyword = addKeyword(app, QString::fromLatin1(c.name));
        for (const auto &[daysAgo, position] : c.checks)
            addCheck(keyword, daysAgo, position);
        auto detail = makeDetail(keyword);
        EXPECT_EQ(detail->positionText(), c.position) << c.name;
        EXPECT_EQ(detail->dailyChange(), c.change) << c.name;
        EXPECT_EQ(detail->updatedText(), c.updated) << c.name;
    }
}

// "55 seconds ago" does not stay on screen for minutes: the check time and the
// alert times move on with every minute while the detail shows.
TEST_F(KeywordDetailTest, RelativeTimesMoveOnEveryMinuteWhileShown) {
    const Keyword keyword = addKeyword(app, "photo editor");
    // 55 / 86,400 of a day is 55 seconds.
    addCheck(keyword, 55.0 / 86'400, 4);
    // The event is half an hour old, so its row shows "30 minutes ago".
    addEvent(keyword, 0.5, 9, 4);
    auto detail = makeDetail(keyword);
    showWindow(*detail, QSize(420, 800));
    // Reads the first label named "date" inside the alert log, which is the row of the only event.
    const auto alertTime = [&] { return detail->alertLog()->findChild<TextLabel *>("date")->text(); };
    EXPECT_EQ(detail->updatedText(), "Updated 55 seconds ago");
    EXPECT_EQ(alertTime(), "30 minutes ago");
    // After 65 more seconds the check is 120 seconds old, shown as "2 minutes", and the event is
    // 31 minutes 5 seconds old, shown as "31 minutes".
    clock->advance(65);
    // Ticks the shared ticker by hand instead of waiting for a timer, so the view must refresh its
    // texts on that tick.
    RelativeDate::MinuteTicker::shared().tick();
    EXPECT_EQ(detail->updatedText(), "Updated 2 minutes ago");
    EXPECT_EQ(alertTime(), "31 minutes ago");
}

// The fourth argument of addKeyword makes the keyword paused, which the badge check relies on.
// "zz" is a market code with no known name.
TEST_F(KeywordDetailTest, PausedUnknownMarketCloseAndTheNewestTwentyEvents) {
    Keyword keyword = addKeyword(app, "photo editor", "us", true);
    keyword.storefrontCode = "zz";
    ASSERT_TRUE(StoreTest::updateSaved(context(), keyword));
    // 25 events from 100 to 76 hours ago. Only the newest 20 are shown, newest first, so the front
    // row is i = 24 at 76 hours.
    for (int i = 0; i < 25; ++i)
        addEvent(keyword, 100 - i, 30, 20);
    int closes = 0;
    auto detail = makeDetail(keyword, [&] { ++closes; });
    EXPECT_TRUE(detail->showsPausedBadge());
    // For an unknown code, the label keeps the code as given and builds the flag from the two
    // regional indicator symbols of its letters.
    const auto label = KeywordDetailView::storefrontLabel("zz");
    EXPECT_EQ(label.code, "zz");
    EXPECT_EQ(label.flag, QString::fromUcs4(U"\U0001F1FF\U0001F1FF"));
    ASSERT_EQ(detail->alertLog()->shownRows().size(), 20u);
    EXPECT_EQ(detail->alertLog()->shownRows().front().at, clock->now().addSecs(-76 * 3600));
    // A close button exists because a callback was given; one click calls it exactly once.
    ASSERT_TRUE(detail->closeButton());
    detail->closeButton()->click();
    EXPECT_EQ(closes, 1);
}

// The card is given the stored list of the term, and the detail's own clock
// to tell the list's age by (not the system's).
TEST_F(KeywordDetailTest, TheTopAppsCardGetsTheStoredListOfTheTerm) {
    // The card is given the stored list of the term, and the detail's own clock to tell the list's
    // age by, not the system's.
    const Keyword keyword = addKeyword(app, "photo editor");
    std::vector<TopAppEntry> entries;
    qint64 own = -1;
    std::optional<QDateTime> fetched;
    std::shared_ptr<Platform::Clock> told;
    int made = 0;
    // The factory receives the card it made before (null the first time) and returns it for reuse;
    // made counts only newly created widgets.
    views.topAppsCard = [&](QWidget *existing, const std::vector<TopAppEntry> &e, qint64 ownID,
                            std::optional<QDateTime> at, std::shared_ptr<Platform::Clock> byClock) {
            entries = e;
            own = ownID;
            fetched = at;
            told = byClock;
            if (existing)
                return existing;
            ++made;
            return new QWidget;
        };
    // With no stored list yet, the card still gets built, with no entries, the own app ID 42, no
    // fetch time and the fixture's clock.
    auto detail = makeDetail(keyword);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(own, 42);
    EXPECT_EQ(fetched, std::nullopt);
    EXPECT_EQ(told.get(), clock.get());

    // A list fetched 600 seconds ago, with the own app first and one rival second.
    TermTopApps list("photo editor", "us", clock->now().addSecs(-600),
                     {{42, "Lumen", "Dev", std::nullopt, std::nullopt}, {7, "Other", "Dev", std::nullopt, 9}},
                     std::nullopt);
    ASSERT_TRUE(StoreTest::insertSaved(context(), list));   // the detail reads again
    // Delivering the save makes the detail read the list again and call the factory with the
    // existing card, so made stays 1.
    applySaves();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].name, "Other");
    EXPECT_EQ(fetched, clock->now().addSecs(-600));
    EXPECT_EQ(made, 1);   // the same card, with new inputs
}

// Checks that saves keep the card's show-all state and the focus, and that the chart animates only
// when the user changes its range.
TEST_F(KeywordDetailTest, SavesKeepShowAllAndTheFocusAndTheChartPlaysOnlyForARange) {
    const Keyword keyword = addKeyword(app, "photo editor");
    const Keyword other = addKeyword(app, "collage maker");
    // Four checks at 3, 2.5, 2 and 1.5 days ago, with positions 10, 9, 8 and 7.
    for (int i = 0; i < 4; ++i)
        addCheck(keyword, 3 - i * 0.5, 10 - i);
    std::vector<TopAppEntry> entries;
    for (qint64 id = 1; id <= 10; ++id)
        entries.push_back({id == 7 ? 42 : 100 + id, QStringLiteral("App %1").arg(id), "Dev", std::nullopt, 10});
    TermTopApps list("photo editor", "us", clock->now().addSecs(-600), entries, std::nullopt);
    ASSERT_TRUE(StoreTest::insertSaved(context(), list));
    views.topAppsCard = &ResearchViews::topAppsCard;
    auto detail = makeDetail(keyword);
    showWindow(*detail, {560, 900});
    detail->activateWindow();
    // A QPointer becomes null if a reload deletes the card, which the check after the saves relies
    // on.
    QPointer<TopAppsCard> card = detail->topAppsPlace()->findChild<TopAppsCard *>();
    ASSERT_TRUE(card && card->toggleButton());
    card->toggleButton()->setFocus();
    card->toggleButton()->click();
    ASSERT_TRUE(card->showsAll());
    ASSERT_EQ(QApplication::focusWidget(), card->toggleButton());
    // Keeps the chart's series so a later save can be shown to leave them untouched.
    const QList<QAbstractSeries *> series = detail->chart()->chart()->series();

    // A tracking run saves job after job: another keyword's check, then this one's, then its list.
    addCheck(other, 0.1, 3);
    // A check of another keyword must not redraw this keyword's chart.
    applySaves();
    EXPECT_EQ(detail->chart()->chart()->series(), series);   // nothing of this keyword: the chart stays
    // The newest check, at 0.05 days with position 4, becomes the latest: "#4" and a fifth point
    // on the chart.
    addCheck(keyword, 0.05, 4);
    applySaves();
    // Changing a rating and updating the stored list reloads the card's entries in place.
    entries[0].ratingCount = 11;
    list.entries = entries;
    ASSERT_TRUE(StoreTest::updateSaved(context(), list));
    applySaves();

    EXPECT_EQ(detail->positionText(), "#4");
    ASSERT_TRUE(card) << "the card was made anew";
    EXPECT_EQ(detail->topAppsPlace()->findChild<TopAppsCard *>(), card);
    EXPECT_TRUE(card->showsAll());
    EXPECT_EQ(card->entries()[0].ratingCount, 11);
    // All ten rows stay shown because show-all survived the reload.
    EXPECT_EQ(card->resultRows().size(), 10);
    EXPECT_EQ(QApplication::focusWidget(), card->toggleButton());
    // New data is drawn in place; the chart animates a change of the range only.
    EXPECT_EQ(detail->chart()->points().size(), 5);
    // Saved data is drawn without animation; choosing a range switches the chart to series
    // animations.
    EXPECT_EQ(detail->chart()->chart()->animationOptions(), QChart::NoAnimation);
    detail->chart()->setChosenRange(ChartRange::week);
    EXPECT_EQ(detail->chart()->chart()->animationOptions(), QChart::SeriesAnimations);
}

// The detail column is 420 wide, 360 at the least. A long term wraps at its
// blanks, a word wider than the column breaks where it must, long names of
// top apps are cut with "…", the alerts' titles wrap, and every part stays
// whole inside the column: nothing needs a sideways scroll bar.
TEST_F(KeywordDetailTest, LongTextsGiveWayAndNothingNeedsASidewaysScroll) {
    // "photoeditorcollage" is 18 characters, so five copies make 90, cut to 80: one word with no
    // blanks.
    const QString unbroken = QStringLiteral("photoeditorcollage").repeated(5).left(80);
    const struct {
        QString term;
        bool paused;
    } terms[] = {{"photo editor and collage maker", true}, {unbroken, false}};
    // These tests use the application's real top apps card so its real layout is measured.
    views.topAppsCard = &ResearchViews::topAppsCard;   // the application's top apps card
    QStringList cut;
    std::vector<TopAppEntry> entries;
    // Six entries, one of them the own app, each with an 80-character name and developer that have
    // no blanks. They are gathered in cut and passed to laidOutWhole and screenshots.
    for (const qint64 id : {qint64(5), qint64(42), qint64(6), qint64(7), qint64(8), qint64(9)}) {
        entries.push_back({id, QStringLiteral("topapp%1name").arg(id).repeated(8).left(80),
                           QStringLiteral("developer%1inc").arg(id).repeated(8).left(80), std::nullopt, 1'234'567});
        cut << entries.back().name << entries.back().developer;
    }
    for (const auto &t : terms) {
        Keyword keyword = addKeyword(app, t.term, "us", t.paused);
        for (int i = 0; i < 6; ++i)
            addCheck(keyword, 3 - i * 0.5, 10 - i);
        // The longest texts an alert has.
        using Kind = RankingEngine::RankEventKind;
        // Four events whose kinds and positions give the longest alert titles.
        for (const auto &[hoursAgo, kind, from, to] :
             {std::tuple<int, Kind::Value, std::optional<qint64>, std::optional<qint64>>{400, Kind::firstRanked,
                                                                                         std::nullopt, 180},
              {300, Kind::droppedOut, 180, std::nullopt},
              {200, Kind::enteredTop50, std::nullopt, 48},
              {20, Kind::enteredTop10, 14, 9}}) {
            RankEvent event(clock->now().addSecs(-3600 * hoursAgo), kind, from, to, true);
            event.keywordID = keyword.persistentID;
            ASSERT_TRUE(StoreTest::insertSaved(context(), event));
        }
        TermTopApps list(t.term, "us", clock->now().addSecs(-3600), entries, std::nullopt);
        ASSERT_TRUE(StoreTest::insertSaved(context(), list));
        // Each term is laid out at the column's normal width and at its narrowest.
        for (const int width : {MainSplitView::detailWidth, MainSplitView::detailMinimumWidth}) {
            SCOPED_TRACE(t.term.toStdString() + " at " + std::to_string(width));
            auto detail = makeDetail(keyword, [] {});
            showWindow(*detail, {width, 700});
            // Lets the view's animations finish so the sizes read below are final.
            animations->advance(600);
            EXPECT_FALSE(detail->horizontalScrollBar()->isVisible());
            const int inside = detail->viewport()->width();
            EXPECT_LE(detail->widget()->width(), inside);
            auto *term = detail->findChild<QWidget *>("detailTerm");
            ASSERT_TRUE(term);
            // Wrapped onto lines of its own width, all of them shown.
            const int line = QFontMetrics(term->font()).lineSpacing();
            // The term takes at least two lines; the 2-pixel slack allows for rounding in the
            // label's height.
            EXPECT_GE(term->height(), 2 * line - 2);
            // The label is at least as tall as its own height for its width, so no wrapped line is
            // cut off.
            EXPECT_GE(term->height(), term->heightForWidth(term->width()));
            ASSERT_EQ(detail->alertLog()->shownRows().size(), 4u);
            ASSERT_TRUE(detail->findChild<TopAppsCard *>());
            // Six entries show as five rows, because the card is not set to show all.
            EXPECT_EQ(detail->findChild<TopAppsCard *>()->resultRows().size(), 5);
            // Each of these parts must be present and visible at both widths.
            QList<QWidget *> parts{detail->closeButton(), detail->findChild<QWidget *>("detailUpdated"), term,
                                   detail->findChild<QWidget *>("detailStorefront")};
            if (t.paused)
                parts << detail->findChild<QWidget *>("pausedBadge");
            for (QWidget *segment : detail->chart()->rangePicker()->segmentButtons())
                parts << segment;
            for (QWidget *part : parts) {
                ASSERT_TRUE(part);
                EXPECT_TRUE(part->isVisibleTo(detail.get())) << part->objectName().toStdString();
            }
            // Every visible part inside the column, at least as wide as it needs.
            for (QWidget *part : detail->widget()->findChildren<QWidget *>()) {
                if (!part->isVisibleTo(detail.get()))
                    continue;
                SCOPED_TRACE(std::string(part->metaObject()->className()) + " " + part->objectName().toStdString());
                const QRect place(part->mapTo(detail->viewport(), QPoint(0, 0)), part->size());
                EXPECT_GE(place.left(), 0);
                EXPECT_LE(place.right(), inside - 1);
                EXPECT_GE(part->width(), part->minimumSizeHint().width());
            }
            EXPECT_TRUE(ViewTest::laidOutWhole(*detail, cut));
        }
        // The screenshot is tall enough to hold the whole wrapped detail at the narrowest width.
        screenshots(t.paused ? QStringLiteral("detail-long-texts-paused") : QStringLiteral("detail-long-texts"),
                    {MainSplitView::detailMinimumWidth, 1400}, [&] { return makeDetail(keyword, [] {}); }, {}, cut);
    }
}

// Builds a full detail for the stored screenshots and checks that the real card is there with all
// three entries.
TEST_F(KeywordDetailTest, Screenshot) {
    const Keyword keyword = addKeyword(app, "photo editor");
    // A zero stands for an unranked check and becomes an empty position in the loop below.
    const qint64 positions[] = {38, 35, 31, 0, 0, 27, 22, 24, 19, 15, 14, 16, 12, 11, 9, 10, 8, 7, 9, 6};
    // Twenty checks, 1.33 days apart, from 25.5 days ago to about 0.23 days ago.
    for (int i = 0; i < 20; ++i)
        addCheck(keyword, 25.5 - i * 1.33, positions[i] ? std::optional<qint64>(positions[i]) : std::nullopt);
    addEvent(keyword, 30, 14, 9);
    addEvent(keyword, 200, 31, 27);
    addEvent(keyword, 400, 60, 38);
    // A list fetched two hours ago, with the own app second among three.
    TermTopApps list("photo editor", "us", clock->now().addSecs(-7200),
                     {{5, "Snapseed Pro", "Dev", std::nullopt, 1200},
                      {42, "Lumen", "Dev", std::nullopt, 300},
                      {6, "Darkroom", "Dev", std::nullopt, 80}},
                     std::nullopt);
    ASSERT_TRUE(StoreTest::insertSaved(context(), list));
    views.topAppsCard = &ResearchViews::topAppsCard;   // the application's top apps card
    auto detail = makeDetail(keyword);
    ASSERT_TRUE(detail->topAppsPlace()->findChild<TopAppsCard *>());
    EXPECT_EQ(detail->topAppsPlace()->findChild<TopAppsCard *>()->entries().size(), 3u);
    screenshots("detail", {560, 1100}, [&] { return makeDetail(keyword, [] {}); });
    // A long paused term in a column at its narrowest.
    const Keyword longTerm = addKeyword(app, "photo editor and collage maker", "us", true);
    screenshots("detail-long-term", {MainSplitView::detailMinimumWidth, 900}, [&] { return makeDetail(longTerm, [] {}); });
}
