// Starting to track terms, the one way every road creates keywords: what is
// created, what counts as tracked already, which suggestions go, the event and
// the first check, and a failed read or save that stores nothing.
#include "Vemra/Tracking/KeywordTracker.h"

#include "Vemra/Discovery/DiscoveryTestSupport.h"

using namespace Vemra;

namespace {

// Each tracker() call builds a new KeywordTracker on the fixture's context, analytics and clock;
// its check callback only appends the ids it is given to checked and finishes at once, so checked
// shows every first check that was started.
class KeywordTrackerTest : public DiscoveryTest::DiscoveryStoreFixture {
protected:
    KeywordTracker tracker() {
        return KeywordTracker(
            context(),
            [this](QList<PersistentID> ids) -> QCoro::Task<void> {
                checked.append(ids);
                co_return;
            },
            analytics.service.get(), clock);
    }
    // "market:term", dismissed ones marked with "!", in relation order.
    QStringList suggestionsOf(const TrackedApp &owner) {
        QStringList out;
        for (const KeywordSuggestion &row : StoreTest::read(owner.suggestions(context())))
            out << row.storefrontCode + ":" + row.term + (row.isDismissed ? "!" : "");
        return out;
    }
    // Lists the app's stored keywords in store order, in the same "market:term" form the case
    // tables use.
    QStringList keywordsOf(const TrackedApp &owner) {
        QStringList out;
        for (const Keyword &keyword : StoreTest::read(context().keywords(owner.persistentID)))
            out << keyword.storefrontCode + ":" + keyword.term;
        return out;
    }
    // The two named overloads turn tracker results into that same form so they compare directly
    // with the tables.
    static QStringList named(const std::vector<Keyword> &keywords) {
        QStringList out;
        for (const Keyword &keyword : keywords)
            out << keyword.storefrontCode + ":" + keyword.term;
        return out;
    }
    static QStringList named(const std::vector<TermInMarket> &terms) {
        QStringList out;
        for (const TermInMarket &term : terms)
            out << term.storefrontCode + ":" + term.term;
        return out;
    }
    // "source count" of each "keywords_added" sent so far.
    QStringList events() {
        QStringList out;
        for (const auto &event : analytics.events()) {
            // Any event with another name fails here, so keywords_added is the only event the
            // tracker may send.
            EXPECT_EQ(event.name, "keywords_added");
            out << event.params["source"].toString() + " " + QString::number(event.params["count"].toInt());
        }
        return out;
    }

    DiscoveryTest::AnalyticsProbe analytics;
    // One entry per call of the check callback, holding the ids it was given.
    QList<QList<PersistentID>> checked;
};

} // namespace

TEST_F(KeywordTrackerTest, CreatesWhatIsNotTrackedAndLeavesNoOpenSuggestionOfAnAskedTerm) {
    struct Case {
        const char *name;
        QStringList keywords;      // stored before, "market:term"
        QStringList suggestions;   // stored before, "market:term", "!" for a dismissed one
        // The call under test, so a case can use either track overload.
        std::function<TrackOutcome(const KeywordTracker &, PersistentID)> track;
        QStringList created;
        QStringList alreadyTracked;
        QStringList suggestionsAfter;
        QStringList events;
    };
    using Terms = std::vector<TermInMarket>;
    const auto asked = [](Terms terms, KeywordsAddedSource source) {
        return [terms, source](const KeywordTracker &t, PersistentID appID) { return t.track(appID, terms, source); };
    };
    // First case traced: "  Photo   EDITOR " in "US" and "photo editor" in "us" both become
    // us:photo editor, so only the first creates it and the repeat appears in neither list; " "
    // and the empty market are dropped; "Collage" becomes us:collage; two created gives "manual
    // 2".
    const Case cases[] = {
        {"normal forms, each once; blank terms and markets dropped",
         {},
         {},
         asked({{"  Photo   EDITOR ", "US"}, {"photo editor", "us"}, {" ", "us"}, {"collage", ""}, {"Collage", "us"}},
               KeywordsAddedSource::manual),
         {"us:photo editor", "us:collage"},
         {},
         {},
         {"manual 2"}},
        {"a term counts as tracked in its own market only",
         {"us:yoga"},
         {},
         asked({{"yoga", "us"}, {"yoga", "de"}}, KeywordsAddedSource::assistant),
         {"de:yoga"},
         {"us:yoga"},
         {},
         {"assistant 1"}},
        {"every term in every market, market by market",
         {"us:a"},
         {},
         [](const KeywordTracker &t, PersistentID appID) {
             // Terms a, b across markets de, us give de:a, de:b, us:a, us:b in that order; us:a is
             // already stored, so three are created.
             return t.track(appID, QStringList{"a", "b"}, QStringList{"de", "us"}, KeywordsAddedSource::manual);
         },
         {"de:a", "de:b", "us:b"},
         {"us:a"},
         {},
         {"manual 3"}},
        {"open suggestions of the asked terms go, created or tracked already; dismissed, other markets and other "
         "forms stay",
         {"us:pilates"},
         {"us:yoga", "us:yoga", "us:yoga!", "us:pilates", "de:yoga", "us:yogas", "us:stretch"},
         asked({{"yoga", "us"}, {"pilates", "us"}}, KeywordsAddedSource::discovery),
         {"us:yoga"},
         {"us:pilates"},
         {"us:yoga!", "de:yoga", "us:yogas", "us:stretch"},
         {"discovery 1"}},
        {"only tracked terms: no event, no check",
         {"us:yoga"},
         {"us:yoga"},
         asked({{"Yoga", "us"}}, KeywordsAddedSource::competitors),
         {},
         {"us:yoga"},
         {},
         {}},
        {"nothing asked: nothing read or written", {}, {"us:yoga"}, asked({}, KeywordsAddedSource::manual), {}, {},
         {"us:yoga"}, {}},
    };
    // Each case gets its own app, 201, 202 and so on, so keywords and suggestions never carry over
    // between cases.
    qint64 adamID = 200;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        checked.clear();
        const TrackedApp owner = addApp(++adamID);
        for (const QString &keyword : c.keywords)
            addKeyword(owner, keyword.section(':', 1), keyword.section(':', 0, 0));
        // Taken by value because the '!' marker is removed before the term is used; dismissed rows
        // are stored open and then updated.
        for (QString suggestion : c.suggestions) {
            const bool dismissed = suggestion.endsWith('!');
            suggestion.remove('!');
            KeywordSuggestion row = addSuggestion(suggestion.section(':', 1), suggestion.section(':', 0, 0), {"title"},
                                                  4, std::nullopt, &owner);
            if (dismissed) {
                row.isDismissed = true;
                update(row);
            }
        }
        const QStringList before = keywordsOf(owner);
        // Counted before the call so that only this case's events are compared below.
        const qsizetype eventsBefore = events().size();

        const TrackOutcome outcome = c.track(tracker(), owner.persistentID);
        // A failure here ends the whole test, not just this case, and prints the store error.
        ASSERT_TRUE(outcome.stored()) << outcome.error.message.toStdString();
        EXPECT_EQ(named(outcome.created), c.created);
        EXPECT_EQ(named(outcome.alreadyTracked), c.alreadyTracked);
        EXPECT_EQ(keywordsOf(owner), before + c.created);   // stored, in the order asked
        for (const Keyword &keyword : outcome.created) {
            EXPECT_EQ(keyword.createdAt, clock->now());
            EXPECT_FALSE(keyword.isPaused);
        }
        EXPECT_EQ(suggestionsOf(owner), c.suggestionsAfter);
        EXPECT_EQ(events().mid(eventsBefore), c.events);
        // The first check: exactly the new keywords, once, started at once.
        EXPECT_EQ(checked, c.created.isEmpty() ? QList<QList<PersistentID>>{}
                                               : QList<QList<PersistentID>>{outcome.createdIDs()});
        // firstCheck is set exactly when at least one keyword was created.
        EXPECT_EQ(bool(outcome.firstCheck), !c.created.isEmpty());
        // The tracker leaves no unsaved changes in the shared context, whether it wrote anything
        // or not.
        EXPECT_FALSE(context().hasChanges());
    }
}

// The writing alone, on a writer the caller saves.
TEST_F(KeywordTrackerTest, PromotionTracksEachTermOnceAndRemovesTheSuggestions) {
    // a and b ask yoga in us twice, c asks pilates in us, which is already tracked below, and d
    // asks pilates in de; so two keywords are created and the app ends with three.
    const auto a = addSuggestion("yoga");
    const auto b = addSuggestion("yoga");
    const auto c = addSuggestion("pilates");
    const auto d = addSuggestion("pilates", "de");
    addKeyword(app, "pilates", "us");

    auto writer = context().writer();
    std::vector<TermInMarket> asked;
    for (const KeywordSuggestion &row : {a, b, c, d})
        asked.push_back({row.term, row.storefrontCode});
    const auto promoted = KeywordTracker::promote(asked, app, context(), writer, clock->now());
    // The check needs both promote's result and the save, since promote leaves the saving to its
    // caller.
    ASSERT_TRUE(promoted.ok() && writer.save());
    const std::vector<Keyword> &created = promoted->created;
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].term, "yoga");
    EXPECT_EQ(created[0].storefrontCode, "us");
    EXPECT_EQ(created[0].createdAt, clock->now());
    EXPECT_FALSE(created[0].isPaused);
    EXPECT_EQ(created[1].storefrontCode, "de");
    // All four suggestions are gone, including c, whose term was already tracked.
    EXPECT_TRUE(suggestions("us").empty());
    EXPECT_TRUE(suggestions("de").empty());
    EXPECT_EQ(StoreTest::read(context().keywords(app.persistentID)).size(), 3u);
}

TEST_F(KeywordTrackerTest, AnAppThatIsGoneGetsNothing) {
    const TrackedApp gone = addApp(300);
    // The app is removed and saved before tracking, so its id points at nothing.
    ASSERT_TRUE(StoreTest::removeSaved(context(), gone));
    const TrackOutcome outcome = tracker().track(gone.persistentID, QStringList{"yoga"}, QStringList{"us"},
                                                 KeywordsAddedSource::manual);
    EXPECT_TRUE(outcome.stored());
    EXPECT_TRUE(outcome.created.empty());
    // No keyword row exists for any app, and the check callback was never called.
    EXPECT_EQ(StoreTest::rows(context(), "ZKEYWORD"), 0);
    EXPECT_TRUE(checked.isEmpty());
}

// A failed read or save stores nothing at all (no keyword, no suggestion
// deleted) and is handed back, with no event and no check.
TEST_F(KeywordTrackerTest, AFailedReadOrSaveStoresNothing) {
    addKeyword(app, "pilates");
    addSuggestion("yoga");
    addSuggestion("pilates");
    struct Case {
        const char *name;
        std::function<std::shared_ptr<void>()> fault;   // held while tracking
        TrackOutcome::Failure failure;
    };
    const Case cases[] = {
        {"the app unreadable", [&] { return std::make_shared<StoreTest::RefusedReads>(context(), "ZTRACKEDAPP"); },
         TrackOutcome::Failure::read},
        {"the keywords unreadable", [&] { return std::make_shared<StoreTest::RefusedReads>(context(), "ZKEYWORD"); },
         TrackOutcome::Failure::read},
        {"the suggestions unreadable",
         [&] { return std::make_shared<StoreTest::RefusedReads>(context(), "ZKEYWORDSUGGESTION"); },
         TrackOutcome::Failure::read},
        {"the store locked by another process",
         [&] { return std::make_shared<StoreTest::WriteLockHolder>(context(), path); }, TrackOutcome::Failure::save},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TrackOutcome outcome;
        {
            // The fault lives only inside this block, so the store is read back below without it.
            const auto fault = c.fault();
            outcome = tracker().track(app.persistentID, QStringList{"yoga", "pilates", "collage"}, QStringList{"us"},
                                      KeywordsAddedSource::manual);
        }
        EXPECT_EQ(outcome.failure, c.failure);
        EXPECT_TRUE(outcome.error.isError());
        EXPECT_TRUE(outcome.created.empty());
        EXPECT_FALSE(outcome.firstCheck);
        EXPECT_EQ(keywordsOf(app), QStringList{"us:pilates"});
        // Both suggestions remain, yoga included, which a successful track would have removed.
        EXPECT_EQ(suggestionsOf(app), (QStringList{"us:yoga", "us:pilates"}));
        EXPECT_FALSE(context().hasChanges());
    }
    // Checked once after all four cases: none of them sent an event or started a check.
    EXPECT_TRUE(events().isEmpty());
    EXPECT_TRUE(checked.isEmpty());
}
