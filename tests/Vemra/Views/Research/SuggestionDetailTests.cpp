// The suggestion detail pane: the rank text, the band, the competitors group,
// the breakdown card and the actions, read from an on-disk store.
#include "Vemra/Views/Research/SuggestionDetailView.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/SelectableText.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Main/MainSplitView.h"
#include "Vemra/Views/Research/TopAppsCard.h"

#include "ResearchViewFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTest>

using namespace Vemra;
using ResearchViewTests::ResearchViewFixture;

namespace {

// Adds the detail pane's helpers to the research fixture; the three host actions the pane is given
// only record themselves in `calls`, so tests can see which ran and in what order.
class SuggestionDetailTest : public ResearchViewFixture {
protected:
    // With `closable` false an empty function is passed instead of a close action, and the pane
    // then has no close button (closeButton() returns null, as the competitors test expects).
    std::unique_ptr<SuggestionDetailView> makeDetail(PersistentID id, bool closable = true) {
        return std::make_unique<SuggestionDetailView>(
            environment, id, [this] { calls << "track"; }, [this] { calls << "analyze"; },
            closable ? std::function<void()>([this] { calls << "close"; }) : std::function<void()>(), clock);
    }
    // Chooses three competitors both in the app's competitorIDs and as CompetitorApp rows owned by
    // the app, so the pane can count them and name them. Putting their names in `names`, and
    // swapping `appWords` for sleep words, makes listingOf() give the scripted App Store's results
    // the same names and a matching theme.
    TrackedApp appWithCompetitors() {
        TrackedApp app = addApp(77, "Sleepy");
        app.competitorIDs = {501, 502, 503};
        EXPECT_TRUE(StoreTest::updateSaved(context(), app));
        for (const auto &[id, name] : {std::pair{501, "Dozer"}, std::pair{502, "Nap Pal"}, std::pair{503, "Snooze"}}) {
            CompetitorApp competitor(id, name, "Maker", std::nullopt, std::nullopt, clock->now());
            competitor.appID = app.persistentID;
            EXPECT_TRUE(StoreTest::insertSaved(context(), competitor));
            names.insert(id, name);   // the App Store answers with the same names
        }
        appWords = {"Sleep Sounds", "White Noise", "Sleep Tracker", "Rain Sounds", "Sleep Stories", "Dreams",
                    "Baby Sleep", "Nap Timer", "Calm", "Meditation"};
        return app;
    }
    // The list's order is the rank: the id at index 2 is shown as "#3". It is stored for "us" and
    // dated two hours back, and every entry gets the placeholder name "App <id>".
    void storeTopApps(const QString &term, QList<qint64> ids) {
        std::vector<TopAppEntry> entries;
        for (qint64 id : ids)
            entries.push_back({id, QStringLiteral("App %1").arg(id), "Maker", std::nullopt, 100});
        TermTopApps list(term, "us", clock->now().addSecs(-7200), entries, std::nullopt);
        EXPECT_TRUE(StoreTest::insertSaved(context(), list));
    }

    // Host actions in the order they were invoked.
    QStringList calls;
};

} // namespace

// The rank text has three states: never checked ("not checked"), checked but with no position
// ("250+"), and a position ("#4").
TEST_F(SuggestionDetailTest, RankAndBandFollowTheMeasurement) {
    const TrackedApp app = addApp(1, "Sleepy");
    auto s = suggestion(app, "sleep");
    auto detail = makeDetail(s.persistentID);
    EXPECT_EQ(detail->rankShown(), "not checked");
    EXPECT_FALSE(detail->bandShown());
    EXPECT_FALSE(detail->competitorsCount());   // no chosen competitors: no group at all

    s.positionCheckedAt = clock->now();
    save(s);
    applySaves();
    EXPECT_EQ(detail->rankShown(), "250+");
    s.position = 4;
    s.popularity = 60;
    save(s);
    applySaves();
    EXPECT_EQ(detail->rankShown(), "#4");
    EXPECT_FALSE(detail->bandShown());   // no difficulty, no opportunity
    EXPECT_FALSE(detail->showsBreakdown());

    // Tone limits: no opportunity or below 50 is neutral, 50 to 74 is accent, and 75 and above is
    // success.
    const struct {
        std::optional<int> opportunity;
        PillBadge::Tone tone;
    } tones[] = {{std::nullopt, PillBadge::Tone::neutral}, {49, PillBadge::Tone::neutral},
                 {50, PillBadge::Tone::accent},           {74, PillBadge::Tone::accent},
                 {75, PillBadge::Tone::success}};
    for (const auto &t : tones)
        EXPECT_EQ(SuggestionDetailView::bandTone(t.opportunity), int(t.tone));

    // Only once a difficulty is stored can an opportunity be derived, so the band appears only
    // now.
    s.difficulty = 20;
    s.difficultyParts = {10, 20, 30};
    save(s);
    applySaves();
    EXPECT_EQ(detail->bandShown(), "Fair");   // 80 × 60 / 100 × 0.7 for rank 4 = 34
    EXPECT_FALSE(detail->showsBreakdown());   // three parts are no breakdown
    s.difficultyParts = {10, 20, 30, 40};
    save(s);
    applySaves();
    EXPECT_TRUE(detail->showsBreakdown());
}

// The count is the chosen competitors found in the stored list over all chosen ones. The caption
// names them in rank order and takes their names from the CompetitorApp rows, not the list's "App
// <id>" names: 502 at index 2 gives "Nap Pal #3", and 501 at index 11 gives "Dozer #12".
TEST_F(SuggestionDetailTest, CompetitorsHereCountsTheChosenOnesInTheStoredList) {
    const TrackedApp app = appWithCompetitors();
    const auto s = suggestion(app, "sleep");
    auto detail = makeDetail(s.persistentID);
    EXPECT_EQ(detail->competitorsCount(), "0/3");
    EXPECT_EQ(detail->competitorsCaptionShown(), "Nobody has looked this term up yet, so there is nothing to compare.");

    storeTopApps("sleep", {900, 901, 502, 903, 904, 905, 906, 907, 908, 909, 910, 501});
    applySaves();
    EXPECT_EQ(detail->competitorsCount(), "2/3");
    EXPECT_EQ(detail->competitorsCaptionShown(), "Nap Pal #3, Dozer #12");

    // A stored list holding none of the competitors gets a different caption from having no list
    // at all.
    const auto other = suggestion(app, "nap");
    storeTopApps("nap", {900, 901});
    auto none = makeDetail(other.persistentID, false);
    EXPECT_EQ(none->competitorsCount(), "0/3");
    EXPECT_EQ(none->competitorsCaptionShown(), "None of your competitors is in this result list.");
    EXPECT_EQ(none->closeButton(), nullptr);
}

// While `hold` is set, each metrics job stays open until `release` fires, so the pane can be seen
// while jobs run. The jobs belong to another app, and one is a background job, yet Analyze is
// still disabled: any running job blocks it, while Track stays usable.
TEST_F(SuggestionDetailTest, ActionsRunTheHostsAndAnalyzeWaitsForAnyMeasurement) {
    const TrackedApp app = addApp(2, "Sleepy");
    const TrackedApp other = addApp(3, "Other");
    const auto s = suggestion(app, "sleep");
    auto detail = makeDetail(s.persistentID);
    detail->trackButton()->click();
    detail->analyzeButton()->click();
    detail->closeButton()->click();
    EXPECT_EQ(calls, (QStringList{"track", "analyze", "close"}));

    metrics->hold = true;
    // A user measurement with no suggestion ids, for the other app.
    metrics->measure({}, other.persistentID);
    metrics->enqueue(MetricsJob::popularity(other.persistentID), false);
    // The jobs start asynchronously, so the test spins until both the running state and the
    // disabled button are visible.
    TestSupport::spinUntil([&] { return metrics->isRunning() && !detail->analyzeButton()->isEnabled(); });
    ASSERT_TRUE(metrics->isRunning());
    EXPECT_FALSE(detail->analyzeButton()->isEnabled());
    EXPECT_TRUE(detail->trackButton()->isEnabled());
    metrics->release.notifyAll();
    // Settling lets the released jobs finish, after which Analyze is enabled again.
    settle();
    EXPECT_TRUE(detail->analyzeButton()->isEnabled());
}

// Saves to this suggestion, to another suggestion and to its top-app list must update the open
// pane in place. The QPointers become null if a widget is destroyed, so the test can tell a
// rebuilt pane from an updated one.
TEST_F(SuggestionDetailTest, SavesKeepShowAllTheFocusAndTheScrollAndChangeOnlyWhatChanged) {
    const TrackedApp app = appWithCompetitors();
    auto s = suggestion(app, "sleep sounds");
    storeTopApps("sleep sounds", {900, 502, 77, 903, 501, 905, 906, 907, 908, 909});
    auto detail = makeDetail(s.persistentID);
    showWindow(*detail, {460, 500});
    detail->activateWindow();
    QPointer<TopAppsCard> card = detail->findChild<TopAppsCard *>();
    ASSERT_TRUE(card && card->toggleButton());
    EXPECT_EQ(card->toggleButton()->text(), "Show all 10");
    card->toggleButton()->setFocus();
    // The list is expanded from the keyboard, so the toggle keeps the focus that is checked
    // afterwards.
    QTest::keyClick(card->toggleButton(), Qt::Key_Space);
    ASSERT_TRUE(card->showsAll());
    detail->verticalScrollBar()->setValue(detail->verticalScrollBar()->maximum() / 2);
    // Read back after setValue, which may clamp the value to the scroll range.
    const int scrolled = detail->verticalScrollBar()->value();
    QPointer<QWidget> focused = QApplication::focusWidget();
    ASSERT_EQ(focused, card->toggleButton());
    QPointer<QAbstractButton> analyze = detail->analyzeButton();

    // A measurement stores this suggestion's numbers, another suggestion changes, the list is stored again.
    s.popularity = 64;
    s.difficulty = 38;
    s.position = 14;
    s.positionCheckedAt = clock->now();
    save(s);
    // A second suggestion is inserted, which is a change this pane has no need to react to.
    suggestion(app, "nap timer");
    // The same list stored again, with only the last entry changed from 909 to 910; the check on
    // entries().back() shows the card took the new list.
    storeTopApps("sleep sounds", {900, 502, 77, 903, 501, 905, 906, 907, 908, 910});
    applySaves();

    EXPECT_EQ(detail->rankShown(), "#14");
    EXPECT_EQ(detail->competitorsCount(), "2/3");
    ASSERT_TRUE(card && focused && analyze) << "the pane was made anew";
    EXPECT_EQ(detail->findChild<TopAppsCard *>(), card);
    EXPECT_TRUE(card->showsAll());
    EXPECT_EQ(card->resultRows().size(), 10);
    EXPECT_EQ(card->entries().back().adamID, 910);
    EXPECT_EQ(QApplication::focusWidget(), focused);
    EXPECT_EQ(detail->analyzeButton(), analyze);
    EXPECT_EQ(detail->verticalScrollBar()->value(), scrolled);
}

// Even spacing in the numbers card: every wrapped caption is exactly as tall
// as its lines at the width it has, one line or several.
TEST_F(SuggestionDetailTest, NumbersCardCaptionsTakeJustTheirLines) {
    const TrackedApp app = appWithCompetitors();
    auto s = suggestion(app, "sleep sounds");
    s.popularity = 64;
    s.difficulty = 38;
    save(s);
    auto detail = makeDetail(s.persistentID);
    showWindow(*detail, {460, 1000});
    const auto *numbers = detail->findChild<QWidget *>("suggestionDetail.numbers");
    ASSERT_TRUE(numbers);
    // Counts the word-wrapped labels in the numbers card; each must be exactly as tall as
    // heightForWidth at its present width.
    int captions = 0;
    for (const QLabel *label : numbers->findChildren<QLabel *>())
        if (label->wordWrap()) {
            ++captions;
            EXPECT_EQ(label->height(), label->heightForWidth(label->width())) << label->text().toStdString();
        }
    EXPECT_EQ(captions, 3);   // the three metrics
    // The competitors' names, which also break inside a name wider than the column.
    auto *competitors = numbers->findChild<SelectableText *>("suggestionDetail.competitorsCaption");
    ASSERT_TRUE(competitors);
    EXPECT_EQ(competitors->height(), competitors->heightForWidth(competitors->width()));
}

// In a column at its narrowest a long term wraps at its blanks, a word wider
// than the column breaks where it must, and every part stays inside the column.
TEST_F(SuggestionDetailTest, ALongTermWrapsAndNothingNeedsASidewaysScroll) {
    const TrackedApp app = appWithCompetitors();
    // One term has blanks to wrap at, and the other has to break inside a word; each is tried at
    // the pane's usual width and at its minimum.
    for (const char *term : {"white noise sounds for deep sleep", "whitenoisesoundsfordeepsleep"}) {
        auto s = suggestion(app, term);
        s.popularity = 64;
        s.difficulty = 38;
        s.difficultyParts = {55, 40, 70, 25};   // the breakdown's long labels too
        save(s);
        for (const int width : {MainSplitView::detailWidth, MainSplitView::detailMinimumWidth}) {
            SCOPED_TRACE(std::string(term) + " at " + std::to_string(width));
            auto detail = makeDetail(s.persistentID);
            showWindow(*detail, {width, 900});
            animations->advance(600);
            const int inside = detail->viewport()->width();
            // The content is no wider than the viewport, so no sideways scrolling is needed.
            EXPECT_LE(detail->widget()->width(), inside);
            auto *shown = detail->findChild<QWidget *>("suggestionDetail.term");
            ASSERT_TRUE(shown);
            const int line = QFontMetrics(shown->font()).lineSpacing();
            // At both widths the term must take at least two lines; the 2-pixel slack allows for
            // rounding.
            EXPECT_GE(shown->height(), 2 * line - 2);
            EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
            for (QWidget *part : {shown, static_cast<QWidget *>(detail->closeButton()),
                                  static_cast<QWidget *>(detail->analyzeButton())}) {
                SCOPED_TRACE(part->objectName().toStdString());
                // Each part's rectangle is mapped into viewport coordinates, so its left edge must
                // be at least 0 and its right edge at most inside − 1.
                const QRect place(part->mapTo(detail->viewport(), QPoint(0, 0)), part->size());
                EXPECT_GE(place.left(), 0);
                EXPECT_LE(place.right(), inside - 1);
            }
        }
    }
}

TEST_F(SuggestionDetailTest, Screenshots) {
    const TrackedApp app = appWithCompetitors();
    auto s = suggestion(app, "sleep sounds", "us", 7, {"autocomplete", "search", "title"});
    s.autocompleteRank = 2;
    save(s);
    // Analysed two hours ago: the App Store put the app 14th, two competitors in its top 5.
    Answer answered;
    answered.ownAt = 14;
    answered.leading = {9120, 502, 9033, 9250, 501};
    // Autocomplete offers the term at place 4 after its first word, and its popularity is drawn
    // from that place.
    answered.hintPlace = 4;
    answer(app, "sleep sounds", "us", answered);
    analyze(app, {s.persistentID});
    clock->advance(2 * 3600);
    researchScreenshots("suggestionDetail-measured", {460, 1180},
                        [&] { return std::unique_ptr<QWidget>(makeDetail(s.persistentID).release()); },
                        [](QWidget &widget) {
                            auto &detail = static_cast<SuggestionDetailView &>(widget);
                            EXPECT_TRUE(detail.showsBreakdown());
                            ASSERT_NE(detail.topAppsCard(), nullptr);
                            EXPECT_TRUE(detail.topAppsCard()->isVisibleTo(&detail));
                            EXPECT_EQ(detail.rankShown(), "#14");
                        });
    // This term is never measured; it is shown at the minimum detail width to check how it wraps.
    const auto longTerm = suggestion(app, "white noise sounds for deep sleep");
    researchScreenshots("suggestionDetail-narrow-long-term", {MainSplitView::detailMinimumWidth, 1180},
                        [&] { return std::unique_ptr<QWidget>(makeDetail(longTerm.persistentID).release()); });
    const auto fresh = suggestion(app, "nap timer");
    researchScreenshots("suggestionDetail-unmeasured", {460, 900},
                        [&] { return std::unique_ptr<QWidget>(makeDetail(fresh.persistentID).release()); },
                        [](QWidget &widget) {
                            EXPECT_FALSE(static_cast<SuggestionDetailView &>(widget).showsBreakdown());
                        });
}

// Stored text goes into a sentence once, as it is: a name holding "%1" takes
// nothing of what comes after it.
TEST(StoredTextInSentences, APercentSignInANameStaysAsStored) {
    // An empty list with no entries, needed only as an argument to competitorsCaption.
    const TermTopApps list("sleep", "us", QDateTime::currentDateTimeUtc(), {}, std::nullopt);
    // If a name or unit were passed through QString::arg a second time, its "%1" or "%2" would be
    // replaced. The expected texts keep the markers. They also show that countText drops "of 12"
    // when the shown count equals the total.
    const std::pair<QString, QString> cases[] = {
        {SuggestionDetailView::competitorsCaption(list, {{"Deal%1 App", 3}, {"Nap%2", 12}}),
         "Deal%1 App #3, Nap%2 #12"},
        {KeywordFilterBar::countText(5, 12, {"%1 term", "%1 terms"}), "5 of 12 %1 terms"},
        {KeywordFilterBar::countText(12, 12, {"%2 term", "%2 terms"}), "12 %2 terms"},
    };
    for (const auto &[got, expected] : cases)
        EXPECT_EQ(got, expected);
}
