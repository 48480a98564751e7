/*
 * Drives TrackingRunner end to end through TrackingFixture, with a fake App Store, a fake
 * notification center, a virtual clock and a SQLite-backed store. The fixture's helpers add apps,
 * keywords and snapshots, and read back snapshots, events and top apps. Each test sets answers
 * with setRanking and runs through run or runAll. It then checks what was asked (rankingCalls,
 * callCount), what was written, and the runner's published state: total, completed,
 * lastErrorMessage and lastRefreshAt. range(start, count) builds id lists, so range(100, 30) << 11
 * is 31 ids with app 11 at #31. Several tests hold requests in the fake App Store so they can act
 * while a run is in flight.
 */
#include "TrackingFixture.h"

#include "AppStoreClient/AppStoreClientError.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Store/PackedResultList.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"

using namespace Vemra;
using namespace TrackingTests;
using AppStoreClient::AppStoreClientError;

// Keywords that normalise to the same term and storefront share one request. "Habit  Tracker"/"US"
// joins "habit tracker"/"us", "de" gets its own request and the paused keyword gets none, so total
// is 2. Each keyword's position is where its own app sits in the shared list: app 11 is first in
// us (a → 1), app 33 is third (b → 3), and app 11 is second in de (c → 2).
TEST_F(TrackingFixture, OneRequestPerTermAndStorefront) {
    const auto lumo = addApp(11, "Lumo");
    const auto other = addApp(33, "Other");
    const auto a = addKeyword(lumo, "habit tracker");
    const auto b = addKeyword(other, "Habit  Tracker", "US");   // same search after normalising
    const auto c = addKeyword(lumo, "habit tracker", "de");
    const auto paused = addKeyword(lumo, "paused term", "us", true);
    appStore.setRanking("habit tracker", "us", {11, 22, 33}, 500);
    appStore.setRanking("habit tracker", "de", {33, 11});

    runAll();

    EXPECT_EQ(rankingCalls(), (QStringList{"habit tracker@us", "habit tracker@de"}));
    EXPECT_EQ(runner->total(), 2);
    EXPECT_EQ(runner->progressText(), "2 / 2");
    const auto sa = snapshots(a), sb = snapshots(b), sc = snapshots(c);
    ASSERT_EQ(sa.size(), 1u);
    ASSERT_EQ(sb.size(), 1u);
    ASSERT_EQ(sc.size(), 1u);
    EXPECT_EQ(sa[0].position, 1);
    EXPECT_EQ(sb[0].position, 3);
    EXPECT_EQ(sc[0].position, 2);
    // Keywords sharing a request get the same fetch time and the same stored result list. The
    // announced 500 is kept as totalResults even though only three ids came back.
    EXPECT_EQ(sa[0].fetchedAt, sb[0].fetchedAt);
    EXPECT_EQ(sa[0].totalResults, 500);
    EXPECT_EQ(sb[0].totalResults, 500);
    EXPECT_EQ(sa[0].resultList(), (QList<qint64>{11, 22, 33}));
    EXPECT_EQ(sb[0].resultIDs, sa[0].resultIDs);
    EXPECT_TRUE(snapshots(paused).empty());
    EXPECT_TRUE(events(a).empty());   // a first check never makes an event
    // Top apps are stored per term, here with three entries, as many as the us list holds.
    ASSERT_TRUE(topApps("habit tracker"));
    EXPECT_EQ(topApps("habit tracker")->entries.size(), 3u);
    EXPECT_FALSE(runner->lastErrorMessage());
}

// A run's saves may reach the views late, taken in together; every other save
// reaches them at once.
TEST_F(TrackingFixture, TheRunsSavesArePacedAndNoOneElses) {
    const auto lumo = addApp(11, "Lumo");
    addKeyword(lumo, "habit tracker");
    addKeyword(lumo, "mood");
    appStore.setRanking("habit tracker", "us", {11});
    appStore.setRanking("mood", "us", {1, 11});
    QList<bool> paced;
    QObject receiver;
    QObject::connect(&context, &ModelContext::didSaveChanges, &receiver,
                     [&paced](const StoreChanges &changes) { paced << changes.isPaced(); });

    runAll();
    // The flag of every didSaveChanges during runAll is collected: at least two saves, all paced.
    // The single save made by addKeyword afterwards arrives unpaced.
    EXPECT_GE(paced.size(), 2);
    EXPECT_EQ(paced, QList<bool>(paced.size(), true));

    paced.clear();
    addKeyword(lumo, "journal");
    EXPECT_EQ(paced, QList<bool>{false});
}

// With a ranking cache set, an answer younger than 900 s is reused. At 899 s the second run makes
// no request and stores a snapshot carrying the first fetch time. Position 2 is unchanged, so no
// event follows.
TEST_F(TrackingFixture, SecondRunWithinFifteenMinutesUsesTheCache) {
    runner->setRankingCache(&cache);
    const auto lumo = addApp(11, "Lumo");
    const auto keyword = addKeyword(lumo, "habit tracker");
    appStore.setRanking("habit tracker", "us", {22, 11});

    run({keyword.persistentID});
    clock->advance(899);
    run({keyword.persistentID});
    EXPECT_EQ(appStore.callCount(Op::ranking), 1);
    auto list = snapshots(keyword);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].fetchedAt, list[0].fetchedAt);
    EXPECT_EQ(list[1].position, 2);
    EXPECT_TRUE(events(keyword).empty());

    clock->advance(1);   // 900 s: asked again
    run({keyword.persistentID});
    EXPECT_EQ(appStore.callCount(Op::ranking), 2);
}

TEST_F(TrackingFixture, RefreshDuringARunIsQueuedAndFollows) {
    const auto lumo = addApp(11, "Lumo");
    const auto first = addKeyword(lumo, "first");
    const auto second = addKeyword(lumo, "second");
    // hold keeps requests unanswered, so the first partial run stays active while the next two
    // refreshes are asked for.
    appStore.hold();

    // The task is kept and finished later with runVirtual; spinUntil waits until its first request
    // is held.
    auto running = runner->refresh({first.persistentID}, false);
    TestSupport::spinUntil([&] { return appStore.heldCount() > 0; });
    ASSERT_TRUE(runner->isRefreshing());
    ASSERT_EQ(appStore.heldCount(), 1);

    // Both return at once: the partial and the full request are queued.
    TestSupport::runTask(runner->refresh({second.persistentID}, false), 1000);
    TestSupport::runTask(runner->refresh({first.persistentID}, true), 1000);
    // Queued partial ids keep their order, while a full request only sets pendingFullRun; both
    // calls log the queued message.
    EXPECT_EQ(runner->pendingIDs(), (QList<PersistentID>{second.persistentID, first.persistentID}));
    EXPECT_TRUE(runner->pendingFullRun());
    EXPECT_EQ(log.texts("tracking").count("Refresh queued behind the active run."), 2);

    const auto late = addKeyword(lumo, "added meanwhile");   // the full run reads every keyword when it starts
    appStore.releaseHeld();
    TestSupport::runVirtual(*clock, std::move(running));   // returns after the queued run too

    // One partial run, then exactly one full run over every keyword.
    EXPECT_EQ(rankingCalls(), (QStringList{"first@us", "first@us", "second@us", "added meanwhile@us"}));
    // "second@us" appears only once: the queued partial ids are served by the full run rather than
    // by a run of their own. The keyword added while the first run waited gets its snapshot from
    // that full run.
    EXPECT_EQ(snapshots(late).size(), 1u);
    EXPECT_FALSE(runner->isRefreshing());
    EXPECT_TRUE(runner->pendingIDs().isEmpty());
    // The full run had good jobs, so it sets lastRefreshAt.
    EXPECT_TRUE(runner->lastRefreshAt());
}

TEST_F(TrackingFixture, EventsAreStoredByKindNameAndOnlyDeliveredOnesMarked) {
    const auto lumo = addApp(11, "Lumo");
    const auto habit = addKeyword(lumo, "habit tracker");
    const auto mood = addKeyword(lumo, "mood");
    appStore.setRanking("habit tracker", "us", {1, 2, 3});   // not ranked
    appStore.setRanking("mood", "us", range(100, 30) << 11);   // #31
    runAll();
    clock->advance(3600);

    appStore.setRanking("habit tracker", "us", {1, 2, 3, 4, 5, 6, 11});   // first ranked at #7
    appStore.setRanking("mood", "us", range(100, 2) << 11);                // #31 → #3
    center->failingTitles = {"Lumo entered the top 10"};                   // one of the three posts fails
    runAll();

    // Going from unranked to #7 gives habit two events, firstRanked then enteredTop10, with no
    // fromPosition. Mood's move from 31 to 3 gives only enteredTop10.
    const auto habitEvents = events(habit);
    ASSERT_EQ(habitEvents.size(), 2u);
    EXPECT_EQ(habitEvents[0].kindRawValue, "firstRanked");
    EXPECT_EQ(habitEvents[1].kindRawValue, "enteredTop10");
    EXPECT_EQ(habitEvents[0].toPosition, 7);
    EXPECT_FALSE(habitEvents[0].fromPosition);
    const auto moodEvents = events(mood);
    ASSERT_EQ(moodEvents.size(), 1u);
    EXPECT_EQ(moodEvents[0].kindRawValue, "enteredTop10");

    // Importance: enteredTop10 31 → 3 (528), enteredTop10 absent → 7 (599), firstRanked absent → 7 (499).
    ASSERT_EQ(center->posted.size(), 1u);
    // posted keeps only the firstRanked post, so the posts for both enteredTop10 events did not
    // arrive. The absent previous position shows as "250+" in the body.
    EXPECT_EQ(center->posted[0].title, "Lumo is ranking");
    EXPECT_EQ(center->posted[0].body, "‘habit tracker’ (US): 250+ → #7");
    // notified is read back from the store and is true only for the event whose post arrived.
    EXPECT_TRUE(StoreTest::stored(context, habitEvents[0])->notified);
    EXPECT_FALSE(StoreTest::stored(context, habitEvents[1])->notified);
    EXPECT_FALSE(StoreTest::stored(context, moodEvents[0])->notified);
}

// With notifications denied, both events of the move from unranked to #1 are still stored but stay
// unnotified. Nothing is posted, and the run leaves no unsaved changes in the context.
TEST_F(TrackingFixture, NoNotificationServiceLeavesEventsUnnotified) {
    center->status = NotificationAuthorizationStatus::denied;
    const auto lumo = addApp(11, "Lumo");
    const auto keyword = addKeyword(lumo, "habit tracker");
    appStore.setRanking("habit tracker", "us", {1});
    runAll();
    appStore.setRanking("habit tracker", "us", {11});
    runAll();
    const auto list = events(keyword);
    ASSERT_EQ(list.size(), 2u);
    for (const auto &event : list)
        EXPECT_FALSE(event.notified);
    EXPECT_TRUE(center->posted.isEmpty());
    EXPECT_FALSE(context.hasChanges());
}

// Each case breaks only the zeta job, then checks four things. The other job in the same run is
// still recorded, the case's user message becomes lastErrorMessage, both jobs count as completed,
// and zeta's earlier snapshot (position 4, 200 ids) stays as it was.
TEST_F(TrackingFixture, AFailedJobFailsAloneWithItsMessage) {
    struct Case {
        const char *name;
        std::function<void(TrackingFixture &, const Keyword &)> arrange;
        QString message;
        // Whether zeta's top apps are written even though its snapshot is refused; only the 60-id
        // list, judged against the earlier 200, expects them.
        bool topAppsStored;
    };
    const std::vector<Case> cases = {
        {"unknown storefront",
         [](TrackingFixture &f, const Keyword &bad) {
             Keyword k = *StoreTest::stored(f.context, bad);
             k.storefrontCode = "zz";
             ASSERT_TRUE(StoreTest::updateSaved(f.context, k));
         },
         "Unknown storefront ‘zz’.", false},
        {"App Store error",
         [](TrackingFixture &f, const Keyword &) {
             // Only requests for the term zeta fail, so the good job still gets its answer.
             f.appStore.fail(Op::ranking, AppStoreClientError::rateLimited(30), QString("zeta"));
         },
         "The App Store is throttling requests. Vemra tries again with the next run.", false},
        {"implausible list",
         [](TrackingFixture &f, const Keyword &) { f.appStore.setRanking("zeta", "us", range(1, 60), 5000); },
         "The App Store returned an incomplete list for ‘zeta’. Skipped this time.", true},
        {"failing save",
         [](TrackingFixture &f, const Keyword &bad) {
             // The temporary trigger aborts only snapshot inserts for the bad keyword, so the good
             // job's snapshot in the same run still goes in.
             const QByteArray sql = "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ZRANKSNAPSHOT WHEN NEW.ZKEYWORD = " +
                 QByteArray::number(bad.persistentID) + " BEGIN SELECT RAISE(ABORT, 'disk full'); END";
             ASSERT_TRUE(f.context.database().exec(sql.constData()));
         },
         "The latest ranks could not be saved.", false},
    };
    // The cases share one store: each sets up a good job and a failing job.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own app id, 1000 plus its index in cases.
        const auto app = addApp(1000 + qint64(&c - cases.data()), QString("App %1").arg(c.name));
        const auto good = addKeyword(app, QString("alpha %1").arg(c.name));
        const auto bad = addKeyword(app, "zeta");
        // This snapshot is the one the checks expect to survive, and its 200 ids are the
        // plausibility reference for zeta.
        addSnapshot(bad, clock->now().addDays(-1), 4, 5000, range(1, 200));
        // Errors set by an earlier case are cleared before this case arranges its own.
        appStore.clearErrors();
        appStore.setRanking("zeta", "us", range(1, 200), 5000);
        appStore.setRanking(good.term, "us", {app.adamID});
        c.arrange(*this, bad);
        log.clear();

        run({good.persistentID, bad.persistentID}, true);

        EXPECT_EQ(runner->lastErrorMessage(), c.message);
        EXPECT_EQ(runner->completed(), 2);
        EXPECT_EQ(snapshots(good).size(), 1u);              // the other job is recorded
        const auto kept = snapshots(bad);
        ASSERT_EQ(kept.size(), 1u);                          // nothing new for the failed job, nothing lost
        EXPECT_EQ(kept[0].position, 4);
        EXPECT_EQ(kept[0].resultList().size(), 200);
        EXPECT_EQ(bool(topApps("zeta")), c.topAppsStored);
        EXPECT_EQ(log.lines("tracking").size() >= 1, true);
        // Only the failing-save case creates this trigger; IF EXISTS lets the drop run after every
        // case.
        context.database().exec("DROP TRIGGER IF EXISTS refuse");
        // Remove this case's keywords so the next case starts clean.
        EXPECT_TRUE(StoreTest::removeSaved(context, app));
        // Top apps are cleared so the next case's topApps("zeta") check starts from none.
        context.database().exec("DELETE FROM ZTERMTOPAPPS");
    }
}

// Failures log at critical level and name the term and storefront. 99 ids against the 200 of the
// earlier snapshot are logged as implausible with their count, and the zz keyword's line names its
// storefront.
TEST_F(TrackingFixture, FailureLogLinesNameTermStorefrontAndCount) {
    const auto lumo = addApp(11, "Lumo");
    const auto zeta = addKeyword(lumo, "zeta");
    const auto bad = addKeyword(lumo, "beta", "zz");
    addSnapshot(zeta, clock->now().addDays(-1), 4, 5000, range(1, 200));
    appStore.setRanking("zeta", "us", range(1, 99), 5000);
    run({zeta.persistentID, bad.persistentID});
    EXPECT_TRUE(log.contains(QtCriticalMsg, "‘zeta’ (us): implausible list of 99 ids, skipped."));
    EXPECT_TRUE(log.contains(QtCriticalMsg, "Unknown storefront zz, skipping."));

    // A request error logs a line that starts with the term and storefront, and becomes a message
    // naming the HTTP status.
    appStore.fail(Op::ranking, AppStoreClientError::httpStatus(404));
    run({zeta.persistentID});
    EXPECT_TRUE(log.lines("tracking").back().text.startsWith("‘zeta’ (us) failed: "));
    EXPECT_EQ(runner->lastErrorMessage(), "The App Store answered with status 404. Vemra tries again with the next run.");
}

// Plausibility is judged against received lists, not the announced total. The first run stores 100
// ids, and later answers of 100 measure well against that list, so all three daily runs are
// recorded.
TEST_F(TrackingFixture, AnnouncedTotalsNeverLockAKeywordOut) {
    // The App Store announces 1,000 results but every page carries 100 ids.
    const auto lumo = addApp(11, "Lumo");
    const auto keyword = addKeyword(lumo, "habit tracker");
    appStore.setRanking("habit tracker", "us", range(1, 99) << 11, 1000);
    for (int i = 0; i < 3; ++i) {
        runAll();
        EXPECT_FALSE(runner->lastErrorMessage()) << "run " << i;
        clock->advance(86'400);
    }
    EXPECT_EQ(snapshots(keyword).size(), 3u);
}

// The reference is the largest list among the latest snapshots of every keyword on the term. ka's
// older 300 ids do not count but kb's 180 do, so 89 ids are rejected and 90, half of 180, are
// accepted.
TEST_F(TrackingFixture, PlausibilityUsesTheLargestReceivedList) {
    const auto a = addApp(11, "A");
    const auto b = addApp(12, "B");
    const auto ka = addKeyword(a, "term");
    const auto kb = addKeyword(b, "term");
    addSnapshot(ka, clock->now().addDays(-2), 1, 900, range(1, 300));   // older: not the reference
    addSnapshot(ka, clock->now().addDays(-1), 1, 900, range(1, 40));
    addSnapshot(kb, clock->now().addDays(-1), 1, 900, range(1, 180));
    struct Case {
        qint64 ids;
        bool accepted;
    };
    // Both cases run in turn on the same store; the 89-id answer is not stored, so the 90-id case
    // still sees 180 as the largest.
    for (const Case c : {Case{89, false}, Case{90, true}}) {
        appStore.setRanking("term", "us", range(1, c.ids), 900);
        const auto before = snapshots(ka).size();
        runAll();
        EXPECT_EQ(snapshots(ka).size(), before + (c.accepted ? 1 : 0)) << c.ids;
        clock->advance(60);
    }
}

TEST_F(TrackingFixture, LastRefreshMovesOnlyAfterAGoodFullRunAndPrunes) {
    const auto lumo = addApp(11, "Lumo");
    const auto keyword = addKeyword(lumo, "habit tracker");
    const QDateTime now = clock->now();
    // 7,776,000 s is 90 days. The first snapshot is one second past that and the second an hour
    // inside it, and the clock does not move before the pruning run.
    addSnapshot(keyword, now.addSecs(-7'776'001), 5, 10, {1, 2});
    addSnapshot(keyword, now.addSecs(-7'776'000 + 3600), 6, 10, {1, 2});
    appStore.setRanking("habit tracker", "us", {11});

    // A partial run never sets lastRefreshAt, neither in memory nor in defaults.
    run({keyword.persistentID}, false);   // partial
    EXPECT_FALSE(runner->lastRefreshAt());
    EXPECT_FALSE(defaults.contains(TrackingSettingsKeys::lastRefreshAt));

    // A full run in which every job fails neither sets lastRefreshAt nor prunes: the oldest
    // snapshot still has its two ids.
    appStore.fail(Op::ranking, AppStoreClientError::httpStatus(500));
    runAll();   // full, every job failed
    EXPECT_FALSE(runner->lastRefreshAt());
    EXPECT_EQ(snapshots(keyword)[0].resultList().size(), 2);

    appStore.clearErrors();
    runAll();
    // Only a full run with a good job moves lastRefreshAt, to the clock's time. It stores that
    // time in defaults and clears result lists older than 90 days.
    ASSERT_TRUE(runner->lastRefreshAt());
    EXPECT_EQ(*runner->lastRefreshAt(), clock->now());
    EXPECT_EQ(defaults.value(TrackingSettingsKeys::lastRefreshAt).toDateTime(), clock->now());
    const auto list = snapshots(keyword);
    EXPECT_FALSE(list[0].resultIDs);     // older than 90 days: list cleared ...
    EXPECT_EQ(list[0].position, 5);       // ... position kept
    EXPECT_TRUE(list[1].resultIDs);

    // A new runner reads the stored time back.
    EXPECT_EQ(makeRunner()->lastRefreshAt(), runner->lastRefreshAt());
}

// An empty id list and a list naming only a paused keyword both start a run with no jobs.
// isRefreshingChanged still fires twice and nothing is requested. With no good job, lastRefreshAt
// stays unset.
TEST_F(TrackingFixture, ARunWithoutJobsPublishesAndEnds) {
    const auto lumo = addApp(11, "Lumo");
    const auto paused = addKeyword(lumo, "paused", "us", true);
    for (const auto &ids : {QList<PersistentID>{}, QList<PersistentID>{paused.persistentID}}) {
        int changes = 0;
        // The lambda captures this pass's counter by reference, so the connection is dropped
        // before that counter goes out of scope.
        auto connection = QObject::connect(runner.get(), &TrackingRunner::isRefreshingChanged, [&] { ++changes; });
        run(ids, true);
        QObject::disconnect(connection);
        EXPECT_EQ(changes, 2);   // became true, then false
        EXPECT_EQ(runner->total(), 0);
        EXPECT_EQ(runner->completed(), 0);
        EXPECT_FALSE(runner->lastRefreshAt());
        EXPECT_EQ(appStore.callCount(Op::ranking), 0);
    }
}

// A keyword saved without an app still gets its request answered. It writes no snapshot but counts
// as a good job, so the full run sets lastRefreshAt.
TEST_F(TrackingFixture, KeywordWithoutAppCountsGoodButWritesNothing) {
    Keyword orphan("orphan", "us", clock->now(), false);
    ASSERT_TRUE(StoreTest::insertSaved(context, orphan));
    appStore.setRanking("orphan", "us", {1});
    runAll();
    EXPECT_TRUE(snapshots(orphan).empty());
    EXPECT_TRUE(runner->lastRefreshAt());   // the job was good
}

// After a run, the metrics service takes the run's terms and queries hints on its own; the first
// hints term is a prefix of the tracked term.
TEST_F(TrackingFixture, RunQueuesPopularityMeasurementsOfItsTerms) {
    auto metricsStore = std::make_shared<TestSupport::FakeAppStoreSearching>(clock);
    MetricsService metrics(context, metricsStore, {}, clock);
    runner->setMetrics(&metrics);
    const auto lumo = addApp(11, "Lumo");
    addKeyword(lumo, "habit tracker");
    appStore.setRanking("habit tracker", "us", {11});
    runAll();
    // The follow-up runs on its own; give it time to reach the App Store.
    TestSupport::spinUntil([&] { return metricsStore->callCount(Op::hints) > 0; }, clock.get());
    ASSERT_GT(metricsStore->callCount(Op::hints), 0);
    EXPECT_TRUE(QString("habit tracker").startsWith(metricsStore->calls(Op::hints).first().term));
    EXPECT_TRUE(TestSupport::spinUntil([&] { return !metrics.isRunning(); }, clock.get()));
}

// A job whose writes the store refuses records nothing: no snapshot, no event,
// no top apps, no alert, and it is not a good job. The next run records again.
TEST_F(TrackingFixture, AJobWhoseWritesFailRecordsAndAlertsNothing) {
    const auto lumo = addApp(11, "Lumo");
    struct Case {
        const char *name;
        std::function<std::shared_ptr<void>(TrackingFixture &)> refuse;   // keeps the refusal alive
    };
    const std::vector<Case> cases = {
        {"another process holds the write lock",
         [](TrackingFixture &f) {
             // Another connection holds the write lock on the store file for as long as the
             // returned holder lives.
             return std::make_shared<StoreTest::WriteLockHolder>(f.context, f.dir.filePath("Vemra.store"));
         }},
        {"the disk is full",
         [](TrackingFixture &f) {
             // The deleter sets max_page_count high again, so writes fit once the refusal is
             // dropped.
             StoreTest::fillDisk(f.context);
             auto *db = &f.context.database();
             // The shared_ptr owns nothing; it points at the database only so its deleter can undo
             // the refusal at scope end.
             return std::shared_ptr<void>(db, [](void *d) {
                 static_cast<SQLite::Database *>(d)->exec("PRAGMA max_page_count = 1073741823");
             });
         }},
        {"an event is refused",
         [](TrackingFixture &f) {
             // Only events are refused here, yet the checks expect no snapshot and no top apps
             // either, so a job's writes go in or fail together.
             EXPECT_TRUE(f.context.database().exec(
                 "CREATE TEMP TRIGGER refuse BEFORE INSERT ON ZRANKEVENT BEGIN SELECT RAISE(ABORT, 'refused'); END"));
             auto *db = &f.context.database();
             return std::shared_ptr<void>(db, [](void *d) {
                 static_cast<SQLite::Database *>(d)->exec("DROP TRIGGER refuse");
             });
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case uses its own term, so answers and top apps from an earlier case don't mix in.
        const QString term = QStringLiteral("term %1").arg(&c - cases.data());
        const auto keyword = addKeyword(lumo, term);
        addSnapshot(keyword, clock->now().addDays(-1), 20, 5000, range(1, 200));
        // #3 now (an alert), in a list long enough to need new pages of the store.
        appStore.setRanking(term, "us", QList<qint64>{1, 2, 11} + range(100, 1997), 5000);
        center->posted.clear();
        // lastRefreshAt is removed and a fresh runner is made, so the no-good-job check sees only
        // this case's run.
        defaults.remove(TrackingSettingsKeys::lastRefreshAt);
        runner = makeRunner();
        {
            // The refusal is scoped to end right after the run, before the checks and the
            // follow-up run.
            const auto refusal = c.refuse(*this);
            log.clear();
            run({keyword.persistentID}, true);
        }
        EXPECT_EQ(snapshots(keyword).size(), 1u);
        EXPECT_TRUE(events(keyword).empty());
        EXPECT_FALSE(topApps(term));
        EXPECT_TRUE(center->posted.isEmpty());
        EXPECT_FALSE(runner->lastRefreshAt());   // no good job
        EXPECT_EQ(runner->lastErrorMessage(), "The latest ranks could not be saved.");
        EXPECT_TRUE(log.texts("tracking").join('\n').contains("Run could not be saved: "));
        EXPECT_FALSE(context.hasChanges());

        // With the refusal gone, the same job records its snapshot and posts the #3 alert, because
        // the stored previous position is still 20.
        run({keyword.persistentID}, true);
        EXPECT_EQ(snapshots(keyword).size(), 2u);
        EXPECT_EQ(center->posted.size(), 1);
        EXPECT_TRUE(runner->lastRefreshAt());
    }
}

// After a lasting drop (the App Store shortens its pages) a short list is
// rejected once, then recorded: the second short answer of its own shows that
// the drop is real. The same answer again from the ranking cache is no proof.
TEST_F(TrackingFixture, AShortListIsRecordedOnceThePreviousAnswerWasShortToo) {
    runner->setRankingCache(&cache);
    const auto lumo = addApp(11, "Lumo");
    const auto keyword = addKeyword(lumo, "habit tracker");
    appStore.setRanking("habit tracker", "us", range(100, 199) << 11);   // 200 ids
    runAll();
    ASSERT_EQ(snapshots(keyword).size(), 1u);

    appStore.setRanking("habit tracker", "us", range(100, 89) << 11);   // 90 ids from now on
    clock->advance(86'400);
    // 90 ids are fewer than half of the stored 200, so this answer is rejected.
    runAll();
    EXPECT_EQ(snapshots(keyword).size(), 1u);
    EXPECT_EQ(runner->lastErrorMessage(),
              "The App Store returned an incomplete list for ‘habit tracker’. Skipped this time.");
    // A minute later the ranking cache returns the same 90-id answer, which does not count as a
    // second short answer.
    clock->advance(60);
    runAll();
    EXPECT_EQ(snapshots(keyword).size(), 1u);

    // A day later a fresh request again returns 90 ids. Following the earlier short answer, the
    // list is now recorded, with app 11 last at #90.
    clock->advance(86'400);
    runAll();
    const auto list = snapshots(keyword);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list.back().resultList().size(), 90);
    EXPECT_EQ(list.back().position, 90);
    EXPECT_FALSE(runner->lastErrorMessage());
}

// A full refresh whose keyword list cannot be read does nothing and says so; its
// message is not cleared by the (empty) run it would start.
TEST_F(TrackingFixture, AnUnreadableKeywordListKeepsItsMessage) {
    const auto lumo = addApp(11, "Lumo");
    addKeyword(lumo, "habit tracker");
    appStore.setRanking("habit tracker", "us", {11});
    {
        // While this lives, reads from the keyword table are refused, so runAll cannot build its
        // job list.
        StoreTest::RefusedReads refused(context, "ZKEYWORD");
        runAll();
    }
    EXPECT_EQ(runner->lastErrorMessage(), "The keyword list could not be read.");
    EXPECT_TRUE(log.texts("tracking").join('\n').contains("Keywords could not be read: "));
    EXPECT_EQ(appStore.callCount(Op::ranking), 0);
    EXPECT_FALSE(runner->isRefreshing());
    EXPECT_FALSE(runner->lastRefreshAt());

    // The shared reporter takes the store's errors as the views get them.
    runner->report(StoreError{"The changes could not be saved: disk I/O error", SQLITE_IOERR});
    // report sets lastErrorMessage to the error's text and logs it at critical level.
    EXPECT_EQ(runner->lastErrorMessage(), "The changes could not be saved: disk I/O error");
    EXPECT_TRUE(log.contains(QtCriticalMsg, "The changes could not be saved: disk I/O error"));
}

// Deleting all data stops the run: the answer in flight and the remaining jobs
// write nothing and ask nothing, the queued refresh is dropped, and a refresh
// asked for afterwards runs as usual. A keyword deleted on its own while its
// request is out still leaves its term's top apps.
TEST_F(TrackingFixture, AStoppedRunWritesNothingMoreWhileADeletedKeywordLeavesItsTermsTopApps) {
    const auto lumo = addApp(11, "Lumo");
    const auto first = addKeyword(lumo, "first");
    const auto second = addKeyword(lumo, "second");
    appStore.setRanking("first", "us", {1, 2, 3});
    appStore.setRanking("second", "us", {4, 11, 5});
    // Drains events for up to 100 rounds until the fake App Store holds a request, then requires
    // that exactly one is held.
    const auto heldOnce = [&] {
        for (int round = 0; round < 100 && appStore.heldCount() == 0; ++round)
            Platform::VirtualClock::drainEvents();
        return appStore.heldCount() == 1;
    };

    appStore.hold();
    auto running = runner->refresh({first.persistentID, second.persistentID}, true);
    ASSERT_TRUE(heldOnce());
    // The partial refresh for second returns at once and is queued behind the full run.
    TestSupport::runTask(runner->refresh({second.persistentID}, false), 1000);
    ASSERT_EQ(runner->pendingIDs(), QList<PersistentID>{second.persistentID});
    // stopRun comes while first's answer is held. Releasing the answer afterwards must not write
    // it, ask for second, or start the queued refresh.
    runner->stopRun();
    appStore.releaseHeld();
    TestSupport::runVirtual(*clock, std::move(running));
    // Only first was asked, and nothing of its answer was written: no top apps and no snapshot.
    EXPECT_EQ(rankingCalls(), QStringList{"first@us"});
    EXPECT_FALSE(topApps("first"));
    EXPECT_TRUE(snapshots(first).empty());
    EXPECT_FALSE(runner->isRefreshing());
    EXPECT_TRUE(runner->pendingIDs().isEmpty());
    EXPECT_FALSE(runner->lastRefreshAt());

    // Outside a delete-all the job's order stands: top apps first, then its keywords read again.
    appStore.hold();
    running = runner->refresh({first.persistentID, second.persistentID}, false);
    ASSERT_TRUE(heldOnce());
    // first is deleted while its request is held. Once answered, the job still stores first's top
    // apps, but when it reads its keywords again it finds none to take a snapshot.
    ASSERT_TRUE(StoreTest::removeSaved(context, first));
    appStore.releaseHeld();
    TestSupport::runVirtual(*clock, std::move(running));
    // rankingCalls accumulates across both runs; the first entry comes from the stopped run.
    EXPECT_EQ(rankingCalls(), (QStringList{"first@us", "first@us", "second@us"}));
    EXPECT_TRUE(topApps("first"));
    EXPECT_TRUE(topApps("second"));
    EXPECT_EQ(snapshots(second).size(), 1u);
}
