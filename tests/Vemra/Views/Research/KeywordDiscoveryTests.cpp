// The suggested-keywords sheet: groups, preselection, tracking and the
// storefront change, against an on-disk store.
#include "Vemra/Views/Research/KeywordDiscoveryView.h"

#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Components/DisclosureRow.h"

#include "ResearchViewFixture.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

using namespace Vemra;
using ResearchViewTests::ResearchViewFixture;

namespace {

// Fixture that opens discovery sheets for apps saved in the on-disk store and counts how often a
// sheet reports that it tracked keywords.
class KeywordDiscoveryTest : public ResearchViewFixture {
protected:
    // Dereferences the storefront lookup for `code`, so the code must be a known storefront. The
    // callback adds one to trackedCalls, which lets tests count the sheet's reports of tracking.
    std::unique_ptr<KeywordDiscoveryView> makeSheet(const TrackedApp &app, const QString &code = "us") {
        return std::make_unique<KeywordDiscoveryView>(environment, app.persistentID,
                                                      *AppStoreClient::Storefronts::storefront(code),
                                                      [this] { ++trackedCalls; });
    }
    // QSet has no order, so the terms are copied and sorted before they are compared with an
    // expected list.
    static QStringList sorted(const QSet<QString> &set) {
        QStringList list(set.begin(), set.end());
        list.sort();
        return list;
    }
    // Starts at zero for each test, because gtest builds a new fixture for every TEST_F.
    int trackedCalls = 0;
};

} // namespace

// Twelve terms score 20 down to 9. The eight best ("term 00" to "term 07", 20 to 13) are ticked,
// and "term 08" at 12 is not. All twelve go into `seen`. On the second call only the two unseen
// terms are judged, so the hand-unticked "term 00" stays off. The new count is 7 + "title term" =
// 8.
TEST_F(KeywordDiscoveryTest, PreselectsAtMostEightPromisingNewTermsEachOnce) {
    KeywordDiscoveryView::Candidates candidates;
    // The score is the fifth constructor argument, and sources default to autocomplete only.
    const auto make = [](const QString &term, double score, QStringList sources = {"autocomplete"}) {
        return KeywordSuggestion(term, "us", sources, std::nullopt, score, QDateTime(), false, false);
    };
    // arg(i, 2, 10, '0') pads to two digits, so the names sort and read as "term 00" to "term 11".
    for (int i = 0; i < 12; ++i)
        candidates.fresh.push_back(make(QStringLiteral("term %1").arg(i, 2, 10, QLatin1Char('0')), 20 - i));
    // Both sets belong to the caller and preselect updates them. `seen` keeps every term already
    // judged, so later calls skip it.
    QSet<QString> seen, selected;
    KeywordDiscoveryView::preselect(candidates, seen, selected);
    EXPECT_EQ(selected.size(), 8);
    EXPECT_TRUE(selected.contains("term 07"));
    EXPECT_FALSE(selected.contains("term 08"));
    EXPECT_EQ(seen.size(), 12);
    // Unticked by hand, then more arrive: only unseen terms are considered.
    selected.remove("term 00");
    candidates.fresh.push_back(make("title term", 4.9, {"title"}));
    candidates.fresh.push_back(make("weak term", 4.9));
    KeywordDiscoveryView::preselect(candidates, seen, selected);
    EXPECT_FALSE(selected.contains("term 00"));
    EXPECT_TRUE(selected.contains("title term"));   // under 5, but from the title
    EXPECT_FALSE(selected.contains("weak term"));
    EXPECT_EQ(selected.size(), 8);
}

// In us there are four new terms ordered by score, with the stale one kept. The brand-like one is
// folded and "meditation" is already tracked. The dismissed and de suggestions are left out. That
// gives 6 candidates, 5 new (4 + brand). Only the 8 and 6 scorers are ticked, since 2 and 1 fall
// under the cut.
TEST_F(KeywordDiscoveryTest, GroupsCandidatesAndTracksOnlyTickedUntrackedOnes) {
    const TrackedApp app = addApp(1, "Sleepy", {"us", "de"});
    suggestion(app, "sleep sounds", "us", 8);
    suggestion(app, "white noise", "us", 6);
    suggestion(app, "rain", "us", 2);
    auto brand = suggestion(app, "calm app 2", "us", 9);
    brand.isBrandLike = true;
    save(brand);
    auto stale = suggestion(app, "old term", "us", 1);
    stale.isStale = true;
    save(stale);
    auto dismissed = suggestion(app, "gone", "us", 9);
    dismissed.isDismissed = true;
    save(dismissed);
    suggestion(app, "meditation", "us", 7);
    addKeyword(app, "meditation");
    suggestion(app, "schlaf", "de", 9);

    auto sheet = makeSheet(app);
    const auto &shown = sheet->shownCandidates();
    EXPECT_EQ(shown.newTerms(), (QStringList{"sleep sounds", "white noise", "rain", "old term"}));
    ASSERT_EQ(shown.folded.size(), 1u);
    EXPECT_EQ(sheet->foldedGroup()->title(), "1 product name");
    EXPECT_FALSE(sheet->foldedGroup()->isExpanded());
    EXPECT_EQ(sheet->trackedGroup()->title(), "Already in your list (1)");
    EXPECT_EQ(sheet->subtitleText(), "Sleepy \u00B7 6 candidates, 5 new");
    EXPECT_EQ(sorted(sheet->selectedTerms()), (QStringList{"sleep sounds", "white noise"}));
    EXPECT_EQ(sheet->trackButton()->text(), "Track 2 keywords");
    // us already has suggestions, so opening the sheet asks for no discovery.
    EXPECT_TRUE(requests.isEmpty());   // fresh suggestions: no discovery

    sheet->setSelected("calm app 2", true);   // a product name ticked by hand
    sheet->setSelected("meditation", true);   // counted, but never tracked
    sheet->setSelected("white noise", false);
    // The three ticked are sleep sounds, calm app 2 and meditation. The already tracked term still
    // counts in the button title.
    EXPECT_EQ(sheet->trackButton()->text(), "Track 3 keywords");
    sheet->track();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(trackedCalls, 1);
    // Only the two untracked picks are created, and they are reported as a single entry of 2 with
    // "discovery".
    EXPECT_EQ(keywordsAdded(), (QList<std::pair<int, QString>>{{2, "discovery"}}));
    const auto tracked = app.trackedTerms(context(), "us").valueOr({});
    EXPECT_EQ(sorted(tracked), (QStringList{"calm app 2", "meditation", "sleep sounds"}));
    // Once queued work settles, each newly created keyword has had one rank check, so there are 2.
    settle();
    EXPECT_EQ(rankChecks().size(), 2);
}

// A "%1" in the stored name stays literal, and one candidate takes the singular form.
TEST_F(KeywordDiscoveryTest, TheSubtitleShowsTheAppsNameAsStored) {
    const TrackedApp app = addApp(7, "Lumen%1");
    suggestion(app, "photo editor", "us", 8);
    EXPECT_EQ(makeSheet(app)->subtitleText(), "Lumen%1 \u00B7 1 candidate, 1 new");
}

// The term became tracked after the sheet opened. Tracking then creates nothing, so the callback
// and the report are skipped, yet the dialog still accepts.
TEST_F(KeywordDiscoveryTest, NothingCreatedSendsNothingAndStillCloses) {
    const TrackedApp app = addApp(2, "Sleepy");
    suggestion(app, "sleep sounds", "us", 8);
    auto sheet = makeSheet(app);
    addKeyword(app, "sleep sounds");   // tracked meanwhile (elsewhere)
    sheet->setSelected("sleep sounds", true);
    sheet->track();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(trackedCalls, 0);
    EXPECT_TRUE(keywordsAdded().isEmpty());
}

// While the store's write lock is held, the save fails. The sheet stays open and unaccepted, keeps
// its picks, and shows the error widget found by its object name.
TEST_F(KeywordDiscoveryTest, AFailedSaveKeepsTheSheetOpenWithThePicksAndSaysSo) {
    const TrackedApp app = addApp(5, "Sleepy");
    suggestion(app, "sleep sounds", "us", 8);
    suggestion(app, "white noise", "us", 6);
    auto sheet = makeSheet(app);
    showWindow(*sheet);
    const QSet<QString> picked = sheet->selectedTerms();
    ASSERT_EQ(picked.size(), 2);
    {
        // The lock lives only for this scope, so the later click saves once it is released.
        StoreTest::WriteLockHolder lock(context(), storePath);
        sheet->trackButton()->click();
    }
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_NE(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(sheet->selectedTerms(), picked);
    auto *saveError = sheet->findChild<QWidget *>("keywordDiscovery.saveError");
    ASSERT_NE(saveError, nullptr);
    EXPECT_TRUE(saveError->isVisible());
    EXPECT_TRUE(app.keywords(context())->empty());
    EXPECT_EQ(trackedCalls, 0);
    EXPECT_TRUE(keywordsAdded().isEmpty());
    // A second sheet is tracked under the lock so that the screenshot shows the error state.
    researchScreenshots("discoverySheet-save-failed", {640, 620}, [&] {
        auto shot = makeSheet(app);
        StoreTest::WriteLockHolder lock(context(), storePath);
        shot->track();
        return std::unique_ptr<QWidget>(shot.release());
    });

    // The store free again, the same press tracks and closes.
    sheet->trackButton()->click();
    EXPECT_EQ(sheet->result(), QDialog::Accepted);
    EXPECT_EQ(app.keywords(context())->size(), 2u);
}

// Saves that arrive mid-click must update rows in place. The QPointers prove that the same
// checkbox widgets survive, so a press before the update and a release after it still make one
// click.
TEST_F(KeywordDiscoveryTest, AStoreSaveUpdatesTheListInPlace) {
    const TrackedApp app = addApp(6, "Sleepy");
    suggestion(app, "sleep sounds", "us", 8);
    suggestion(app, "rain", "us", 2);
    auto brand = suggestion(app, "sleepy pro", "us", 9);
    brand.isBrandLike = true;
    save(brand);
    auto sheet = makeSheet(app);
    showWindow(*sheet);
    QPointer<QCheckBox> rain = sheet->checkBox("rain");
    ASSERT_TRUE(rain);
    // Rain scores 2, below the preselection cut, so it starts unticked.
    EXPECT_FALSE(rain->isChecked());
    QTest::mouseClick(sheet->foldedGroup()->header(), Qt::LeftButton);   // the product names opened
    // Advancing the animation clock by 600 finishes the group's expansion.
    animations->advance(600);
    QPointer<QCheckBox> product = sheet->checkBox("sleepy pro");
    ASSERT_TRUE(product);

    // A press on "rain", a discovery saving more suggestions, the release: one click.
    rain->setFocus(Qt::TabFocusReason);
    QTest::mousePress(rain, Qt::LeftButton);
    suggestion(app, "thunder", "us", 7);
    auto calm = suggestion(app, "sleepy calm", "us", 6);
    calm.isBrandLike = true;
    save(calm);
    // Delivers the pending saves to the sheet while the mouse button is still down on rain.
    applySaves();
    ASSERT_TRUE(rain);
    QTest::mouseRelease(rain, Qt::LeftButton);
    EXPECT_TRUE(rain->isChecked());
    EXPECT_TRUE(sheet->selectedTerms().contains("rain"));
    EXPECT_TRUE(rain->hasFocus());
    // The new ones came in beside the kept rows; the open group stayed open.
    EXPECT_TRUE(sheet->checkBox("thunder"));
    EXPECT_TRUE(sheet->foldedGroup()->isExpanded());
    EXPECT_EQ(sheet->foldedGroup()->title(), "2 product names");
    EXPECT_EQ(sheet->checkBox("sleepy pro"), product.data());
    EXPECT_TRUE(sheet->checkBox("sleepy calm"));

    // A row whose suggestion went is gone; the others stay.
    const auto gone = context().fetch<KeywordSuggestion>(calm.persistentID).valueOr(std::nullopt);
    ASSERT_TRUE(gone);
    ASSERT_TRUE(StoreTest::removeSaved(context(), *gone));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->checkBox("sleepy calm"), nullptr);
    EXPECT_EQ(sheet->checkBox("rain"), rain.data());
}

// The sheet reads only the records a save names: its app's suggestions and
// keywords one by one; another app's records, checks and events not at all.
TEST_F(KeywordDiscoveryTest, ReadsOnlyTheRecordsASaveNames) {
    const TrackedApp app = addApp(6, "Sleepy", {"us", "de"});
    const TrackedApp other = addApp(7, "Other");
    auto rain = suggestion(app, "rain", "us", 2);
    suggestion(app, "thunder", "us", 7);
    // A keyword "rain" on the other app must not mark this app's rain as tracked.
    const Keyword otherKeyword = addKeyword(other, "rain");
    auto sheet = makeSheet(app);
    showWindow(*sheet);
    QPointer<QCheckBox> thunder = sheet->checkBox("thunder");
    ASSERT_TRUE(thunder);
    const int fullReads = sheet->fullReads();
    const int namedReads = sheet->namedReads();

    suggestion(other, "storm", "us", 9);
    addKeyword(other, "thunder");
    addCheck(otherKeyword, 0.1, 4);
    // Saves for the other app only leave the named-read count unchanged and the list at two.
    applySaves();
    EXPECT_EQ(sheet->namedReads(), namedReads);
    EXPECT_EQ(sheet->shownCandidates().all.size(), 2u);

    rain.autocompleteRank = 2;   // read one by one, and shown in its row
    save(rain);
    suggestion(app, "regen", "de", 9);   // another storefront: read, not listed
    const Keyword tracked = addKeyword(app, "thunder");
    applySaves();
    // The rank change, the de suggestion and the new keyword were each read by name. The de term
    // is still not listed, since the sheet shows us.
    EXPECT_GT(sheet->namedReads(), namedReads);
    EXPECT_EQ(sheet->shownCandidates().all.size(), 2u);
    ASSERT_EQ(sheet->shownCandidates().tracked.size(), 1u);
    EXPECT_EQ(sheet->shownCandidates().tracked[0].term, "thunder");
    EXPECT_EQ(sheet->shownCandidates().fresh[0].autocompleteRank, 2);
    EXPECT_EQ(sheet->trackedGroup()->title(), "Already in your list (1)");
    // Once thunder is tracked, its row moves into the tracked group, which is closed, so no
    // checkbox is found.
    EXPECT_EQ(sheet->checkBox("thunder"), nullptr);   // its row went into the closed group

    ASSERT_TRUE(StoreTest::removeSaved(context(), tracked));
    applySaves();
    EXPECT_TRUE(sheet->shownCandidates().tracked.empty());
    // No save in this test made the sheet reload everything.
    EXPECT_EQ(sheet->fullReads(), fullReads);
}

// de has no suggestions, so one discovery is requested for (app, "de", false, nullopt). The empty
// state shows and Track is disabled. Switching to us asks for nothing and re-preselects. Switching
// back to de clears the picks.
TEST_F(KeywordDiscoveryTest, AStorefrontWithoutSuggestionsIsDiscoveredAndAChangeStartsOver) {
    const TrackedApp app = addApp(3, "Sleepy", {"us", "de"});
    suggestion(app, "sleep sounds", "us", 8);
    auto sheet = makeSheet(app, "de");
    settle();
    ASSERT_EQ(requests.size(), 1);
    EXPECT_EQ(requests[0], (DiscoveryRequest{app.persistentID, "de", false, std::nullopt}));
    EXPECT_TRUE(sheet->selectedTerms().isEmpty());
    EXPECT_FALSE(sheet->trackButton()->isEnabled());
    EXPECT_NE(sheet->findChild<QWidget *>("keywordDiscovery.empty"), nullptr);

    sheet->setStorefront(*AppStoreClient::Storefronts::storefront("us"));
    settle();
    EXPECT_EQ(requests.size(), 1);   // us is fresh
    EXPECT_EQ(sorted(sheet->selectedTerms()), (QStringList{"sleep sounds"}));
    sheet->setStorefront(*AppStoreClient::Storefronts::storefront("de"));
    EXPECT_TRUE(sheet->selectedTerms().isEmpty());
    EXPECT_EQ(sheet->trackButton()->text(), "Track 0 keywords");
}

TEST_F(KeywordDiscoveryTest, Screenshots) {
    const TrackedApp app = addApp(4, "Lumen Photo", {"us", "de"});
    const char *terms[] = {"photo editor", "collage maker", "picture frame", "photo filter", "selfie camera",
                           "retouch", "background eraser", "photo grid", "blur background", "face tune", "lumen pro 2"};
    // Scores run 9, 8.4 … 3.0. Every third term also comes from the title, odd ones get an
    // autocomplete rank, and the eleventh is brand-like.
    for (int i = 0; i < 11; ++i) {
        auto s = suggestion(app, terms[i], "us", 9 - i * 0.6,
                            i % 3 == 0 ? QStringList{"autocomplete", "title"} : QStringList{"competitorTitle"});
        s.autocompleteRank = i % 2 ? std::optional<qint64>(i) : std::nullopt;
        s.isBrandLike = i == 10;
        save(s);
    }
    addKeyword(app, "retouch");
    researchScreenshots("discoverySheet-candidates", {},
                        [&] { return std::unique_ptr<QWidget>(makeSheet(app).release()); },
                        [](QWidget &widget) {
                            auto &sheet = static_cast<KeywordDiscoveryView &>(widget);
                            // 11 terms minus the brand-like one and the tracked "retouch" leaves
                            // 9.
                            EXPECT_EQ(sheet.shownCandidates().fresh.size(), 9u);
                            ASSERT_NE(sheet.checkBox("photo editor"), nullptr);
                            EXPECT_TRUE(sheet.checkBox("photo editor")->isVisibleTo(&sheet));
                            EXPECT_NE(sheet.foldedGroup(), nullptr);    // the brand-like term
                            EXPECT_NE(sheet.trackedGroup(), nullptr);   // "retouch"
                        });
    const TrackedApp few = addApp(5, "Tally", {"us"});
    suggestion(few, "habit tracker", "us", 8);
    suggestion(few, "daily habits", "us", 6);
    // Two terms fit without a scroll bar.
    researchScreenshots("discoverySheet-few", {}, [&] { return std::unique_ptr<QWidget>(makeSheet(few).release()); },
                        [](QWidget &widget) {
                            auto *list = widget.findChild<QScrollArea *>("keywordDiscovery.list");
                            ASSERT_NE(list, nullptr);
                            EXPECT_FALSE(list->verticalScrollBar()->isVisible());
                        });
    // This app has nothing in de, so the sheet is empty and cannot track.
    researchScreenshots("discoverySheet-empty", {},
                        [&] { return std::unique_ptr<QWidget>(makeSheet(app, "de").release()); },
                        [](QWidget &widget) {
                            auto &sheet = static_cast<KeywordDiscoveryView &>(widget);
                            EXPECT_TRUE(sheet.shownCandidates().all.empty());
                            EXPECT_FALSE(sheet.trackButton()->isEnabled());
                        });
}

// A few candidates take the height they need, with no scroll bar and no
// empty space above the buttons; past 320 the list scrolls and shows its bar.
TEST_F(KeywordDiscoveryTest, AShortListTakesItsHeightAndALongOneScrolls) {
    const TrackedApp app = addApp(7, "Lumen Photo");
    suggestion(app, "photo editor", "us", 8);
    suggestion(app, "collage maker", "us", 3);
    auto sheet = makeSheet(app);
    showWindow(*sheet);
    animations->advance(600);
    auto *list = sheet->findChild<QScrollArea *>("keywordDiscovery.list");
    ASSERT_NE(list, nullptr);
    const QWidget *content = list->widget();
    EXPECT_FALSE(list->verticalScrollBar()->isVisible());
    EXPECT_LT(list->height(), 320);
    // The list must be at least as tall as its content laid out at the viewport's width, so no row
    // is clipped.
    EXPECT_GE(list->height(), content->heightForWidth(list->viewport()->width()));
    EXPECT_EQ(sheet->height(), sheet->sizeHint().height());   // nothing left empty
    EXPECT_TRUE(ViewTest::laidOutWhole(*sheet));
    const int shortHeight = sheet->height();

    for (int i = 0; i < 14; ++i)
        suggestion(app, QStringLiteral("photo idea %1").arg(i), "us", 4);
    applySaves();
    animations->advance(600);
    // With 16 rows the list is held at its 320 cap and scrolls instead of growing.
    EXPECT_EQ(list->height(), 320);
    EXPECT_TRUE(list->verticalScrollBar()->isVisible());
    EXPECT_GT(sheet->height(), shortHeight);
    EXPECT_TRUE(ViewTest::laidOutWhole(*sheet));
}

// The sheet takes back only the discovery it asked for: other callers'
// requests of the same app (an assistant's, the markets editor's), equal ones
// included, go on when the storefront changes.
TEST_F(KeywordDiscoveryTest, AChangedStorefrontWithdrawsOnlyTheSheetsOwnDiscovery) {
    const TrackedApp app = addApp(3, "Sleepy", {"us", "de", "fr"});
    suggestion(app, "sleep sounds", "us", 8);   // us is fresh: switching there asks for nothing
    Platform::AsyncEvent release;
    QStringList finished, cancelled;
    discovery->queue().setPerform([&](DiscoveryRequest request, Platform::CancellationToken token) -> QCoro::Task<void> {
        try {
            co_await release.wait(token);
            finished << request.storefrontCode;
        } catch (const Platform::CancellationError &) {
            cancelled << request.storefrontCode;
        }
    });
    // Enqueues a request as another caller would, with true as the third field, unlike the sheet's
    // false.
    const auto others = [&](const QString &code) {
        discovery->queue().enqueue(DiscoveryRequest{app.persistentID, code, true, std::nullopt});
    };
    // Releases waiting work for at most ten rounds, stopping early once the queue no longer
    // drains.
    const auto drain = [&] {
        for (int round = 0; round < 10 && discovery->queue().isDraining(); ++round) {
            release.notifyAll();
            settle();
        }
    };

    others("fr");                    // runs
    others("de");                    // waits
    // The sheet's de request equals the queued one, so it joins it and only one entry stays
    // pending.
    auto sheet = makeSheet(app, "de");   // joins the waiting de
    settle();
    EXPECT_EQ(discovery->queue().pending().size(), 1);
    sheet->setStorefront(*AppStoreClient::Storefronts::storefront("us"));
    // The other caller still wants de, so both fr and de finish and nothing is cancelled.
    drain();
    EXPECT_EQ(finished, (QStringList{"fr", "de"}));
    EXPECT_TRUE(cancelled.isEmpty());

    // Its own request, asked for by nobody else, is cancelled while it runs.
    finished.clear();
    // de now runs for the sheet alone, with another fr queued behind it.
    sheet->setStorefront(*AppStoreClient::Storefronts::storefront("de"));
    settle();
    others("fr");
    settle();
    // Leaving de withdraws the sheet's running request, which is cancelled, while fr goes on.
    sheet->setStorefront(*AppStoreClient::Storefronts::storefront("us"));
    drain();
    EXPECT_EQ(cancelled, QStringList{"de"});
    EXPECT_EQ(finished, QStringList{"fr"});
}
