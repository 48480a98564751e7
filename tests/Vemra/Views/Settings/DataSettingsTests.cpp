// The Data tab: counts, the export and its event, deleting all data as one
// unit of work, and the confirmation.
#include "Vemra/Views/Settings/DataSettings.h"
#include "Vemra/Views/Settings/DataSettingsView.h"

#include "Vemra/Tracking/SavePanel.h"
#include "Vemra/Views/Components/FileDialogSavePanel.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Components/PerAppPreferences.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../Insights/InsightsWorld.h"
#include "../ViewTestSupport.h"

#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

using namespace Vemra;
using ViewTest::child;

namespace {

const char *const tables[] = {"ZTRACKEDAPP",       "ZKEYWORD",       "ZRANKSNAPSHOT",
                              "ZRANKEVENT",        "ZKEYWORDSUGGESTION", "ZCOMPETITORAPP",
                              "ZTERMTOPAPPS",      "ZHINTCACHEENTRY", "ZAPPLISTING"};

// A save panel that notes when it opens and answers as told.
class ScriptedPanel : public SavePanel {
public:
    explicit ScriptedPanel(QStringList &journal) : journal(journal) {}
    std::optional<QString> run(const SavePanelRequest &request) override {
        journal << "panel " + request.proposedName;
        return answer;
    }
    QStringList &journal;
    std::optional<QString> answer;
};

class DataSettingsTest : public ViewTest::ViewFixture {
protected:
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
        PerAppPreferences preferences(world.defaults);
        for (qint64 id : {100, 200}) {
            preferences.setInsightsMarket("us", id);
            preferences.save(KeywordTab(KeywordTab::research), PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, id));
        }
        world.defaults.setValue("onboardingCompleted", true);
    }
    std::vector<qint64> rowCounts() {
        std::vector<qint64> counts;
        for (const char *table : tables)
            counts.push_back(StoreTest::rows(world.context(), table));
        return counts;
    }

    InsightsTest::World world;
    QStringList journal;
};

} // namespace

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
    EXPECT_TRUE(written.readAll().startsWith("date,app,keyword,storefront,position\n"));
}

TEST_F(DataSettingsTest, DeletingAllDataEmptiesTheNineTablesAndTheAppsPreferences) {
    seedEverything();
    for (qint64 count : rowCounts())
        ASSERT_GT(count, 0);
    auto settings = makeSettings();
    EXPECT_EQ(settings->caption(), "2 apps and 2 keywords are stored on this computer.");
    EXPECT_TRUE(settings->deleteAll());
    for (qint64 count : rowCounts())
        EXPECT_EQ(count, 0);
    for (const QString &key : world.defaults.keys())
        for (const QString &prefix : {PerAppPreferences::keywordTabPrefix, PerAppPreferences::insightsMarketPrefix})
            EXPECT_FALSE(key.startsWith(prefix)) << key.toStdString();
    EXPECT_EQ(world.defaults.storedBool("onboardingCompleted"), true);   // other settings stay
    EXPECT_FALSE(settings->message());
    EXPECT_EQ(settings->caption(), "0 apps and 0 keywords are stored on this computer.");
}

TEST_F(DataSettingsTest, AFailedDeleteLeavesTheStoreExactlyAsItWas) {
    seedEverything();
    const std::vector<qint64> before = rowCounts();
    // The last of the nine deletes fails, after the eight before it ran.
    ASSERT_TRUE(world.context().database().exec(
        "CREATE TEMP TRIGGER refuse BEFORE DELETE ON ZAPPLISTING BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    auto settings = makeSettings();
    EXPECT_FALSE(settings->deleteAll());
    world.context().database().exec("DROP TRIGGER refuse");
    EXPECT_EQ(rowCounts(), before);
    EXPECT_EQ(PerAppPreferences(world.defaults).insightsMarket(100), "us");
    EXPECT_EQ(settings->message(), "The data could not be deleted.");
    ASSERT_TRUE(world.runner->lastErrorMessage());
    // Nothing of the failed unit is committed later by somebody else's save.
    world.addApp(300, "Later", {"us"});
    EXPECT_EQ(StoreTest::rows(world.context(), "ZKEYWORD"), before[1]);
}

TEST_F(DataSettingsTest, TheTabAsksBeforeItDeletes) {
    auto view = std::make_unique<DataSettingsView>(makeSettings(), std::make_shared<ScriptedPanel>(journal));
    showWindow(*view, {460, 640});
    EXPECT_FALSE(view->exportButton()->isEnabled());
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_EQ(child<TextLabel>(*view, "data.caption")->text(), "0 apps and 0 keywords are stored on this computer.");

    seedEverything();
    EXPECT_TRUE(view->deleteButton()->isEnabled());
    EXPECT_EQ(child<TextLabel>(*view, "data.caption")->text(), "2 apps and 2 keywords are stored on this computer.");
    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    QMessageBox *box = view->confirmation();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowModality(), Qt::WindowModal);
    EXPECT_EQ(box->text(), "Delete all data?");
    EXPECT_EQ(box->informativeText(),
              "Every app, keyword and the full ranking history are removed from this computer. This cannot be undone.");
    QTest::keyClick(box, Qt::Key_Escape);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoreTest::rows(world.context(), "ZTRACKEDAPP"), 2);

    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        DataSettingsView shot(makeSettings(), std::make_shared<ScriptedPanel>(journal));
        showWindow(shot, {460, 640});
        ViewTest::saveScreenshot(shot, QStringLiteral("settings-data-") +
                                           (scheme == ColorScheme::light ? "light" : "dark"));
    }

    QTest::mouseClick(view->deleteButton(), Qt::LeftButton);
    ASSERT_NE(view->confirmation(), nullptr);
    QTest::mouseClick(view->confirmation()->findChild<QPushButton *>("data.confirmation.delete"), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(StoreTest::rows(world.context(), "ZTRACKEDAPP"), 0);
    EXPECT_FALSE(view->deleteButton()->isEnabled());
    EXPECT_EQ(child<TextLabel>(*view, "data.caption")->text(), "0 apps and 0 keywords are stored on this computer.");
}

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
    QWidget window;   // the settings window
    auto *layout = new QVBoxLayout(&window);
    auto *view = new DataSettingsView(makeSettings(), nullptr);
    layout->addWidget(view);
    showWindow(window, {460, 640});
    auto *remove = qobject_cast<StyledButton *>(view->deleteButton());
    ASSERT_NE(remove, nullptr);
    EXPECT_EQ(remove->buttonStyle(), ButtonStyle::destructive);

    // The user types a name without ".csv" in the panel, which sits on the settings window.
    QWidget *panelParent = nullptr;
    Qt::WindowModality modality = Qt::NonModal;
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
    EXPECT_TRUE(QFile::exists(world.folder.filePath("rankings.csv")));
    EXPECT_FALSE(QFile::exists(world.folder.filePath("rankings")));
}
