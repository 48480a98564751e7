// The research tab against an on-disk store: rows and empty states, the sort
// kept per app, the actions on rows, the analysis confirmation and the lookup
// of a typed term.
#include "Vemra/Views/Research/ResearchTabView.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Keywords/KeywordFilterBar.h"
#include "Vemra/Views/Look/TextLabel.h"
#include "Vemra/Views/Research/HiddenRowsLine.h"
#include "Vemra/Views/Research/ResearchEmptyState.h"
#include "Vemra/Views/Research/ResearchHeader.h"
#include "Vemra/Views/Research/ResearchStatusLine.h"
#include "Vemra/Views/Research/SuggestionTableView.h"

#include "ResearchViewFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QMenu>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using ResearchViewTests::ResearchViewFixture;

namespace {

// Fixture over ResearchViewFixture, whose store, environment, preferences, clock, metrics and
// request fakes these tests use directly.
class ResearchTabTest : public ResearchViewFixture {
protected:
    // Builds a tab for the app with the sort order stored under its adamID, so a tab shows
    // whatever sort an earlier tab of the same app wrote.
    std::unique_ptr<ResearchTabView> makeTab(const TrackedApp &app, KeywordFilter filter = {},
                                             PersistentID selection = 0) {
        auto tab = std::make_unique<ResearchTabView>(
            environment, ViewFactories(), app.persistentID, std::move(filter), selection,
            ResearchTabView::storedSortOrder(preferences, app.adamID), 0, preferences, clock);
        // The keyword column's part: take the tab's writes back.
        QObject::connect(tab.get(), &ResearchTabView::filterEdited, tab.get(),
                         [t = tab.get()](const KeywordFilter &f) { t->setFilter(f); });
        // Without these connections the filter and selection the tab emits would never come back
        // to it, and typing would not change its rows.
        QObject::connect(tab.get(), &ResearchTabView::selectionWritten, tab.get(),
                         [t = tab.get()](PersistentID id) { t->setSelection(id); });
        return tab;
    }
    // Types into the search field as a user does (replacing what it holds).
    static void type(ResearchTabView &tab, const QString &text) {
        QLineEdit *field = tab.filterBar()->searchField();
        // Selecting all first makes the clicks replace the field's text, so each call starts from
        // empty.
        field->selectAll();
        QTest::keyClicks(field, text);
    }
    static QStringList shown(const ResearchTabView &tab) {
        QStringList terms;
        // Terms only, in the order the tab shows them.
        for (const auto &row : tab.rows().shown)
            terms << row.term;
        return terms;
    }
    // Forty suggestions in three markets as discovery leaves them, then
    // measured as the app measures: every third analysed (rank, difficulty,
    // popularity and the search's top apps, from the App Store's answer), most
    // of the others given their popularity by a refresh, the rest unmeasured.
    TrackedApp seedForty() {
        // Three markets and two competitors; updateSaved writes the competitors to the store.
        TrackedApp app = addApp(31, "Lumen Photo", {"us", "de", "gb"});
        app.competitorIDs = {9003, 9010};
        EXPECT_TRUE(StoreTest::updateSaved(context(), app));
        const char *terms[] = {"photo editor", "collage maker", "picture frame", "photo filter", "selfie camera",
                               "retouch", "background eraser", "photo grid", "blur background", "face tune",
                               "sticker maker", "photo collage", "film camera", "vintage filter", "portrait mode",
                               "beauty camera", "photo effects", "meme maker", "photo booth", "cartoon yourself",
                               "hdr camera", "color splash", "double exposure", "pip camera", "photo lab",
                               "art filter", "photo mixer", "crop photo", "lumen pro editor 2", "glitch effect",
                               "light leak", "grain filter", "polaroid frame", "collage app", "mirror photo",
                               "sky replace", "bokeh", "noise reduction", "watermark", "image resize"};
        const QStringList sources[] = {{"autocomplete"}, {"title"}, {"competitorTitle"}, {"description"},
                                       {"combination"}, {"search"}, {"autocomplete", "title"}};
        // Where the app stands in the searches analysed (every third term).
        const std::optional<int> ranks[] = {4, 14, std::nullopt, 27, 8, 57, std::nullopt,
                                            1, 143, 19, std::nullopt, 5, 36, 11};
        QList<PersistentID> analysed;
        QHash<QString, QStringList> refreshed;   // by market
        for (int i = 0; i < 40; ++i) {
            // i % 9 == 4 gives de for 4, 13, 22 and 31; i % 11 == 6 gives gb for 6, 17, 28 and 39;
            // the other 32 go to us.
            const QString code = i % 9 == 4 ? "de" : (i % 11 == 6 ? "gb" : "us");
            // Scores fall by 0.2 per index, from 9.5 at i = 0 down to 1.7 at i = 39.
            auto s = suggestion(app, terms[i], code, 9.5 - i * 0.2, sources[i % 7]);
            s.isBrandLike = i == 28;
            // Every fourth term, from i = 0, has no autocomplete rank; the others get 1 + i % 8,
            // e.g. i = 5 gets 6.
            s.autocompleteRank = i % 4 ? std::optional<qint64>(1 + i % 8) : std::nullopt;
            save(s);
            Answer answered;
            answered.hintPlace = (i * 5) % 14;
            // i % 3 == 0 picks 14 terms, 0 to 39 in threes, each taking the entry ranks[i / 3], so
            // the 14 ranks match exactly.
            if (i % 3 == 0) {
                answered.ownAt = ranks[i / 3];
                if (i == 36)
                    answered.depth = 48;   // a narrow search: few apps answer it
                analysed << s.persistentID;
            } else if (i % 5) {
                refreshed[code] << terms[i];
            }
            // Every term gets an answer, analysed or not.
            answer(app, terms[i], code, answered);
        }
        // Analysis and refreshes run after all forty are saved, refreshes grouped by market.
        analyze(app, analysed);
        for (auto it = refreshed.cbegin(); it != refreshed.cend(); ++it)
            measurePopularity(app, it.value());
        // Anything a test saves afterwards is stamped three hours after the seeded measurements.
        clock->advance(3 * 3600);
        return app;
    }

    // The tab's rows and what it derives from them equal those read afresh from the store.
    void expectReadAfresh(const ResearchTabView &tab, PersistentID appID) {
        // Everything is read again from the store, every top-app list included, so the comparison
        // checks what the tab keeps up save by save.
        const TrackedApp app = *StoreTest::read(context().fetch<TrackedApp>(appID));
        const auto suggestions = StoreTest::read(context().suggestions(appID));
        const auto keywords = StoreTest::read(context().keywords(appID));
        const auto lists = StoreTest::read(context().fetchAll<TermTopApps>());
        const ResearchRows fresh =
            ResearchRows::build({app, suggestions, keywords, lists, tab.filter(), tab.sortOrder()});
        const ResearchRows &rows = tab.rows();
        EXPECT_EQ(rows.rows, fresh.rows);
        EXPECT_EQ(rows.shown, fresh.shown);
        EXPECT_EQ(rows.hidden, fresh.hidden);
        EXPECT_EQ(rows.unresearchedMarkets, fresh.unresearchedMarkets);
        EXPECT_EQ(rows.unanalyzedCount, fresh.unanalyzedCount);
        EXPECT_EQ(rows.typedTerm, fresh.typedTerm);
        EXPECT_EQ(rows.emptyState, fresh.emptyState);
        // The table model must hold exactly the shown rows as well.
        EXPECT_EQ(tab.table()->tableModel()->rows(), QList<SuggestionRow>(fresh.shown.begin(), fresh.shown.end()));
    }
    static std::vector<TopAppEntry> entries(const QList<qint64> &ids) {
        std::vector<TopAppEntry> result;
        for (qint64 id : ids)
            result.push_back({id, QStringLiteral("App %1").arg(id), "Maker", std::nullopt, std::nullopt});
        return result;
    }
};

} // namespace

TEST_F(ResearchTabTest, ShowsRowsOrTheEmptyStateTheyCallFor) {
    const TrackedApp app = addApp(1, "Sleepy", {"us", "de"});
    auto tab = makeTab(app);
    ASSERT_NE(tab->emptyState(), nullptr);
    EXPECT_EQ(tab->emptyState()->kind(), ResearchEmptyStateKind::nothingAnywhere());
    // While the empty state is up the table is hidden.
    EXPECT_FALSE(tab->table()->isVisibleTo(tab.get()));

    suggestion(app, "sleep sounds");
    suggestion(app, "white noise");
    // Rows appear once the saves are applied, and the empty-state widget is then gone.
    applySaves();
    EXPECT_EQ(shown(*tab), (QStringList{"sleep sounds", "white noise"}));
    EXPECT_EQ(tab->emptyState(), nullptr);
    EXPECT_EQ(tab->filterBar()->countLabel()->text(), "2 suggestions");
    EXPECT_TRUE(tab->header()->unresearchedLink()->isVisibleTo(tab.get()));   // de has none

    type(*tab, "ab");
    EXPECT_EQ(tab->emptyState()->kind(), ResearchEmptyStateKind::filterHidesEverything());
    type(*tab, "Rain Sounds");
    // No row is shown, so the term is offered through the empty state rather than a typed-term
    // row.
    EXPECT_EQ(tab->emptyState()->kind(), ResearchEmptyStateKind::termNotFound("rain sounds"));
    EXPECT_EQ(tab->typedTermRow(), nullptr);   // only drawn above shown rows
    type(*tab, "sound");
    // "sound" is part of both shown terms but is no suggestion itself, so the typed-term row
    // appears above them.
    EXPECT_EQ(tab->typedTermRow()->findChild<QLabel *>("typedTermRow.text")->text(),
              "\u201Csound\u201D is not in your suggestions.");
    EXPECT_EQ(tab->typedTermButton()->text(), "Check in US (\u23CE)");

    KeywordFilter german;
    german.marketCode = "de";
    // Set directly, as the keyword column would.
    tab->setFilter(german);
    EXPECT_EQ(tab->emptyState()->kind(), ResearchEmptyStateKind::marketNotResearched());
    EXPECT_EQ(tab->header()->discoverButton()->text(), "Discover in DE");
}

TEST_F(ResearchTabTest, TextsWithAnAmpersandShowItAndGrabNoShortcut) {
    // Mimics how Qt shows mnemonic text: "&&" survives as one "&" through a private-use
    // placeholder and every other "&" is dropped, so "A && B" shows "A & B" and "&Save" shows
    // "Save".
    const auto shownText = [](QString text) {   // what Qt shows of a text with shortcut markers
        text.replace("&&", QString(QChar(0xE000)));
        text.remove('&');
        return text.replace(QChar(0xE000), '&');
    };
    const TrackedApp app = addApp(8, "Sleepy");
    suggestion(app, "sleep sounds");
    auto tab = makeTab(app);
    showWindow(*tab, {1000, 600});
    QStringList items;
    for (QAction *action : tab->header()->moreMenu()->actions())
        if (!action->isSeparator())
            items << shownText(action->text());
    EXPECT_TRUE(items.contains("Competitors & category\u2026")) << items.join(" | ").toStdString();
    // The open menu is captured in both schemes.
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        QMenu *menu = tab->header()->moreMenu();
        menu->popup(tab->mapToGlobal(QPoint(0, 0)));
        QCoreApplication::processEvents();
        ViewTest::saveScreenshot(*menu, QStringLiteral("research-header-more-menu-") +
                                            (scheme == ColorScheme::light ? "light" : "dark"));
        menu->hide();
    }
    // Back to light, since the shared appearance and the application palette outlive the test.
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));

    type(*tab, "tom & jerry");
    ASSERT_NE(tab->emptyState(), nullptr);
    ASSERT_EQ(tab->emptyState()->kind(), ResearchEmptyStateKind::termNotFound("tom & jerry"));
    // The empty state's button is the one that checks the typed term.
    QAbstractButton *check = tab->emptyState()->actionButton();
    ASSERT_NE(check, nullptr);
    EXPECT_EQ(shownText(check->text()), "Check \u201Ctom & jerry\u201D in US (\u23CE)");
    // The "&" of the typed term takes no shortcut.
    EXPECT_TRUE(check->shortcut().isEmpty());
}

// "About these numbers…" opens in the popover frame the other popovers have.
TEST_F(ResearchTabTest, TheExplanationsOpenInThePopoverFrame) {
    const TrackedApp app = addApp(8, "Sleepy");
    suggestion(app, "sleep sounds");
    auto tab = makeTab(app);
    showWindow(*tab, {1000, 600});
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        // Triggering the action opens the popup; processEvents lets it show before it is
        // inspected.
        tab->header()->explanationsAction()->trigger();
        QCoreApplication::processEvents();
        QWidget *popup = tab->header()->explanationsPopup();
        ASSERT_TRUE(popup);
        EXPECT_TRUE(popup->isVisible());
        EXPECT_TRUE(popup->inherits("Vemra::Popover")) << popup->metaObject()->className();
        ViewTest::saveScreenshot(*popup, QStringLiteral("research-header-explanations-") +
                                             (scheme == ColorScheme::light ? "light" : "dark"));
        // Closed before the next scheme opens a new one.
        popup->close();
        QCoreApplication::processEvents();
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
}

TEST_F(ResearchTabTest, KeepsTheSortPerApp) {
    const TrackedApp app = addApp(7, "Sleepy");
    auto a = suggestion(app, "alpha");
    a.difficulty = 70;
    save(a);
    auto b = suggestion(app, "beta");
    b.difficulty = 20;
    save(b);
    EXPECT_EQ(ResearchTabView::storedSortOrder(preferences, 7),
              SuggestionSortState().sortOrder());   // nothing stored: opportunity, highest first
    auto tab = makeTab(app);
    // A click on Difficulty sorts it ascending: beta (20) before alpha (70).
    tab->table()->headerClicked(SuggestionTableModel::difficulty);
    EXPECT_EQ(shown(*tab), (QStringList{"beta", "alpha"}));
    const QString sortKey = PerAppPreferences::key(PerAppPreferences::suggestionSortPrefix, 7);
    const auto stored = preferences.load<SuggestionSortState>(sortKey);
    ASSERT_TRUE(stored);
    // The state is stored under the app's key with its flag true, and storedSortOrder turns it
    // back into an ascending difficulty comparator.
    EXPECT_EQ(*stored, (SuggestionSortState{SuggestionSortField::difficulty, true}));
    EXPECT_EQ(ResearchTabView::storedSortOrder(preferences, 7),
              (SuggestionSortOrder{comparator(SuggestionSortField::difficulty, Qt::AscendingOrder)}));
    // The Source column sorts, and stores the default state.
    tab->table()->headerClicked(SuggestionTableModel::source);
    EXPECT_EQ(*preferences.load<SuggestionSortState>(sortKey), SuggestionSortState());
}

TEST_F(ResearchTabTest, AnalyzesShownRowsAtOnceUpToTwentyAndAsksAboveThat) {
    const TrackedApp app = addApp(2, "Sleepy");
    // 21 terms, one above the limit, zero-padded "term 00" to "term 20".
    for (int i = 0; i < 21; ++i)
        suggestion(app, QStringLiteral("term %1").arg(i, 2, 10, QLatin1Char('0')));
    auto tab = makeTab(app);
    tab->show();
    tab->analyzeShown();
    ConfirmationBox *box = tab->analysisConfirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->title(), "Analyze 21 keywords?");
    auto *analyze = box->findChild<QAbstractButton *>("analysisConfirmation.analyze");
    EXPECT_EQ(analyze->text(), "Analyze 21");
    box->findChild<QAbstractButton *>("analysisConfirmation.cancel")->click();
    settle();
    // Cancel starts no job.
    EXPECT_TRUE(metrics->jobs.isEmpty());

    tab->analyzeShown();
    // Confirming starts one job for all 21 shown rows.
    tab->analysisConfirmation()->findChild<QAbstractButton *>("analysisConfirmation.analyze")->click();
    settle();
    ASSERT_EQ(metrics->jobs.size(), 1);
    EXPECT_EQ(metrics->jobs[0].suggestionIDs.size(), 21);

    // "term 1" matches only term 10 to term 19.
    type(*tab, "term 1");   // ten rows
    tab->analyzeShown();
    settle();
    // Ten is within the limit, so no confirmation and the job starts at once.
    EXPECT_EQ(tab->analysisConfirmation(), nullptr);
    ASSERT_EQ(metrics->jobs.size(), 2);
    EXPECT_EQ(metrics->jobs[1].suggestionIDs.size(), 10);
}

TEST_F(ResearchTabTest, TracksRowsWithTheEventAndTheFirstCheckOnlyWhenKeywordsWereCreated) {
    const TrackedApp app = addApp(3, "Sleepy");
    const auto sleep = suggestion(app, "sleep sounds");
    const auto noise = suggestion(app, "white noise");
    // sleep sounds is the selection from the start.
    auto tab = makeTab(app, {}, sleep.persistentID);
    QSignalSpy selection(tab.get(), &ResearchTabView::selectionWritten);
    tab->track({tab->rows().shown[0]});   // the selected row
    applySaves();
    ASSERT_EQ(selection.count(), 1);
    // Tracking the selected row writes 0, clearing the selection.
    EXPECT_EQ(selection[0][0].value<PersistentID>(), 0);
    EXPECT_EQ(shown(*tab), (QStringList{"white noise"}));   // a tracked key now
    // One entry, {1, "discovery"}, is recorded for the tracking.
    EXPECT_EQ(keywordsAdded(), (QList<std::pair<int, QString>>{{1, "discovery"}}));
    settle();
    // The first rank check is only seen after settle.
    EXPECT_EQ(rankChecks(), (QStringList{"sleep sounds@us"}));

    // A row whose suggestion is gone creates nothing: no event, no check.
    SuggestionRow gone = tab->rows().shown[0];
    // An ID that no suggestion has.
    gone.id = 999999;
    tab->track({gone});
    settle();
    EXPECT_EQ(keywordsAdded().size(), 1);
    EXPECT_EQ(rankChecks().size(), 1);
    // The selection stays cleared.
    EXPECT_EQ(tab->selection(), 0);
    Q_UNUSED(noise);
}

TEST_F(ResearchTabTest, ActsInTheTabMarketAndDismissesTheSelectionEvenWhenHidden) {
    const TrackedApp app = addApp(4, "Sleepy", {"us", "de"});
    suggestion(app, "schlaf", "de");
    const auto hidden = suggestion(app, "sleep", "us");
    auto tab = makeTab(app, {}, hidden.persistentID);
    // The de row, wherever it stands among the shown rows.
    const SuggestionRow german = *std::find_if(tab->rows().shown.begin(), tab->rows().shown.end(),
                                               [](const SuggestionRow &r) { return r.storefrontCode == "de"; });
    // The first two actions make discovery requests and the last two metrics jobs, all seen after
    // settle.
    tab->findSimilar(german);
    tab->discover();
    tab->analyzeTop();
    tab->refreshMetrics();
    settle();
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].seed, "schlaf");
    EXPECT_EQ(requests[0].storefrontCode, "us");   // the tab market, not the row's
    // Discovery also targets the tab market, us, with its flag true and no seed.
    EXPECT_EQ(requests[1], (DiscoveryRequest{app.persistentID, "us", true, std::nullopt}));
    ASSERT_EQ(metrics->jobs.size(), 2);
    // refreshMetrics queues the app's popularity job.
    EXPECT_EQ(metrics->jobs[1], MetricsJob::popularity(app.persistentID));

    type(*tab, "schlaf");   // hides the selected row
    // dismissSelection acts on the selection, not on what is shown.
    tab->dismissSelection();
    EXPECT_TRUE(reread(hidden.persistentID)->isDismissed);
    EXPECT_EQ(tab->selection(), hidden.persistentID);   // dismissing keeps the selection
}

TEST_F(ResearchTabTest, TheLinksAndTheEmptyStateChangeOnlyWhatTheySay) {
    const TrackedApp app = addApp(5, "Sleepy", {"us", "de"});
    suggestion(app, "sleep");
    KeywordFilter filter;
    filter.text = "sl";
    filter.marketCode = "us";
    filter.minPopularity = 10;
    filter.wordCount = KeywordFilter::WordCount::two;
    // Text, market, a popularity minimum and a two-word limit.
    auto tab = makeTab(app, filter);
    // clearFilters drops the popularity and word-count limits but keeps text and market.
    tab->clearFilters();
    KeywordFilter expected;
    expected.text = "sl";
    expected.marketCode = "us";
    EXPECT_EQ(tab->filter(), expected);
    // showAll adds the brand-like rows on top of that.
    tab->showAll();
    expected.includesBrandLike = true;
    EXPECT_EQ(tab->filter(), expected);
    // resetFilter keeps only the market.
    tab->resetFilter();
    KeywordFilter marketOnly;
    marketOnly.marketCode = "us";
    EXPECT_EQ(tab->filter(), marketOnly);
}

TEST_F(ResearchTabTest, ReturnSelectsShowsTrackedOrChecksTheTerm) {
    const TrackedApp app = addApp(6, "Sleepy", {"us", "de"});
    const auto sleep = suggestion(app, "sleep");
    suggestion(app, "yoga", "de");
    addKeyword(app, "meditation");
    auto tab = makeTab(app);
    QSignalSpy tracked(tab.get(), &ResearchTabView::showTracked);

    type(*tab, " Sleep ");
    // The text is trimmed and matched in any case to the us sleep suggestion, which Return
    // selects.
    tab->submitSearch();
    EXPECT_EQ(tab->selection(), sleep.persistentID);

    type(*tab, "se");   // a short text does nothing
    // Under three characters, Return neither selects nor signals.
    tab->submitSearch();
    EXPECT_EQ(tracked.count(), 0);

    type(*tab, "meditation");
    EXPECT_TRUE(tab->emptyState());   // a tracked keyword is no row
    tab->submitSearch();
    ASSERT_EQ(tracked.count(), 1);
    // showTracked carries the term and the market, us here.
    EXPECT_EQ(tracked[0], (QList<QVariant>{"meditation", "us"}));

    // Neither: the term is added, selected and measured; the filter shows brand-like rows.
    KeywordFilter narrowed;
    narrowed.text = "yoga";
    narrowed.minDifficulty = 50;
    tab->setFilter(narrowed);
    tab->submitSearch();   // the German yoga does not count in the US
    // Applying the saves brings in the added suggestion as a row.
    applySaves();
    const auto added = std::find_if(tab->rows().shown.begin(), tab->rows().shown.end(),
                                    [](const SuggestionRow &r) { return r.storefrontCode == "us"; });
    ASSERT_NE(added, tab->rows().shown.end());
    EXPECT_EQ(added->term, "yoga");
    EXPECT_TRUE(added->isFromSearch);
    EXPECT_EQ(tab->selection(), added->id);
    // Adding the term clears minDifficulty and turns includesBrandLike on, and the new row is
    // shown.
    EXPECT_FALSE(tab->filter().minDifficulty);
    EXPECT_TRUE(tab->filter().includesBrandLike);
    settle();
    ASSERT_EQ(metrics->jobs.size(), 1);
    // The analyze job names only the new row.
    EXPECT_EQ(metrics->jobs[0], MetricsJob::analyze(app.persistentID, {added->id}));
}

// Return checks a term of three user-perceived characters, however many
// UTF-16 units a shorter one takes.
TEST_F(ResearchTabTest, ReturnChecksNoTermOfFewerThanThreeCharactersAsTheUserSeesThem) {
    const TrackedApp app = addApp(7, "Sleepy");
    suggestion(app, "sleep");
    auto tab = makeTab(app);
    // Each text is under three characters yet longer than two UTF-16 units.
    for (const char *text : {"\U0001F44D\U0001F389", "x\u0301q\u0301", "\u0915\u093F\u0924\u093E"}) {
        SCOPED_TRACE(text);
        KeywordFilter typed;
        typed.text = QString::fromUtf8(text);
        tab->setFilter(typed);
        tab->submitSearch();
        applySaves();
        // Still the single seeded suggestion: nothing was added.
        EXPECT_EQ(StoreTest::read(context().suggestions(app.persistentID)).size(), 1u);
    }
    KeywordFilter typed;
    typed.text = QString::fromUtf8("\u0915\u093F\u0924\u093E\u092C");   // three
    tab->setFilter(typed);
    tab->submitSearch();
    applySaves();
    // Three syllables count, and the term is added.
    EXPECT_EQ(StoreTest::read(context().suggestions(app.persistentID)).size(), 2u);
}

TEST_F(ResearchTabTest, CheckingADismissedTermBringsItBackSelected) {
    const TrackedApp app = addApp(8, "Sleepy");
    auto sleep = suggestion(app, "sleep");
    sleep.isDismissed = true;
    save(sleep);
    suggestion(app, "sleep sounds");
    auto tab = makeTab(app);
    type(*tab, "sleep");
    ASSERT_NE(tab->typedTermRow(), nullptr);   // the dismissed one does not count
    tab->submitSearch();
    applySaves();
    // Return brings back the existing record instead of adding a new one.
    EXPECT_FALSE(reread(sleep.persistentID)->isDismissed);
    EXPECT_EQ(tab->selection(), sleep.persistentID);
    EXPECT_TRUE(std::any_of(tab->rows().shown.begin(), tab->rows().shown.end(),
                            [&](const SuggestionRow &r) { return r.id == sleep.persistentID; }));
    // The term is a shown row again, so the typed-term row is gone.
    EXPECT_EQ(tab->typedTermRow(), nullptr);
}

// Save by save, the rows follow the store as if read afresh, reading only the
// records each save names: another app's records, checks and events are not
// read at all, and only a change of the app itself reads everything again.
TEST_F(ResearchTabTest, RowsFollowEachSaveAsReadAfreshReadingOnlyWhatItNames) {
    // Forty seeded suggestions, another app, and a tracked keyword of this one for the check and
    // event step.
    const TrackedApp app = seedForty();
    const TrackedApp other = addApp(77, "Other");
    const Keyword ownKeyword = addKeyword(app, "lumen");
    auto tab = makeTab(app);
    std::vector<KeywordSuggestion> stored = StoreTest::read(context().suggestions(app.persistentID));
    const KeywordSuggestion usOne = stored[1];   // "collage maker", us
    const KeywordSuggestion usTwo = stored[2];   // "picture frame", us
    // Records a step creates, kept for the later steps that change or remove them.
    std::optional<Keyword> tracking;
    std::optional<TermTopApps> list;
    struct Step {
        const char *name;
        std::function<void()> save;
        // readsNothing: the save must not raise namedReads; readsEverything: it must raise
        // fullReads by one.
        bool readsNothing = false;
        bool readsEverything = false;
    };
    const std::vector<Step> steps = {
        {"a suggestion measured",
         [&] {
             KeywordSuggestion measured = stored[3];
             measured.popularity = 88;
             measured.difficulty = 12;
             measured.positionCheckedAt = clock->now();
             measured.position = 4;
             save(measured);
         }},
        {"a new suggestion", [&] { suggestion(app, "night sky", "us", 9.9, {"title"}); }},
        {"a suggestion dismissed",
         [&] {
             KeywordSuggestion dismissed = stored[5];
             dismissed.isDismissed = true;
             save(dismissed);
         }},
        {"a suggestion gone", [&] { ASSERT_TRUE(StoreTest::removeSaved(context(), stored[6])); }},
        {"a suggestion's search tracked", [&] { tracking = addKeyword(app, usOne.term, usOne.storefrontCode); }},
        {"that keyword paused",
         [&] {
             tracking->isPaused = true;
             ASSERT_TRUE(StoreTest::updateSaved(context(), *tracking));
         }},
        {"that keyword deleted", [&] { ASSERT_TRUE(StoreTest::removeSaved(context(), *tracking)); }},
        {"the top apps of a suggestion's search",
         [&] {
             list = TermTopApps(usTwo.term, usTwo.storefrontCode, clock->now(), entries({9003, 31, 9010}),
                                std::nullopt);
             ASSERT_TRUE(StoreTest::insertSaved(context(), *list));
         }},
        {"those top apps again, without the competitors",
         [&] {
             list->entries = entries({31, 5});
             ASSERT_TRUE(StoreTest::updateSaved(context(), *list));
         }},
        {"those top apps gone", [&] { ASSERT_TRUE(StoreTest::removeSaved(context(), *list)); }},
        {"another app's suggestion and keyword",
         [&] {
             // Terms this app also has, yet the save is of another app and the tab reads nothing
             // for it.
             suggestion(other, "collage maker");
             addKeyword(other, "picture frame");
         },
         true},
        {"a check and an event of a keyword",
         [&] {
             addCheck(ownKeyword, 0.1, 3);
             // A top-10 entry event for the keyword, saved with the check.
             RankEvent event(clock->now(), RankingEngine::RankEventKind::enteredTop10, 14, 3, false);
             event.keywordID = ownKeyword.persistentID;
             ASSERT_TRUE(StoreTest::insertSaved(context(), event));
         },
         true},
        {"the app's markets",
         [&] {
             // Markets cut from three to two, the one step that reads everything again.
             TrackedApp changed = *StoreTest::stored(context(), app);
             changed.setMarkets({"us", "de"});
             ASSERT_TRUE(StoreTest::updateSaved(context(), changed));
         },
         false, true},
    };
    // The steps run twice, unfiltered and then filtered by "photo", so incremental updates are
    // checked under an active filter too.
    for (const KeywordFilter &filter : {KeywordFilter(), [] {
                                            KeywordFilter photo;
                                            photo.text = "photo";
                                            return photo;
                                        }()}) {
        tab->setFilter(filter);
        for (const Step &step : steps) {
            SCOPED_TRACE(QStringLiteral("%1, filter \"%2\"").arg(step.name, filter.text).toStdString());
            // Read counts before the step, compared after it.
            const int fullReads = tab->fullReads();
            const int namedReads = tab->namedReads();
            step.save();
            applySaves();
            // The rows must equal a fresh build after every single save.
            expectReadAfresh(*tab, app.persistentID);
            // A full read only for the markets step.
            EXPECT_EQ(tab->fullReads(), fullReads + (step.readsEverything ? 1 : 0));
            if (step.readsNothing) {
                EXPECT_EQ(tab->namedReads(), namedReads);
            } else if (!step.readsEverything) {
                // Every other step that is not readsNothing must read at least one named record.
                EXPECT_GT(tab->namedReads(), namedReads);
            }
        }
        // Read again so the second pass changes, dismisses and removes records that still exist;
        // usOne and usTwo stay the same.
        stored = StoreTest::read(context().suggestions(app.persistentID));
    }
}

// A save while the tab is on screen changes its rows in place: no reset, the
// selection stays on its row (the detail with it), the scroll position and an
// open menu stay.
TEST_F(ResearchTabTest, ASaveChangesTheRowsInPlaceKeepingSelectionScrollAndMenus) {
    const TrackedApp app = seedForty();
    auto tab = makeTab(app);
    // A short window, so the forty rows need scrolling.
    showWindow(*tab, {1200, 420});
    SuggestionTableView *table = tab->table();
    QScrollBar *scroll = table->verticalScrollBar();
    // A row far down the shown rows.
    const SuggestionRow picked = tab->rows().shown[30];
    tab->setSelection(picked.id);
    // At the bottom, which the 420-pixel window leaves above zero.
    scroll->setValue(scroll->maximum());
    const int scrolled = scroll->value();
    ASSERT_GT(scrolled, 0);
    QMenu *more = tab->header()->moreMenu();
    more->popup(tab->mapToGlobal(QPoint(0, 0)));
    QCoreApplication::processEvents();
    ASSERT_TRUE(more->isVisible());
    // The spies count what the model and the tab emit from here on.
    QSignalSpy resets(table->model(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(table->model(), &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(table->model(), &QAbstractItemModel::rowsInserted);
    QSignalSpy written(tab.get(), &ResearchTabView::selectionWritten);
    const auto selectedRow = [&] {
        const QModelIndexList rows = table->selectionModel()->selectedRows();
        // The single selected row's ID, or 0 when none or several are selected.
        return rows.size() == 1 ? table->tableModel()->row(rows.first().row()).id : PersistentID(0);
    };
    ASSERT_EQ(selectedRow(), picked.id);

    // The selected row's values change where it stands.
    KeywordSuggestion selected = *reread(picked.id);
    selected.score = 0.5;
    selected.autocompleteRank = 1;
    save(selected);
    applySaves();
    // One dataChanged, whose index names the selected row with its new score.
    ASSERT_EQ(changed.count(), 1);
    const int at = changed[0][0].value<QModelIndex>().row();
    EXPECT_EQ(table->tableModel()->row(at).id, picked.id);
    EXPECT_EQ(table->tableModel()->row(at).score, 0.5);

    // A new row comes in above it.
    auto top = suggestion(app, "aurora", "us", 9.9);
    // Popularity 99 and difficulty 1 give it the top opportunity under the default sort, so it
    // lands at row 0.
    top.popularity = 99;
    top.difficulty = 1;
    save(top);
    applySaves();
    ASSERT_EQ(inserted.count(), 1);
    // Argument 1 of rowsInserted is the first inserted row.
    EXPECT_EQ(inserted[0][1].toInt(), 0);
    EXPECT_EQ(table->tableModel()->row(0).term, "aurora");

    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(selectedRow(), picked.id);
    EXPECT_EQ(table->selectedSuggestion(), picked.id);
    EXPECT_EQ(written.count(), 0);
    // The scroll value is unchanged through both saves.
    EXPECT_EQ(scroll->value(), scrolled);
    EXPECT_TRUE(more->isVisible());
    // The same menu object, not a rebuilt one.
    EXPECT_EQ(tab->header()->moreMenu(), more);
    more->hide();
}

TEST_F(ResearchTabTest, Screenshots) {
    const TrackedApp app = seedForty();
    researchScreenshots("tab-forty", {1200, 760}, [&] {
        KeywordFilter filter;
        auto tab = makeTab(app, filter);
        // The third shown row is selected for the shot.
        tab->setSelection(tab->rows().shown[2].id);
        return std::unique_ptr<QWidget>(tab.release());
    });
    researchScreenshots("tab-narrow", {860, 560}, [&] {
        KeywordFilter filter;
        filter.text = "photo";
        return std::unique_ptr<QWidget>(makeTab(app, filter).release());
    });
    const TrackedApp empty = addApp(32, "Quiet", {"us", "de"});
    researchScreenshots("tab-nothingAnywhere", {900, 520},
                [&] { return std::unique_ptr<QWidget>(makeTab(empty).release()); });
    suggestion(empty, "quiet hours");
    KeywordFilter german;
    german.marketCode = "de";
    researchScreenshots("tab-marketNotResearched", {900, 520},
                [&] { return std::unique_ptr<QWidget>(makeTab(empty, german).release()); });
    KeywordFilter typed;
    typed.text = "Sleep Tracker";
    // Quiet's only suggestion is "quiet hours", so "Sleep Tracker" is a term not found.
    researchScreenshots("tab-termNotFound", {900, 520},
                [&] { return std::unique_ptr<QWidget>(makeTab(empty, typed).release()); });
    // Two characters, so the filter hides everything instead of naming a term.
    typed.text = "zz";
    researchScreenshots("tab-filterHidesEverything", {900, 520},
                [&] { return std::unique_ptr<QWidget>(makeTab(empty, typed).release()); });

    // Measuring for the app: Analyze Top 10 pressed, the analysis waiting on
    // the App Store; the status line with its bar and Cancel, the rows in
    // flight (scrolled to) waiting for what they lack.
    metrics->performs = true;
    // Holding the scripted client keeps the analysis waiting, so the shot catches it under way.
    scripted->hold();
    // The tab is discarded at once; the ten measuring IDs stay in metrics, and the tab built for
    // the shot shows them.
    makeTab(app)->analyzeTop();
    // Wait until all ten are measuring and a request is held.
    TestSupport::spinUntil([&] { return metrics->measuringIDs().size() == 10 && scripted->heldCount() > 0; });
    ASSERT_EQ(metrics->measuringIDs().size(), 10);
    researchScreenshots("tab-measuring", {1200, 420},
                [&] { return std::unique_ptr<QWidget>(makeTab(app).release()); },
                [&](QWidget &widget) {
                    // Scrolls the first row in flight to the top before the shot.
                    SuggestionTableView *table = static_cast<ResearchTabView &>(widget).table();
                    const QList<SuggestionRow> rows = table->tableModel()->rows();
                    const auto first = std::find_if(rows.begin(), rows.end(), [&](const SuggestionRow &row) {
                        return metrics->measuringIDs().contains(row.id);
                    });
                    ASSERT_NE(first, rows.end());
                    table->scrollTo(table->model()->index(int(first - rows.begin()), 0), QAbstractItemView::PositionAtTop);
                    QCoreApplication::processEvents();
                });
    // Cancel, release and settle so what follows starts with nothing measuring.
    metrics->cancelAll();
    scripted->releaseHeld();
    settle();
    metrics->performs = false;

    // A discovery of the app under way, then stalled.
    DiscoveryService running(context(), scripted, scripted, clock);
    // A real DiscoveryService over the scripted client replaces the environment's discovery for
    // these shots.
    environment.discovery = &running;
    scripted->hold();
    running.discoverIfNeeded(empty, "de");
    TestSupport::spinUntil([&] { return running.isDiscovering(empty.persistentID) && scripted->heldCount() > 0; });
    ASSERT_TRUE(running.isDiscovering(empty.persistentID));
    // Progress 3 of 12 at the asking stage.
    running.report(3, 12, KeywordDiscovery::DiscoveryStage::asking(), empty.persistentID);
    researchScreenshots("tab-discovering", {1000, 420}, [&] {
        return std::unique_ptr<QWidget>(makeTab(empty).release());
    });
    {
        auto tab = makeTab(empty);
        ResearchStatusLine *line = tab->header()->statusLine();
        EXPECT_EQ(line->text(), "Asking the App Store \u00B7 3 of 12");
        // The Discover button stays disabled while a discovery runs.
        EXPECT_FALSE(tab->header()->discoverButton()->isEnabled());
        clock->advance(4);   // no progress for more than 3 s: the line says so within a second
        EXPECT_EQ(line->text(), "Waiting for the App Store\u2026 3 of 12");
        // New progress brings back the normal line.
        running.report(4, 12, KeywordDiscovery::DiscoveryStage::asking(), empty.persistentID);
        EXPECT_EQ(line->text(), "Asking the App Store \u00B7 4 of 12");
        line->cancelButton()->click();
        // Cancel stops the discovery and hides the line, which may take a few event turns.
        TestSupport::spinUntil([&] { return !running.isDiscovering(empty.persistentID) && !line->isVisibleTo(tab.get()); });
        EXPECT_FALSE(running.isDiscovering(empty.persistentID));
        EXPECT_FALSE(line->isVisibleTo(tab.get()));
    }
    scripted->releaseHeld();
    settle();
    // Back to the fixture's own discovery.
    environment.discovery = discovery.get();
}
