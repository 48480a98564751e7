// The Data tab: counts, the export and its event, deleting all data as one
// unit of work, and the confirmation.
#include "Vemra/Views/Environment/VemraEnvironment.h"
#include "Vemra/Views/Settings/DataSettings.h"
#include "Vemra/Views/Settings/DataSettingsView.h"

#include "Vemra/Discovery/CompetitorScanner.h"
#include "Vemra/Discovery/DiscoveryService.h"
#include "Vemra/Metrics/HintCacheStore.h"
#include "Vemra/Metrics/MetricsService.h"
#include "Vemra/Tracking/SavePanel.h"
#include "Vemra/Views/Components/FileDialogSavePanel.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "Vemra/Views/Keywords/KeywordTab.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../Insights/InsightsWorld.h"
#include "../ViewTestSupport.h"
#include "support/RunTask.h"

#include <QFile>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QPushButton>
#include <QTest>

using namespace Vemra;
using ViewTest::child;

namespace {

// The nine tables counted by rowCounts, in this order; index 1 is the keyword table, which the
// failed-delete test reads as before[1].
const char *const tables[] = {"ZTRACKEDAPP",       "ZKEYWORD",       "ZRANKSNAPSHOT",
                              "ZRANKEVENT",        "ZKEYWORDSUGGESTION", "ZCOMPETITORAPP",
                              "ZTERMTOPAPPS",      "ZHINTCACHEENTRY", "ZAPPLISTING"};

// A save panel that notes when it opens and answers as told.
class ScriptedPanel : public SavePanel {
public:
    // Keeps a reference to the test's journal, which must outlive the panel; the model's tracking
    // callback writes to the same list, so tests see the order of event and panel.
    explicit ScriptedPanel(QStringList &journal) : journal(journal) {}
    // Notes the proposed name, then returns the scripted answer; an empty answer acts as a cancel.
    std::optional<QString> run(const SavePanelRequest &request) override {
        journal << "panel " + request.proposedName;
        return answer;
    }
    QStringList &journal;
    std::optional<QString> answer;
};

class DataSettingsTest : public ViewTest::ViewFixture {
protected:
    // Each model gets a tracking callback that adds the event's wire name and its "scope" value to
    // the journal.
    std::unique_ptr<DataSettings> makeSettings() {
        auto settings = std::make_unique<DataSettings>(world.context(), world.runner.get(), nullptr, world.defaults);
        settings->setTrackEvent([this](AnalyticsEventName name, const Analytics::AnalyticsParams &params) {
            journal << wireName(name) + " scope=" + params.value("scope").stringValue();
        });
        return settings;
    }
    // One row of each of the nine record types (two apps), and the apps' view preferences.
    void seedEverything() {
        const TrackedApp first = world.addApp(100, "Tally", {"us"});
        const TrackedApp second = world.addApp(200, "Focus", {"de"});
        const Keyword keyword = world.addKeyword(first, "habit tracker", "us");
        world.addKeyword(second, "fokus", "de");
        world.addSnapshot(keyword, 1, 12);
        // This record and those below are tied to the first app, or to its keyword, through
        // persistent IDs before they are inserted.
        RankEvent event(world.clock->now(), RankingEngine::RankEventKind::enteredTop10, 14, 9, true);
        event.keywordID = keyword.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(world.context(), event));
        world.addSuggestion(first, "streaks", "us");
        CompetitorApp competitor(501, "Rival", "Them", std::nullopt, std::nullopt, world.clock->now());
        competitor.appID = first.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(world.context(), competitor));
        TermTopApps top("habit tracker", "us", world.clock->now(), {}, packResultIDs({501, 100}));
        ASSERT_TRUE(StoreTest::insertSaved(world.context(), top));
        HintCacheEntry hint("hab", "us", {"habit tracker"}, world.clock->now());
        ASSERT_TRUE(StoreTest::insertSaved(world.context(), hint));
        AppListing listing("us", "Tally", "", "habit", world.clock->now());
        listing.appID = first.persistentID;
        ASSERT_TRUE(StoreTest::insertSaved(world.context(), listing));
        // Both apps get per-app preferences; the onboarding flag below is not per-app, so deletion
        // can be checked to remove only the former.
        PerAppPreferences preferences(world.defaults);
        for (qint64 id : {100, 200}) {
            preferences.setInsightsMarket("us", id);
            preferences.save(KeywordTab(KeywordTab::research), PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, id));
        }
        world.defaults.setValue(ViewSettingsKeys::onboardingCompleted, true);
    }
    // Counts come in the order of tables, so two results compare position by position.
    std::vector<qint64> rowCounts() {
        std::vector<qint64> counts;
        for (const char *table : tables)
            counts.push_back(StoreTest::rows(world.context(), table));
        return counts;
    }

    InsightsTest::World world;
    QStringList journal;
};

using Operation = TestSupport::FakeAppStoreSearching::Operation;

// The scripted App Store, where calls of the gated operation wait at a gate
// (cancellably) until it opens. `asked` counts every call as it is made.
class GatedAppStore : public TestSupport::FakeAppStoreSearching {
public:
    explicit GatedAppStore(std::shared_ptr<Platform::Clock> clock) : FakeAppStoreSearching(std::move(clock)) {}

    // The one operation whose calls wait at the gate; empty lets every call through.
    std::optional<Operation> gated;
    int asked = 0;
    // Calls inside the gate loop right now; it drops when a call passes and when its wait is
    // cancelled.
    int waiting = 0;
    // Clears the gate before waking the waiters, so each woken call finds its operation no longer
    // gated and leaves the loop.
    void open() {
        gated.reset();
        m_gate.notifyAll();
    }

    // Each override passes the gate first, then hands the same arguments to the scripted base.
    QCoro::Task<SearchRanking> ranking(QString term, Storefront storefront, Platform::CancellationToken token) override {
        co_await pass(Operation::ranking, token);
        co_return co_await FakeAppStoreSearching::ranking(std::move(term), std::move(storefront), std::move(token));
    }
    QCoro::Task<QStringList> hints(QString term, Storefront storefront, Platform::CancellationToken token) override {
        co_await pass(Operation::hints, token);
        co_return co_await FakeAppStoreSearching::hints(std::move(term), std::move(storefront), std::move(token));
    }
    QCoro::Task<std::optional<AppSummary>> lookup(qint64 id, Storefront storefront,
                                                  Platform::CancellationToken token) override {
        co_await pass(Operation::lookup, token);
        co_return co_await FakeAppStoreSearching::lookup(id, std::move(storefront), std::move(token));
    }

private:
    // The loop checks again after each wake, since a wake can come while the operation is still
    // gated. A cancelled wait throws; the catch lowers waiting before rethrowing, so the count
    // stays right and the cancellation reaches the caller.
    QCoro::Task<void> pass(Operation operation, Platform::CancellationToken token) {
        ++asked;
        ++waiting;
        try {
            while (gated == operation)
                co_await m_gate.wait(token);
        } catch (...) {
            --waiting;
            throw;
        }
        --waiting;
    }
    Platform::AsyncEvent m_gate;
};

// Delete all data while the services work, against one gated App Store.
class DeleteAllDuringWorkTest : public DataSettingsTest {
protected:
    // Every ranking returns the same three apps with a fixed total, and app 100 gets a named
    // listing with a description, so each service has answers once the gate opens. The environment
    // points at this fixture's services, which the view's deleteAll then reaches.
    void SetUp() override {
        DataSettingsTest::SetUp();
        store->setRankingHandler([this](const QString &term, const AppStoreClient::Storefront &storefront) {
            AppStoreClient::SearchRanking ranking;
            ranking.term = term;
            ranking.storefront = storefront;
            ranking.fetchedAt = world.clock->now();
            for (qint64 id : {11, 12, 13}) {
                ranking.appIDs << id;
                ranking.apps.insert(id, TestSupport::FakeAppStoreSearching::listing(id));
            }
            ranking.totalCount = 300;
            return ranking;
        });
        AppStoreClient::AppSummary listing = TestSupport::FakeAppStoreSearching::listing(100);
        listing.name = "Tally: Habit Tracker";
        listing.descriptionText = "Track habits, build streaks and keep a daily routine with reminders.";
        store->setListing(100, listing);
        // The metrics service gets a hint cache on the same context and clock.
        metrics.setHintCache(std::make_shared<HintCacheStore>(world.context(), world.clock));
        environment.container = world.container.get();
        environment.runner = &runner;
        environment.discovery = &discovery;
        environment.competitorScanner = &scanner;
        environment.metrics = &metrics;
    }
    // Runs the posted work until `reached` holds (false when it never does);
    // virtual time moves only with `moveTime`.
    bool settleUntil(const std::function<bool()> &reached, bool moveTime) {
        for (int round = 0; round < 1000; ++round) {
            Platform::VirtualClock::drainEvents();
            if (reached())
                return true;
            if (moveTime && world.clock->sleeperCount() > 0)
                world.clock->advanceToNextDeadline();
        }
        return reached();
    }
    // Idle means no refresh, no draining discovery queue, no busy scanner and no metrics run.
    bool idle() {
        return !runner.isRefreshing() && !discovery.queue().isDraining() && !scanner.isBusy() && !metrics.hasRun();
    }

    // Built before the services that take it; discovery and metrics get the same store as both of
    // their store arguments.
    std::shared_ptr<GatedAppStore> store = std::make_shared<GatedAppStore>(world.clock);
    TrackingRunner runner{world.context(), *store, world.notifications, world.defaults, world.clock};
    DiscoveryService discovery{world.context(), store, store, world.clock};
    MetricsService metrics{world.context(), store, store, world.clock};
    CompetitorScanner scanner{world.context(), store, world.clock};
    VemraEnvironment environment;
};

} // namespace

// The export event goes into the journal before the panel opens, and the proposed name carries
// today's UTC date; the cancelled export leaves no message.
TEST_F(DataSettingsTest, ExportCountsItsEventBeforeThePanelOpens) {
    seedEverything();
    auto settings = makeSettings();
    ScriptedPanel panel(journal);
    settings->exportAll(panel);   // cancelled
    EXPECT_EQ(journal, (QStringList{"export_csv scope=all", "panel vemra-rankings-" +
                                                               QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd") +
                                                               ".csv"}));
    EXPECT_FALSE(settings->message());

    // A file that cannot be written leaves its message until the next export starts.
    panel.answer = world.folder.filePath("missing/folder/rankings.csv");
    settings->exportAll(panel);
    EXPECT_EQ(settings->message(), "The file could not be written. Pick another folder and try again.");
    panel.answer = world.folder.filePath("rankings.csv");
    settings->exportAll(panel);
    EXPECT_FALSE(settings->message());
    QFile written(*panel.answer);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // The written file starts with the CSV header line.
    EXPECT_TRUE(written.readAll().startsWith("date,app,keyword,storefront,position\n"));
}

TEST_F(DataSettingsTest, DeletingAllDataEmptiesTheNineTablesAndTheAppsPreferences) {
    seedEverything();
    for (qint64 count : rowCounts())
        ASSERT_GT(count, 0);
    auto settings = makeSettings();
    // The caption counts apps and keywords in the store: the seed gives two of each.
    EXPECT_EQ(settings->caption(), "2 apps and 2 keywords are stored on this computer.");
    EXPECT_TRUE(settings->deleteAll());
    for (qint64 count : rowCounts())
        EXPECT_EQ(count, 0);
    // No key of either per-app prefix is left in the defaults.
    for (const QString &key : world.defaults.keys())
        for (const QString &prefix : {PerAppPreferences::keywordTabPrefix, PerAppPreferences::insightsMarketPrefix})
            EXPECT_FALSE(key.startsWith(prefix)) << key.toStdString();
    EXPECT_EQ(world.defaults.storedBool(ViewSettingsKeys::onboardingCompleted), true);   // other settings stay
    EXPECT_FALSE(settings->message());
    EXPECT_EQ(settings->caption(), "0 apps and 0 keywords are stored on this computer.");
}

TEST_F(DataSettingsTest, AFailedDeleteLeavesTheStoreExactlyAsItWas) {
    seedEverything();
    const std::vector<qint64> before = rowCounts();
    // The last of the nine deletes fails, after the eight before it ran.
    ASSERT_TRUE(world.context().database().exec(
        "CREATE TEMP TRIGGER refuse BEFORE DELETE ON ZAPPLISTING BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    // The trigger aborts any delete on the listing table; the deletes run as one unit, so after
    // the failure the counts and the per-app preferences match the seeded state.
    auto settings = makeSettings();
    EXPECT_FALSE(settings->deleteAll());
    // Dropped so the later save is not affected by it.
    world.context().database().exec("DROP TRIGGER refuse");
    EXPECT_EQ(rowCounts(), before);
    EXPECT_EQ(PerAppPreferences(world.defaults).insightsMarket(100), "us");
    EXPECT_EQ(settings->message(), "The data could not be deleted.");
    // The failure also reaches the tracking runner's error message.
    ASSERT_TRUE(world.runner->lastErrorMessage());
    // Nothing of the failed unit is committed later by somebody else's save.
    world.addApp(300, "Later", {"us"});
    // addApp adds no keyword, so the keyword count must stay at its seeded value; if the failed
    // deletes were still pending, this save would have committed them.
    EXPECT_EQ(StoreTest::rows(world.context(), "ZKEYWORD"), before[1]);
}

TEST_F(DataSettingsTest, TheTabAsksBeforeItDeletes) {
    auto view = std::make_unique<DataSettingsView>(makeSettings(), std::make_shared<ScriptedPanel>(journal));
    showWindow(*view, {460, 640});
    // With an empty store both buttons are disabled and the caption shows zeros.
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_EQ(child<TextLabel>(*view, "data.caption")->text(), "0 apps and 0 keywords are stored on this computer.");

    seedEverything();
    // The tab takes in the saves at the next turn of the event loop.
    TestSupport::drainEvents();
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    EXPECT_EQ(child<TextLabel>(*view, "data.caption")->text(), "2 apps and 2 keywords are stored on this computer.");
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    // The click opens a window-modal confirmation; Escape cancels it, and both apps remain.
    ConfirmationBox *box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->title(), "Delete all data?");
    EXPECT_EQ(box->sentence(),
              "Every app, keyword and the full ranking history are removed from this computer. This cannot be undone.");
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoreTest::rows(world.context(), "ZTRACKEDAPP"), 2);

    // Screenshots come from separate views, between the cancel and the confirmed delete; the first
    // view keeps its state.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        DataSettingsView shot(makeSettings(), std::make_shared<ScriptedPanel>(journal));
        showWindow(shot, {460, 640});
        ViewTest::saveScreenshot(shot, QStringLiteral("settings-data-") +
                                           (scheme == ColorScheme::light ? "light" : "dark"));
    }

    // Confirming through the named delete button empties the store; the delete button disables and
    // the caption returns to zeros.
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    ASSERT_NE(view->confirmation(), nullptr);
    QTest::mouseClick(view->confirmation()->findChild<QPushButton *>("data.confirmation.delete"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoreTest::rows(world.context(), "ZTRACKEDAPP"), 0);
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_EQ(child<TextLabel>(*view, "data.caption")->text(), "0 apps and 0 keywords are stored on this computer.");
}

// A name that already ends in ".csv", in any case, is kept; any other name, another extension
// included, gets ".csv" added; a ".csv" in a folder name does not count.
TEST(SavePanelSuffix, ANameWithoutTheTypesSuffixGetsIt) {
    const std::pair<QString, QString> cases[] = {
        {"/tmp/rankings", "/tmp/rankings.csv"},
        {"/tmp/rankings.csv", "/tmp/rankings.csv"},
        {"/tmp/RANKINGS.CSV", "/tmp/RANKINGS.CSV"},
        {"/tmp/rankings.txt", "/tmp/rankings.txt.csv"},
        {"/tmp/data.csv/rankings", "/tmp/data.csv/rankings.csv"},
    };
    for (const auto &[path, expected] : cases)
        EXPECT_EQ(FileDialogSavePanel::withSuffix(path, "text/csv"), expected) << path.toStdString();
}

TEST_F(DataSettingsTest, DeleteLooksDestructiveAndTheExportAsksOverTheSettingsWindow) {
    seedEverything();
    // The view sits inside a parent window so the panel's parent can be checked to be that window
    // rather than the view.
    QWidget window;   // the settings window
    auto *layout = new QVBoxLayout(&window);
    // With a null panel the export opens a file dialog, which the timer below finds under the
    // window.
    auto *view = new DataSettingsView(makeSettings(), nullptr);
    layout->addWidget(view);
    showWindow(window, {460, 640});
    auto *remove = qobject_cast<StyledButton *>(view->deleteButton());
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->buttonStyle(), ButtonStyle::destructive);

    // The user types a name without ".csv" in the panel, which sits on the settings window.
    QWidget *panelParent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
    // The click blocks until the dialog closes, so this zero-delay timer runs inside the dialog's
    // own loop; a failed ASSERT here returns only from the lambda.
    QTimer::singleShot(0, &window, [&] {
        auto *panel = window.findChild<QFileDialog *>();
        ASSERT_NE(panel, nullptr);
        panelParent = panel->parentWidget();
        modality = panel->windowModality();
        panel->setDirectory(world.folder.path());
        auto *name = panel->findChild<QLineEdit *>("fileNameEdit");
        ASSERT_NE(name, nullptr);
        name->setText("rankings");
        QMetaObject::invokeMethod(panel, "accept");
    });
    QTest::mouseClick(view->exportButton(), Qt::LeftButton);
    EXPECT_EQ(panelParent, &window);
    EXPECT_EQ(modality, Qt::WindowModal);
    // "rankings" typed without a suffix is saved as rankings.csv, and no file without the suffix
    // appears.
    EXPECT_TRUE(QFile::exists(world.folder.filePath("rankings.csv")));
    EXPECT_FALSE(QFile::exists(world.folder.filePath("rankings")));
}

TEST_F(DataSettingsTest, TheDeleteQuestionIsWideEnoughToRead) {
    seedEverything();
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        DataSettingsView view(makeSettings(), std::make_shared<ScriptedPanel>(journal));
        showWindow(view, {460, 640});
        QTest::mouseClick(view.deleteButton(), Qt::LeftButton);
        ConfirmationBox *box = view.confirmation();
        ASSERT_NE(box, nullptr);
        ASSERT_TRUE(TestSupport::spinUntil([&] { return box->isVisible(); }));
        const QLabel *informative = box->sentenceLabel();
        EXPECT_EQ(box->actionButton()->text(), "Delete everything");
        EXPECT_EQ(box->actionButton()->buttonStyle(), ButtonStyle::destructive);
        // Cancel is the default button, so Return does not delete.
        EXPECT_TRUE(box->cancelButton()->isDefault());   // Return does not delete
        // About 400 to 460 wide, its text in a few lines rather than a narrow column.
        EXPECT_GE(box->width(), 400);
        EXPECT_LE(box->width(), 480);
        // The sentence takes at most three lines at its font's line spacing.
        EXPECT_LE(informative->height(), 3 * informative->fontMetrics().lineSpacing());
        // Set on the box directly, as the application's palette would otherwise provide it.
        box->setPalette(Appearance::widgetPalette(scheme));   // as the application's palette would be
        ViewTest::saveScreenshot(*box, QStringLiteral("settings-data-confirmation-") +
                                           (scheme == ColorScheme::light ? "light" : "dark"));
        box->reject();
    }
}

// The panel opens in the folder of the last file saved, else in the home
// folder: never in the working directory of the process.
TEST_F(DataSettingsTest, TheSavePanelOpensInTheLastFolderUsedElseTheHomeFolder) {
    // The working directory moves to an empty temporary folder, so a panel opening there would
    // differ from the home folder.
    QTemporaryDir workingDirectory;
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(workingDirectory.path()));
    QWidget window;
    showWindow(window, {200, 100});
    const SavePanelRequest request{"vemra-rankings.csv", "Export rankings", "Export", "text/csv"};
    // Runs a panel and answers it; the folder it opened in.
    const auto openedIn = [&](FileDialogSavePanel &panel, const std::optional<QString> &saveAs) {
        QString folder;
        QTimer::singleShot(0, &window, [&] {
            auto *dialog = window.findChild<QFileDialog *>();
            ASSERT_NE(dialog, nullptr);
            folder = dialog->directory().absolutePath();
            if (saveAs) {
                dialog->selectFile(*saveAs);
                QMetaObject::invokeMethod(dialog, "accept");
            } else {
                dialog->reject();
            }
        });
        const auto chosen = panel.run(request);
        EXPECT_EQ(chosen, saveAs);
        return folder;
    };

    FileDialogSavePanel panel(&window);
    const QString exports = world.folder.filePath("exports");
    ASSERT_TRUE(QDir().mkpath(exports));
    const QString home = QDir(QDir::homePath()).absolutePath();
    // The first panel opens at home; saving into exports still opened at home, and only the next
    // run opens in exports.
    EXPECT_EQ(openedIn(panel, std::nullopt), home);
    EXPECT_EQ(openedIn(panel, exports + "/first.csv"), home);
    EXPECT_EQ(openedIn(panel, std::nullopt), exports);
    // Another panel of the process (the sidebar's, the settings') follows the same folder.
    FileDialogSavePanel other(&window);
    // A second panel opens in exports too, since the last folder is shared in the process.
    EXPECT_EQ(openedIn(other, std::nullopt), exports);
    // A folder that went away gives way to the home folder.
    ASSERT_TRUE(QDir(exports).removeRecursively());
    EXPECT_EQ(openedIn(other, std::nullopt), home);
    // Restores the working directory for the tests that follow.
    QDir::setCurrent(previous);
}

// With a refresh, a discovery, a scan or a measurement waiting for the App
// Store, "Delete all data" stops it first: after the delete it asks nothing
// more and writes nothing, so the store stays empty.
TEST_F(DeleteAllDuringWorkTest, NothingUnderWayWritesAfterTheDelete) {
    // Each case names the work, the store operation it waits on, and how to start it from the
    // seeded app, keywords and suggestion.
    struct Case {
        const char *name;
        Operation gated;
        std::function<void(const TrackedApp &, const std::vector<Keyword> &, const KeywordSuggestion &)> start;
    };
    const Case cases[] = {
        {"refresh", Operation::ranking,
         [&](const TrackedApp &, const std::vector<Keyword> &keywords, const KeywordSuggestion &) {
             runner.refresh(keywords);
         }},
        {"app discovery", Operation::hints,
         [&](const TrackedApp &app, const std::vector<Keyword> &, const KeywordSuggestion &) {
             discovery.queue().enqueue(DiscoveryRequest{app.persistentID, "us", true, std::nullopt});
         }},
        {"seed search", Operation::ranking,
         [&](const TrackedApp &app, const std::vector<Keyword> &, const KeywordSuggestion &) {
             discovery.expand("habit", app, "us");
         }},
        {"competitor scan", Operation::ranking,
         [&](const TrackedApp &app, const std::vector<Keyword> &, const KeywordSuggestion &) {
             scanner.requestScan(app.persistentID, AppStoreClient::Storefronts::unitedStates());
         }},
        {"analysis", Operation::ranking,
         [&](const TrackedApp &app, const std::vector<Keyword> &, const KeywordSuggestion &suggestion) {
             metrics.measure({suggestion.persistentID}, app.persistentID);
         }},
        {"popularity", Operation::hints,
         [&](const TrackedApp &app, const std::vector<Keyword> &, const KeywordSuggestion &) {
             metrics.enqueue(MetricsJob::popularity(app.persistentID, QStringList{"alpha"}), true);
         }},
    };
    DataSettingsView view(environment);
    // Each case seeds the app again; the previous case's delete left the store empty, so the same
    // ID can be used.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const TrackedApp app = world.addApp(100, "Tally", {"us"});
        std::vector<Keyword> keywords;
        for (const char *term : {"alpha", "beta", "gamma", "delta", "omega"})
            keywords.push_back(world.addKeyword(app, term, "us"));
        const KeywordSuggestion suggestion = world.addSuggestion(app, "streaks", "us", std::nullopt, std::nullopt);
        // The gate is set and the count reset before starting, so asked counts only this case's
        // calls.
        store->gated = c.gated;
        store->asked = 0;
        c.start(app, keywords, suggestion);
        // Settles without moving time until one call waits at the gate, then notes how many calls
        // were made.
        ASSERT_TRUE(settleUntil([&] { return store->waiting > 0; }, false));
        const int asked = store->asked;

        // Deletes while a call waits, then opens the gate and settles with time moving until every
        // service is idle; no further call may reach the store and all nine tables stay empty.
        EXPECT_TRUE(view.model().deleteAll());
        store->open();
        ASSERT_TRUE(settleUntil([&] { return idle(); }, true));
        EXPECT_EQ(store->asked, asked);
        EXPECT_EQ(rowCounts(), std::vector<qint64>(9, 0));
    }
}
