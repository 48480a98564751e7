/*
 * Tests the keyword quick-add bar: first the pure rules for target markets, hint keys and
 * highlight movement, then the bar itself over the fixture's store, App Store, runner and
 * analytics. The plain fixture answers searches from the HTTP fake, so a test can list which terms
 * were ranked after an add. The hint subclass switches to the scripted in-process App Store, whose
 * calls can be held, failed and counted, and moves virtual time past the typing pause. Each test
 * adds an app to the store, builds a bar over it and drives it with keys or clicks. It then reads
 * back the stored keywords, the duplicate pills, the analytics buffer and the recorded searches.
 */
#include "Vemra/Views/Keywords/KeywordQuickAddBar.h"

#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/StyledButton.h"

#include "Vemra/Metrics/HintCacheStore.h"

#include "KeywordViewFixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using KeywordViewTests::KeywordViewFixture;
using Bar = KeywordQuickAddBar;
using Op = TestSupport::FakeAppStoreSearching::Operation;

namespace {

// Base for the bar tests; `scripted` goes straight to the fixture, where it picks the App Store
// that SetUp wires into the environment.
class QuickAddTest : public KeywordViewFixture {
protected:
    explicit QuickAddTest(bool scripted = false) : KeywordViewFixture(scripted) {}

    // The market is the one the tab shows, and nullopt means all markets. The bar is shown and its
    // field focused so that QTest key clicks reach the line edit.
    std::unique_ptr<Bar> makeBar(const TrackedApp &app, std::optional<QString> market = std::nullopt) {
        auto bar = std::make_unique<Bar>(environment, app.persistentID, market, 0, clock);
        showWindow(*bar, {900, 200});
        bar->activateWindow();
        bar->field()->setFocus();
        return bar;
    }
    // Gives "code:term" in the order the store returns the keywords, so tests that compare with a
    // fixed list depend on that order.
    QStringList keywordsOf(const TrackedApp &app) {
        QStringList result;
        for (const Keyword &keyword : StoreTest::read(app.keywords(context())))
            result << keyword.storefrontCode + ":" + keyword.term;
        return result;
    }
    // The texts of the "duplicate" pills in the duplicates notice, which are the terms that an add
    // found were already tracked.
    QStringList pills(const Bar &bar) {
        QStringList result;
        for (const PillBadge *pill : bar.duplicatesNotice()->findChildren<PillBadge *>("duplicate"))
            result << pill->text();
        return result;
    }
};

// Hints from the scripted App Store, whose calls the test can hold and count.
class QuickAddHintTest : public QuickAddTest {
protected:
    // `true` makes the fixture's SetUp use the scripted App Store.
    QuickAddHintTest() : QuickAddTest(true) {}
    // setText replaces the whole field in one step, unlike keyClicks. processEvents lets the bar
    // react to the change, but virtual time stands still, so the pause before asking for hints has
    // not yet passed.
    void type(Bar &bar, const QString &text) {
        bar.field()->setText(text);
        QCoreApplication::processEvents();
    }
    // Lets the 0.25-s wait pass and the answer arrive.
    void wait(double seconds = 0.3) {
        // Hint calls wait on the virtual clock, so it must be advanced before draining events; the
        // default of 0.3 s is past the 0.25-s pause.
        clock->advance(seconds);
        TestSupport::drainEvents();
    }
    // Built over the same context and clock, so cache lookups at clock->now() judge entries by
    // virtual time.
    HintCacheStore cache() { return HintCacheStore(context(), clock); }
};

// An App Store whose hint answers arrive even after their request was
// cancelled, as a late network reply would.
class LateAnswers : public AppStoreClient::AppStoreSearching {
public:
    // Each override forwards to the scripted store without the cancellation token, so cancelling
    // never stops the inner call and its answer still reaches the caller.
    explicit LateAnswers(std::shared_ptr<TestSupport::FakeAppStoreSearching> inner) : m_inner(std::move(inner)) {}
    QCoro::Task<AppStoreClient::SearchRanking> ranking(QString term, AppStoreClient::Storefront storefront,
                                                       Platform::CancellationToken) override {
        co_return co_await m_inner->ranking(term, storefront);
    }
    QCoro::Task<QStringList> hints(QString term, AppStoreClient::Storefront storefront,
                                   Platform::CancellationToken) override {
        co_return co_await m_inner->hints(term, storefront);
    }
    QCoro::Task<std::optional<AppStoreClient::AppSummary>> lookup(qint64 id, AppStoreClient::Storefront storefront,
                                                                  Platform::CancellationToken) override {
        co_return co_await m_inner->lookup(id, storefront);
    }
    QCoro::Task<QList<AppStoreClient::AppSummary>> searchApps(QString term, AppStoreClient::Storefront storefront,
                                                              qint64 limit, Platform::CancellationToken) override {
        co_return co_await m_inner->searchApps(term, storefront, limit);
    }

private:
    std::shared_ptr<TestSupport::FakeAppStoreSearching> m_inner;
};

} // namespace

// syncedMarkets keeps a single market only if it exactly matches one of the app's markets, and
// otherwise returns them all. toggledMarket removes a chosen market or appends a new one, but
// never empties the list. hintTaskID trims, collapses blanks, lowercases the term and sorts the
// markets, so "  Photo   Editor " with {us, de} gives "photo editor|de,us".
TEST(QuickAddRules, TargetMarketsAndTheHintKey) {
    const QStringList markets{"us", "de", "gb"};
    EXPECT_EQ(Bar::syncedMarkets("de", markets), QStringList{"de"});
    EXPECT_EQ(Bar::syncedMarkets(std::nullopt, markets), markets);
    EXPECT_EQ(Bar::syncedMarkets("fr", markets), markets);   // a market the app does not have
    EXPECT_EQ(Bar::syncedMarkets("DE", markets), markets);   // exact comparison

    EXPECT_EQ(Bar::toggledMarket({"de"}, "de"), QStringList{"de"});   // the last one stays
    EXPECT_EQ(Bar::toggledMarket({"de", "us"}, "de"), QStringList{"us"});
    EXPECT_EQ(Bar::toggledMarket({"us"}, "de"), (QStringList{"us", "de"}));

    EXPECT_EQ(Bar::hintTaskID("  Photo   Editor ", {"us", "de"}), "photo editor|de,us");
    EXPECT_EQ(Bar::hintTaskID("photo editor", {"de", "us"}), Bar::hintTaskID("PHOTO  editor", {"us", "de"}));
    EXPECT_NE(Bar::hintTaskID("photo", {"us"}), Bar::hintTaskID("photo", {"us", "de"}));

    struct Move {
        std::optional<int> from;
        int count;
        int direction;
        std::optional<int> to;
    };
    // With no highlight and 4 hints, Up (-1) goes to 3 and Down (+1) goes to 0. At either end the
    // highlight stays put rather than wrapping, so 0 going up stays 0 and 3 going down stays 3.
    // With no hints there is nothing to highlight.
    const Move moves[] = {{std::nullopt, 4, -1, 3}, {std::nullopt, 4, +1, 0}, {0, 4, -1, 0},
                          {3, 4, +1, 3},            {1, 4, +1, 2},            {std::nullopt, 0, +1, std::nullopt}};
    for (const Move &m : moves)
        EXPECT_EQ(Bar::movedHighlight(m.from, m.count, m.direction), m.to)
            << m.from.value_or(-1) << " " << m.direction;
}

// The app has us and de, and "a" is already tracked in us. "A, b" splits at the comma and is
// lowercased, so it creates de:a, de:b and us:b while us:a becomes a pill. The whole add logs one
// analytics event and clears the field.
TEST_F(QuickAddTest, AddingCreatesInEveryTargetMarketAndChecksExactlyThose) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    addKeyword(app, "a", "us");
    auto bar = makeBar(app);
    EXPECT_EQ(bar->field()->placeholderText(), "Add keyword\u2026 type and press Enter");
    const int events = bufferedEvents();
    QTest::keyClicks(bar->field(), "A, b");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // us:a comes first because it was stored before the bar was built; the rest follow in store
    // order.
    EXPECT_EQ(keywordsOf(app), (QStringList{"us:a", "de:a", "de:b", "us:b"}));
    EXPECT_EQ(pills(*bar), QStringList{"a"});
    EXPECT_TRUE(bar->duplicatesNotice()->isVisible());
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_EQ(bufferedEvents(), events + 1);
    settle();
    QStringList checked = searches();
    checked.sort();
    // Only the three new keywords are ranked; the existing us:a is not checked again.
    EXPECT_EQ(checked, (QStringList{"a@de", "b@de", "b@us"}));
}

// With the tab on us, the only target is us. A term already tracked there creates nothing, logs no
// event and starts no search, yet it still clears the field and shows the pill.
TEST_F(QuickAddTest, OnlyTrackedTermsCreateNothingButClearAndNotify) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    addKeyword(app, "photo", "us");
    auto bar = makeBar(app, QStringLiteral("us"));   // the tab shows us: only us is a target
    EXPECT_EQ(bar->marketCodes(), QStringList{"us"});
    const int events = bufferedEvents();
    QTest::keyClicks(bar->field(), "photo");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(keywordsOf(app), QStringList{"us:photo"});
    EXPECT_EQ(pills(*bar), QStringList{"photo"});
    EXPECT_EQ(bar->field()->text(), "");
    EXPECT_EQ(bufferedEvents(), events);
    settle();
    EXPECT_TRUE(searches().isEmpty());

    // Return in an empty field, or one of only commas and blanks, changes nothing.
    QTest::keyClicks(bar->field(), " , ,");
    QTest::keyClick(bar->field(), Qt::Key_Return);
    // The field is left as typed and the pills still hold the previous add's term.
    EXPECT_EQ(bar->field()->text(), " , ,");
    EXPECT_EQ(pills(*bar), QStringList{"photo"});
}

// Holding the store's write lock makes the save fail. Nothing is stored, the text stays so the
// user can retry, no event is logged, the runner keeps an error message and no search starts.
TEST_F(QuickAddTest, AFailedSaveStoresNothingAndKeepsTheText) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    auto bar = makeBar(app);
    const int events = bufferedEvents();
    QTest::keyClicks(bar->field(), "habit tracker");
    {
        // The lock lives only in this block, so the reads and settle() below see an unlocked
        // store.
        StoreTest::WriteLockHolder lock(context(), storePath);
        QTest::keyClick(bar->field(), Qt::Key_Return);
    }
    EXPECT_TRUE(keywordsOf(app).isEmpty());
    EXPECT_EQ(bar->field()->text(), "habit tracker");
    EXPECT_EQ(bufferedEvents(), events);
    EXPECT_TRUE(runner->lastErrorMessage());
    settle();
    EXPECT_TRUE(searches().isEmpty());
}

TEST_F(QuickAddTest, ChipsChooseTheTargetsButNeverNone) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    // The override holds only while the bar is built, so its chips show the plain uppercase code;
    // reset it to avoid changing later tests.
    StorefrontText::overrideFlagSupport(false);   // no colour emoji font: the code alone
    auto bar = makeBar(app, QStringLiteral("de"));
    StorefrontText::overrideFlagSupport(std::nullopt);
    ASSERT_TRUE(bar->chip("de"));
    EXPECT_EQ(bar->chip("de")->text(), "DE");
    EXPECT_TRUE(bar->chip("de")->isChecked());
    EXPECT_FALSE(bar->chip("us")->isChecked());
    EXPECT_EQ(bar->chip("us")->toolTip(), "Not adding to United States");
    // Clicking the only checked chip leaves it checked, since the targets never become empty.
    bar->chip("de")->click();
    EXPECT_EQ(bar->marketCodes(), QStringList{"de"});
    bar->chip("us")->click();
    EXPECT_EQ(bar->chip("us")->toolTip(), "Adding to United States");
    EXPECT_EQ(bar->marketCodes(), (QStringList{"de", "us"}));
    bar->setSelectedMarketCode(std::nullopt);   // the tab shows all markets again
    // Going back to all markets restores the app's own order, us before de, not the order of the
    // clicks.
    EXPECT_EQ(bar->marketCodes(), (QStringList{"us", "de"}));
    QSignalSpy bulk(bar.get(), &Bar::bulkEditRequested);
    bar->bulkButton()->click();
    EXPECT_EQ(bulk.count(), 1);
}

// One letter asks nothing; two letters wait for the pause and then ask the alphabetically first
// target, de before us. Of the 7 answers the bar shows 6, but the cache keeps all 7.
TEST_F(QuickAddHintTest, HintsComeFromTheCacheOrAfterAPause) {
    const TrackedApp app = addApp(11, "Lumen", {"us", "de"});
    scripted->setHints("ph", "de", {"photo", "phone", "photo editor", "phrase", "physics", "phonics", "pharmacy"});
    auto bar = makeBar(app);
    type(*bar, "p");
    wait();
    EXPECT_EQ(scripted->callCount(Op::hints), 0);   // one letter asks nothing
    type(*bar, "Ph");
    EXPECT_EQ(scripted->callCount(Op::hints), 0);   // the pause first
    wait();
    ASSERT_EQ(scripted->callCount(Op::hints), 1);
    EXPECT_EQ(scripted->calls(Op::hints).at(0).storefront.code(), "de");   // the first target alphabetically
    EXPECT_EQ(bar->hints(), (QStringList{"photo", "phone", "photo editor", "phrase", "physics", "phonics"}));
    EXPECT_TRUE(bar->hintList()->isVisible());
    EXPECT_EQ(cache().hints("ph", "de", clock->now())->size(), 7);

    // The same term again (extra blanks, other case) is served by the cache at once.
    type(*bar, "");
    type(*bar, " PH ");
    // " PH " normalizes to the cached key "ph", so the six hints appear without a second call.
    EXPECT_EQ(bar->hints().size(), 6);
    EXPECT_EQ(scripted->callCount(Op::hints), 1);

    // Up without a highlight takes the last; Return adds the highlighted hint, not the text.
    QTest::keyClick(bar->field(), Qt::Key_Up);
    EXPECT_EQ(bar->highlighted(), 5);
    QTest::keyClick(bar->field(), Qt::Key_Escape);
    EXPECT_TRUE(bar->hints().isEmpty());
    EXPECT_EQ(bar->highlighted(), 5);   // Escape keeps the text and the highlight
    EXPECT_EQ(bar->field()->text(), " PH ");
}

// From no highlight, two Downs give 0 and then 1, and hint 1 is "phone", so Return adds "phone"
// rather than the typed "ph".
TEST_F(QuickAddHintTest, ReturnAddsTheHighlightedHintAndAClickTheClickedOne) {
    const TrackedApp app = addApp(11, "Lumen", {"us"});
    scripted->setHints("ph", "us", {"photo", "phone", "photo editor"});
    auto bar = makeBar(app);
    type(*bar, "ph");
    wait();
    QTest::keyClick(bar->field(), Qt::Key_Down);
    QTest::keyClick(bar->field(), Qt::Key_Down);
    QTest::keyClick(bar->field(), Qt::Key_Return);
    EXPECT_EQ(keywordsOf(app), QStringList{"us:phone"});

    type(*bar, "ph");   // from the cache: the highlight was cleared by the add
    QTest::keyClick(bar->field(), Qt::Key_Down);
    // A click adds the clicked row (index 2, "photo editor") even though the highlight is on row
    // 0.
    auto *third = bar->hintList()->findChild<QAbstractButton *>("hint.2");
    ASSERT_TRUE(third);
    third->click();
    EXPECT_EQ(keywordsOf(app), (QStringList{"us:phone", "us:photo editor"}));
}

// The environment's App Store is swapped before the bar is built, so the bar asks LateAnswers. The
// held "fi" call is superseded by typing "f", and its answer, delivered after release, must be
// neither shown nor cached.
TEST_F(QuickAddHintTest, ALateAnswerOfASupersededRequestIsDropped) {
    const TrackedApp app = addApp(11, "Lumen", {"us"});
    scripted->setHints("fi", "us", {"fitness", "finance"});
    environment.appStore = std::make_shared<LateAnswers>(scripted);
    auto bar = makeBar(app);
    scripted->hold();
    type(*bar, "fi");
    wait();
    ASSERT_EQ(scripted->heldCount(), 1);
    type(*bar, "f");   // deleting back to one letter supersedes the request
    EXPECT_TRUE(bar->hints().isEmpty());
    scripted->releaseHeld();   // the old answer arrives now
    TestSupport::drainEvents();
    EXPECT_EQ(scripted->callCount(Op::hints), 1);
    EXPECT_TRUE(bar->hints().isEmpty());
    EXPECT_FALSE(cache().entry("fi", "us"));   // neither shown nor cached
}

// A rate-limited failure for "zq" shows nothing and leaves no cache entry, so retyping "zq" makes
// a second call. No hints are scripted for "xy", so its answer is an empty list, and that empty
// list is cached.
TEST_F(QuickAddHintTest, OnlyRealAnswersAreCached) {
    const TrackedApp app = addApp(11, "Lumen", {"us"});
    scripted->fail(Op::hints, AppStoreClient::AppStoreClientError::rateLimited(std::nullopt), QStringLiteral("zq"));
    auto bar = makeBar(app);
    type(*bar, "zq");
    wait();
    EXPECT_EQ(scripted->callCount(Op::hints), 1);
    EXPECT_TRUE(bar->hints().isEmpty());
    EXPECT_FALSE(cache().entry("zq", "us"));   // a failure is never cached
    type(*bar, "z");
    type(*bar, "zq");
    wait();
    EXPECT_EQ(scripted->callCount(Op::hints), 2);   // so the term is asked again

    type(*bar, "xy");   // an empty real answer is cached
    wait();
    const auto cached = cache().hints("xy", "us", clock->now());
    ASSERT_TRUE(cached);
    EXPECT_TRUE(cached->isEmpty());
}

TEST_F(QuickAddHintTest, PictureOfTheHintListWithAHighlight) {
    const TrackedApp app = addApp(11, "Lumen", {"us"});
    scripted->setHints("ph", "us", {"photo", "phone", "photo editor", "phrase", "physics", "phonics"});
    // The check runs before each screenshot is saved, so both pictures show the list with its
    // first row highlighted.
    screenshots(
        "quick-add-hints", {900, 360},
        [&] { return std::make_unique<Bar>(environment, app.persistentID, std::nullopt, 0, clock); },
        [&](QWidget &widget) {
            // make() returns a Bar, so the widget handed to the check is one.
            auto &bar = static_cast<Bar &>(widget);
            bar.activateWindow();
            bar.field()->setFocus();
            type(bar, "ph");
            wait();
            QTest::keyClick(bar.field(), Qt::Key_Down);
            EXPECT_TRUE(bar.hintList()->isVisible());
            EXPECT_EQ(bar.highlighted(), 0);
        });
}
