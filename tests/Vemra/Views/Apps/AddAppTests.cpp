/*
 * Tests for the add-app sheet. They cover how typed text becomes a name search or an id lookup,
 * how the sheet picks and remembers a storefront, and how it debounces typing. They also cover the
 * progress, results, not-found and error states, dropping stale answers, and storing the chosen
 * app. Each fixture test builds an AddAppSheet from the fixture's services and types into its
 * query field. It then advances the virtual clock past the debounce and drains events so the fake
 * App Store's answer lands. The fake records every call, so tests compare call lists, and it can
 * hold answers to catch the loading state or deliver them late.
 */
#include "Vemra/Views/Apps/AddAppSheet.h"
#include "Vemra/Views/Apps/AppResultRow.h"
#include "Vemra/Views/Apps/StorefrontPicker.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"

#include "AppStoreClient/AppStoreClientError.h"

#include "AppsFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using AppStoreClient::Storefront;
using Op = TestSupport::FakeAppStoreSearching::Operation;
namespace Storefronts = AppStoreClient::Storefronts;

namespace {

// An App Store that answers whatever happened to the caller's token meanwhile,
// as a real answer racing a cancellation does.
class TokenBlindAppStore : public AppStoreClient::AppStoreSearching {
public:
    // Keeps only a reference, so the wrapped fake stays the one that records calls and holds
    // answers; here that is the fixture's own store, which outlives the wrapper.
    explicit TokenBlindAppStore(TestSupport::FakeAppStoreSearching &inner) : m_inner(inner) {}
    // Each override drops the cancellation token and calls the fake's token-less overload. A held
    // answer is therefore delivered even after the sheet cancelled the request, and only the
    // sheet's own check of which query is current can keep it out.
    QCoro::Task<AppStoreClient::SearchRanking> ranking(QString term, Storefront storefront,
                                                       Platform::CancellationToken) override {
        return m_inner.ranking(term, storefront);
    }
    QCoro::Task<QStringList> hints(QString term, Storefront storefront, Platform::CancellationToken) override {
        return m_inner.hints(term, storefront);
    }
    QCoro::Task<std::optional<AppStoreClient::AppSummary>> lookup(qint64 id, Storefront storefront,
                                                                  Platform::CancellationToken) override {
        return m_inner.lookup(id, storefront);
    }
    QCoro::Task<QList<AppStoreClient::AppSummary>> searchApps(QString term, Storefront storefront, qint64 limit,
                                                              Platform::CancellationToken) override {
        return m_inner.searchApps(term, storefront, limit);
    }

private:
    TestSupport::FakeAppStoreSearching &m_inner;
};

class AddAppTest : public AppsViewTest::AppsFixture {
protected:
    // Replaces the whole text in one step, so each call is one change rather than one per
    // character.
    void type(AddAppSheet &sheet, const QString &text) { sheet.queryField()->setText(text); }
    // Lets the debounce pass and the (unheld) answer arrive.
    void settle(double seconds = AddAppModel::debounceSeconds) {
        // Time is virtual: advancing by the default debounce makes the pending timer due, and
        // draining then runs it along with any answer the fake gives at once.
        clock->advance(seconds);
        Platform::VirtualClock::drainEvents();
    }
    // Each searchApps call as term@code in call order, e.g. "film@de"; lookups are not included.
    QStringList searches() const {
        QStringList terms;
        for (const auto &call : appStore->calls(Op::searchApps))
            terms << call.term + "@" + call.storefront.code();
        return terms;
    }
    static QStringList names(const QList<AppStoreClient::AppSummary> &results) {
        QStringList names;
        for (const auto &hit : results)
            names << hit.name;
        return names;
    }
    // Fires activated with the storefront's index in the picker's entry list, as a user pick
    // would. The code must be one that Storefronts knows, because the lookup result is
    // dereferenced.
    void choose(StorefrontPicker &picker, const QString &code) {
        const auto entries = StorefrontPicker::entries({});
        emit picker.menu()->activated(int(entries.indexOf(std::optional<Storefront>(*Storefronts::storefront(code)))));
    }
};

} // namespace

// The cases show the rules. Trimmed text of one letter is no query, and a letter with a combining
// mark counts as one. Digits with an optional plus are an id lookup. "00" (id 0) and "-5" search
// by name, an App Store link is looked up by its id, and a bare "id…" is just a name.
TEST(AppQuery, NameOrIdFromWhatWasTyped) {
    using Kind = AppQuery::Kind;
    struct Case { QString typed; AppQuery query; };
    const Case cases[] = {
        {"", {}},
        {"a", {}},
        {"  a  ", {}},
        {"e\u0301", {}},   // one letter written with a combining mark
        {"  film  ", {Kind::search, "film", 0}},
        {"2048", {Kind::lookup, "2048", 2048}},
        {"+7", {Kind::lookup, "+7", 7}},
        {"00", {Kind::search, "00", 0}},
        {"-5", {Kind::search, "-5", 0}},
        {"https://apps.apple.com/gb/app/halide/id1234567890", {Kind::lookup,
                                                               "https://apps.apple.com/gb/app/halide/id1234567890",
                                                               1234567890}},
        {"id12345", {Kind::search, "id12345", 0}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(AppQuery::from(c.typed), c.query) << c.typed.toStdString();
}

// No stored code gives the current storefront. A stored code is lowercased, so "DE" opens on de.
// An unknown "XX" becomes a storefront with code "xx", an empty name and locale "en-XX".
TEST_F(AddAppTest, TheSheetOpensOnTheLastAddedMarket) {
    struct Case { std::optional<QString> stored; Storefront expected; };
    const Case cases[] = {
        {std::nullopt, Storefronts::current()},
        {"gb", *Storefronts::storefront("gb")},
        {"DE", *Storefronts::storefront("de")},
        {"XX", Storefront("xx", "", "en-XX")},
    };
    for (const Case &c : cases) {
        if (c.stored)
            defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, *c.stored);
        else
            defaults.remove(ViewSettingsKeys::lastAddedMarketCode);
        // The model's static reading and a freshly built sheet's picker must agree, so the sheet
        // reads the setting when it is constructed.
        EXPECT_EQ(AddAppModel::initialStorefront(defaults), c.expected);
        AddAppSheet sheet(services());
        EXPECT_EQ(sheet.storefrontPicker()->selection(), c.expected);
    }
    // A made-up market matches no entry of the picker; searches go to it as it is.
    AddAppSheet sheet(services());
    // The loop's last case left "XX" stored, so this sheet opens on the made-up market and the
    // combo box has no current entry.
    EXPECT_EQ(sheet.storefrontPicker()->menu()->currentIndex(), -1);
    type(sheet, "film");
    settle();
    ASSERT_EQ(appStore->calls(Op::searchApps).size(), 1);
    EXPECT_EQ(appStore->calls(Op::searchApps)[0].storefront, Storefront("xx", "", "en-XX"));
}

TEST_F(AddAppTest, SearchesOnlyWhatStayedForAPauseAndShowsEachState) {
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "de");
    appStore->setSearchResults("film", {listing(1, "Film Camera"), listing(2, "Filmic")});
    AddAppSheet sheet(services());
    showWindow(sheet);
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::message);
    EXPECT_EQ(sheet.messageSymbol(), "magnifyingglass");
    EXPECT_EQ(sheet.messageText(), AddAppSheet::prompt());

    // Four changes 0.1 s apart: each restarts the debounce, so nothing is asked while typing.
    for (const char *text : {"f", "fi", "fil", "film"}) {
        type(sheet, text);
        settle(0.1);
    }
    EXPECT_TRUE(appStore->calls().isEmpty());
    // The extra 0.2 s makes 0.3 s since the last change, enough for the debounce, so exactly one
    // search goes out, for the final text only.
    settle(0.2);
    EXPECT_EQ(searches(), QStringList{"film@de"});
    EXPECT_EQ(appStore->calls(Op::searchApps)[0].limit, 15);
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::results);
    ASSERT_EQ(sheet.resultRows().size(), 2);
    EXPECT_EQ(sheet.resultRows()[1]->summary().name, "Filmic");
    EXPECT_EQ(sheet.resultRows()[0]->actionButton()->text(), "Add");

    // A held request shows the progress; the hits stay in state behind it.
    appStore->hold();
    type(sheet, "  film  ");
    settle();
    // Loading proves that a new request was made even though the trimmed term equals the last one,
    // and that it is now held.
    EXPECT_TRUE(sheet.model().isLoading());
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::searching);
    EXPECT_EQ(names(sheet.model().results()), (QStringList{"Film Camera", "Filmic"}));
    appStore->releaseHeld();
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(searches().last(), "film@de");   // trimmed
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::results);

    // Too short: hits and message cleared, nothing asked.
    const qsizetype asked = appStore->calls().size();
    type(sheet, "  a  ");
    settle();
    EXPECT_EQ(appStore->calls().size(), asked);
    EXPECT_TRUE(sheet.model().results().isEmpty());
    EXPECT_EQ(sheet.messageText(), AddAppSheet::prompt());
}

// The German default locale checks that the country named in messages comes from the storefront
// and stays in English. QLocale's default is process-wide, hence the reset at the end.
TEST_F(AddAppTest, NotFoundAndFailuresShowTheirSentence) {
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "de");
    // The user's language does not change the country in these messages.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    AddAppSheet sheet(services());
    showWindow(sheet);

    // All digits make an id lookup in the sheet's storefront. The fake has no listing for 2048, so
    // the sheet shows the not-found message naming Germany.
    type(sheet, "2048");
    settle();
    ASSERT_EQ(appStore->calls(Op::lookup).size(), 1);
    EXPECT_EQ(appStore->calls(Op::lookup)[0].id, 2048);
    EXPECT_EQ(appStore->calls(Op::lookup)[0].storefront, *Storefronts::storefront("de"));
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::message);
    EXPECT_EQ(sheet.messageSymbol(), "exclamationmark.triangle");
    EXPECT_EQ(sheet.messageText(), "No app with that id in Germany.");

    type(sheet, "  film  ");
    settle();
    EXPECT_EQ(sheet.messageText(), QString::fromUtf8("Nothing found for \u2018film\u2019 in Germany."));

    // A link is looked up by its id in the sheet's storefront, whatever country it names.
    appStore->setListing(1234567890, listing(1234567890, "Halide"));
    type(sheet, "https://apps.apple.com/gb/app/halide/id1234567890");
    settle();
    EXPECT_EQ(appStore->calls(Op::lookup).last().id, 1234567890);
    EXPECT_EQ(appStore->calls(Op::lookup).last().storefront.code(), "de");
    EXPECT_EQ(names(sheet.model().results()), QStringList{"Halide"});

    // "-5" is a name search (see the AppQuery cases), so this searchApps failure applies. The HTTP
    // status shows in the message and the earlier hits are cleared.
    appStore->fail(Op::searchApps, AppStoreClient::AppStoreClientError::httpStatus(500));
    type(sheet, "-5");
    settle();
    EXPECT_EQ(searches().last(), "-5@de");
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::message);
    EXPECT_EQ(sheet.messageSymbol(), "exclamationmark.triangle");
    EXPECT_EQ(sheet.messageText(), "The App Store answered with status 500. Vemra tries again with the next run.");
    EXPECT_TRUE(sheet.model().results().isEmpty());
    // Restores the process-wide locale default for later tests.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

// The wrapper ignores cancellation, so held answers come back even for superseded requests; the
// test checks that the sheet discards them itself.
TEST_F(AddAppTest, ALateAnswerOfASupersededSearchIsDropped) {
    TestSupport::FakeAppStoreSearching &inner = *appStore;
    auto services = this->services();
    services.appStore = std::make_shared<TokenBlindAppStore>(inner);
    inner.setSearchResults("fi", {listing(1, "Fiddle"), listing(2, "Finch")});
    inner.setSearchResults("film", {listing(3, "Film Camera")});
    AddAppSheet sheet(services);
    showWindow(sheet);

    // "fi" is asked, then deleted down to "f" before its answer comes.
    inner.hold();
    type(sheet, "fi");
    settle();
    ASSERT_EQ(inner.heldCount(), 1);
    // One letter is too short, so loading ends at once, without waiting for a debounce.
    type(sheet, "f");
    EXPECT_FALSE(sheet.model().isLoading());
    // The stale "fi" answer arrives now and must not fill the results.
    inner.releaseHeld();
    Platform::VirtualClock::drainEvents();
    EXPECT_TRUE(sheet.model().results().isEmpty());
    EXPECT_EQ(sheet.messageText(), AddAppSheet::prompt());

    // "fi" answers after "film" was asked: only "film"'s hits show.
    inner.hold();
    type(sheet, "fi");
    settle();
    type(sheet, "film");
    settle();
    // Both "fi" and "film" are held; whatever order they answer in, only the one for the current
    // text may set the results.
    ASSERT_EQ(inner.heldCount(), 2);
    inner.releaseHeld();
    Platform::VirtualClock::drainEvents();
    EXPECT_EQ(names(sheet.model().results()), QStringList{"Film Camera"});
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::results);
}

TEST_F(AddAppTest, ChangingTheStorefrontSearchesTheSameTextThere) {
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "us");
    appStore->setSearchResults("film", {listing(1, "Film Camera")});
    AddAppSheet sheet(services());
    showWindow(sheet);
    type(sheet, "film");
    settle();
    // A new storefront restarts the debounce with the same text instead of clearing what is shown.
    choose(*sheet.storefrontPicker(), "gb");
    // The old hits stay during the pause.
    EXPECT_EQ(sheet.shown(), AddAppSheet::Shown::results);
    settle();
    EXPECT_EQ(searches(), (QStringList{"film@us", "film@gb"}));
}

// The picked market gb overrides the stored us. The click stores a new tracked app with the
// summary's fields and addedAt from the virtual clock, remembers gb, and sends one analytics event
// naming it.
TEST_F(AddAppTest, AddingANewAppStoresItInTheChosenMarket) {
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "us");
    AppStoreClient::AppSummary hit = listing(555, "Film Camera");
    hit.iconURL = QUrl("https://icons.example/555.png");
    hit.bundleID = "com.example.film";
    hit.subtitle = "Shoot on film";
    hit.genres = {"Photo & Video", "Entertainment"};
    hit.descriptionText = "Long text";
    hit.ratingCount = 1200;
    appStore->setSearchResults("film", {hit});

    AddAppSheet sheet(services());
    showWindow(sheet);
    QSignalSpy added(&sheet, &AddAppSheet::added);
    choose(*sheet.storefrontPicker(), "gb");
    type(sheet, "film");
    settle();
    ASSERT_EQ(sheet.resultRows().size(), 1);
    QTest::mouseClick(sheet.resultRows()[0]->actionButton(), Qt::LeftButton);

    ASSERT_EQ(added.size(), 1);
    // The signal's arguments are the tracked app, then a flag that is true here and false when the
    // app was already tracked (next test).
    const auto app = added[0][0].value<TrackedApp>();
    EXPECT_TRUE(added[0][1].toBool());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    const auto stored = StoreTest::read(context().trackedApp(555));
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->persistentID, app.persistentID);
    EXPECT_EQ(stored->name, "Film Camera");
    EXPECT_EQ(stored->developer, "Developer 555");
    EXPECT_EQ(stored->iconURL, QUrl("https://icons.example/555.png"));
    EXPECT_EQ(stored->bundleID, "com.example.film");
    EXPECT_EQ(stored->subtitle, "Shoot on film");
    EXPECT_EQ(stored->genres, (QStringList{"Photo & Video", "Entertainment"}));
    EXPECT_EQ(stored->addedAt, clock->now());
    EXPECT_EQ(stored->storefrontCode, "gb");
    EXPECT_EQ(stored->storefrontCodes, QStringList{"gb"});
    EXPECT_EQ(stored->factsCheckedAt, std::nullopt);
    EXPECT_TRUE(stored->competitorIDs.isEmpty());
    EXPECT_EQ(defaults.stringValue(ViewSettingsKeys::lastAddedMarketCode), "gb");
    const auto events = analytics.sent();
    ASSERT_EQ(events.size(), 1);
    EXPECT_EQ(events[0].name, "app_added");
    EXPECT_EQ(events[0].params["market"], "gb");

    // The next sheet opens on that market, with an empty query.
    AddAppSheet next(services());
    EXPECT_EQ(next.storefrontPicker()->selection(), *Storefronts::storefront("gb"));
    EXPECT_TRUE(next.queryField()->text().isEmpty());
}

// An app already tracked under id 555 keeps its name and markets. No second row, no
// remembered-market change and no analytics follow, and the signal hands back the stored record
// with the flag false.
TEST_F(AddAppTest, AddingAnAppThatIsTrackedHandsBackTheStoredRecord) {
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "us");
    const TrackedApp existing = addApp(555, "Old Name", clock->now().addDays(-3), {"us", "de"});
    appStore->setSearchResults("film", {listing(555, "New Name")});
    AddAppSheet sheet(services());
    showWindow(sheet);
    QSignalSpy added(&sheet, &AddAppSheet::added);
    choose(*sheet.storefrontPicker(), "gb");
    type(sheet, "film");
    settle();
    QTest::mouseClick(sheet.resultRows()[0]->actionButton(), Qt::LeftButton);

    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0][0].value<TrackedApp>().persistentID, existing.persistentID);
    EXPECT_FALSE(added[0][1].toBool());
    EXPECT_FALSE(sheet.isVisible());
    const auto stored = StoreTest::read(context().trackedApp(555));
    EXPECT_EQ(stored->name, "Old Name");
    EXPECT_EQ(stored->storefrontCodes, (QStringList{"us", "de"}));
    EXPECT_EQ(StoreTest::rows(context(), "ZTRACKEDAPP"), 1);
    EXPECT_EQ(defaults.stringValue(ViewSettingsKeys::lastAddedMarketCode), "us");
    EXPECT_TRUE(analytics.sent().isEmpty());
}

TEST_F(AddAppTest, AFailedReadOrSaveKeepsTheSheetOpenWithWhatWasTyped) {
    appStore->setSearchResults("film", {listing(555, "Film Camera")});
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "us");
    AddAppSheet sheet(services());
    sheet.open();
    QSignalSpy added(&sheet, &AddAppSheet::added);
    type(sheet, "film");
    settle();
    ASSERT_EQ(sheet.resultRows().size(), 1);

    {
        // Within this scope, reading the table fails; the click's error reaches the runner and the
        // sheet stays open.
        StoreTest::RefusedReads refused(context(), "ZTRACKEDAPP");
        QTest::mouseClick(sheet.resultRows()[0]->actionButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(runner->lastErrorMessage().has_value());
    EXPECT_TRUE(sheet.isVisible());

    {
        // Holding the store's write lock makes the save fail while the sheet keeps its text and
        // rows.
        StoreTest::WriteLockHolder lock(context(), storePath());
        QTest::mouseClick(sheet.resultRows()[0]->actionButton(), Qt::LeftButton);
    }
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.queryField()->text(), "film");
    EXPECT_EQ(sheet.resultRows().size(), 1);
    EXPECT_TRUE(added.isEmpty());
    EXPECT_FALSE(StoreTest::read(context().trackedApp(555)).has_value());
    EXPECT_EQ(defaults.stringValue(ViewSettingsKeys::lastAddedMarketCode), "us");
    EXPECT_TRUE(analytics.sent().isEmpty());
    // At least one tracking log line for each of the two failures.
    EXPECT_TRUE(logs.count("tracking") >= 2);

    // Once the store works again the same click adds the app.
    QTest::mouseClick(sheet.resultRows()[0]->actionButton(), Qt::LeftButton);
    // The earlier failures left no state that blocks a later add.
    EXPECT_EQ(added.size(), 1);
}

TEST_F(AddAppTest, DoneAndEscapeCloseWithoutAddingAndReturnDoesNothing) {
    appStore->setSearchResults("film", {listing(555, "Film Camera")});
    AddAppSheet sheet(services());
    QSignalSpy added(&sheet, &AddAppSheet::added);
    sheet.open();
    sheet.queryField()->setFocus();
    type(sheet, "film");
    settle();
    // Return in the query field neither adds the first hit nor closes the dialog.
    QTest::keyClick(sheet.queryField(), Qt::Key_Return);
    EXPECT_TRUE(sheet.isVisible());
    // Escape rejects the dialog, and nothing is added.
    QTest::keyClick(sheet.queryField(), Qt::Key_Escape);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Rejected);

    AddAppSheet again(services());
    again.open();
    QTest::mouseClick(again.doneButton(), Qt::LeftButton);
    EXPECT_FALSE(again.isVisible());
    EXPECT_TRUE(added.isEmpty());
    EXPECT_EQ(StoreTest::rows(context(), "ZTRACKEDAPP"), 0);
}

// Saves every state in both color schemes, building a fresh sheet each time; the long app name is
// passed along as text the screenshot may shorten.
TEST_F(AddAppTest, Screenshots) {
    defaults.setValue(ViewSettingsKeys::lastAddedMarketCode, "gb");
    AppStoreClient::AppSummary long1 = listing(3, "Film Camera — Vintage Filters, Light Leaks and Grain for Photos");
    appStore->setSearchResults("film", {listing(1, "Halide Mark II"), listing(2, "Filmic Pro"), long1,
                                        listing(4, "Darkroom"), listing(5, "VSCO"), listing(6, "Lightroom")});
    appStore->fail(Op::searchApps, AppStoreClient::AppStoreClientError::rateLimited(30), "throttled");
    struct State { const char *name; QString typed; bool hold; };
    const State states[] = {
        {"prompt", "", false},
        {"searching", "film", true},
        {"results", "film", false},
        {"not-found", "nothing like it", false},
        {"error", "throttled", false},
    };
    for (const State &state : states) {
        for (const auto scheme : {ColorScheme::light, ColorScheme::dark}) {
            Appearance::shared().setSchemeOverride(scheme);
            AddAppSheet sheet(services());
            sheet.setPalette(Appearance::widgetPalette(scheme));
            sheet.show();
            // Holding before typing keeps the search in flight so the searching state is captured;
            // it is released after the screenshot so the next sheet starts with nothing held.
            if (state.hold)
                appStore->hold();
            type(sheet, state.typed);
            settle();
            // Moves animations forward by a fixed amount, so each capture catches them at the same
            // point.
            animations->advance(300);
            ViewTest::saveScreenshot(sheet, QStringLiteral("apps-add-app-%1-%2")
                                                .arg(state.name, scheme == ColorScheme::light ? "light" : "dark"),
                                     {long1.name});   // a name longer than a row gives way
            // The sheet's width stays 520 in every state and scheme.
            EXPECT_EQ(sheet.width(), 520);
            if (state.hold) {
                appStore->releaseHeld();
                Platform::VirtualClock::drainEvents();
            }
        }
    }
    // The scheme override is shared, so it is set back to light for later tests.
    Appearance::shared().setSchemeOverride(ColorScheme::light);
}
