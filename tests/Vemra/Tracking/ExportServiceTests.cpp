/*
 * Checks the CSV export against a golden file, using a store filled so that one document covers
 * ordering, quoting, odd leading characters, a paused keyword, an app without keywords and a term
 * holding a line break. Writing to disk goes through a scripted save panel that records the
 * request it was shown and returns a chosen path or nothing. That covers cancel, a written file
 * and an unwritable folder. A refused snapshot read must yield an error message and leave no file.
 */
#include "TrackingFixture.h"

#include "Vemra/Tracking/ExportService.h"

#include <QFile>

using namespace Vemra;

namespace {

// Keeps the last request it was shown and returns answer; with no answer it acts as a cancelled
// panel.
struct ScriptedPanel : SavePanel {
    std::optional<QString> answer;
    std::optional<SavePanelRequest> request;
    std::optional<QString> run(const SavePanelRequest &r) override {
        request = r;
        return answer;
    }
};

// A failed open is recorded as a non-fatal failure naming the path; readAll on the unopened file
// then yields empty bytes, so the later comparison fails as well.
QByteArray readFile(const QString &path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

class ExportFixture : public TrackingTests::TrackingFixture {
public:
    std::vector<TrackedApp> apps;

    void SetUp() override {
        // The user's time zone must not show in the file.
        qputenv("TZ", "America/Los_Angeles");
        const QDateTime t(QDate(2025, 3, 4), QTime(7, 5, 9), Qt::UTC);
        const auto zeta = addApp(3, "zeta app");
        // A name starting with '=' pins how the export writes text that begins like a spreadsheet
        // formula; the '-minus' term below does the same for a leading '-'.
        const auto formula = addApp(1, "=SUM(A1)");
        const auto lumo = addApp(2, "Lumo");
        addApp(4, "Empty");   // no keywords: no line
        const auto k1 = addKeyword(lumo, "habit tracker");
        // The term holds a comma and double quotes, so the golden file fixes its CSV quoting.
        const auto k2 = addKeyword(lumo, "photo, \"pro\" editor", "de", true);   // paused: still exported
        const auto k3 = addKeyword(lumo, "-minus");
        addKeyword(lumo, "never checked");
        const auto k4 = addKeyword(zeta, "two words");
        const auto k5 = addKeyword(formula, "plain");
        // Inserted out of time order; equal times keep their insertion order.
        addSnapshot(k1, t.addDays(1), std::nullopt, 100, {});
        addSnapshot(k1, t, 12, 100, {1});
        // Ties with the unranked day-two row above, which therefore stays before position 9.
        addSnapshot(k1, t.addDays(1), 9, 100, {1});
        addSnapshot(k2, t, 3, 10, {});
        addSnapshot(k3, t, 250, 10, {});
        addSnapshot(k4, t, 1, 10, {});
        addSnapshot(k5, t, 2, 10, {});
        // A term holding a line break, stored as given.
        Keyword broken = *StoreTest::stored(context, k4);
        broken.term = "two\nlines";
        ASSERT_TRUE(StoreTest::updateSaved(context, broken));
        apps = StoreTest::read(context.fetchAll<TrackedApp>());   // zeta, formula, Lumo, Empty: not in name order
    }
    // Clears TZ so later tests in the same process do not run in this zone.
    void TearDown() override { qunsetenv("TZ"); }
};

} // namespace

TEST_F(ExportFixture, DocumentMatchesTheGoldenFile) {
    const QString document = StoreTest::read(ExportService::csv(apps, context));
    EXPECT_EQ(document.toUtf8(), readFile(VEMRA_TEST_DATA_DIR "/Vemra/Tracking/export-golden.csv"));
    // With no apps the document is the header line alone, ending in a newline.
    EXPECT_EQ(StoreTest::read(ExportService::csv({}, context)), "date,app,keyword,storefront,position\n");
}

TEST_F(ExportFixture, PanelCancelWritesNothingAndOkWritesTheDocument) {
    ScriptedPanel panel;
    const QString target = dir.filePath("out.csv");
    // Cancel and success both return nullopt; only whether the target exists tells them apart.
    EXPECT_EQ(ExportService::exportApps(apps, "vemra-rankings-2025-03-04.csv", context, panel), std::nullopt);
    ASSERT_TRUE(panel.request);
    EXPECT_EQ(panel.request->proposedName, "vemra-rankings-2025-03-04.csv");
    EXPECT_EQ(panel.request->title, "Export rankings");
    EXPECT_EQ(panel.request->prompt, "Export");
    EXPECT_EQ(panel.request->contentType, "text/csv");
    EXPECT_FALSE(QFile::exists(target));

    panel.answer = target;
    EXPECT_EQ(ExportService::exportApps(apps, "x.csv", context, panel), std::nullopt);
    EXPECT_EQ(readFile(target), StoreTest::read(ExportService::csv(apps, context)).toUtf8());

    // The folders in this path do not exist, so the write fails and the message comes back as the
    // result.
    panel.answer = dir.filePath("no/such/folder/out.csv");
    EXPECT_EQ(ExportService::exportApps(apps, "x.csv", context, panel),
              "The file could not be written. Pick another folder and try again.");
}

// A history that cannot be read is reported and writes no file: never a
// document that silently lacks rows.
TEST_F(ExportFixture, UnreadableHistoryWritesNoFile) {
    ScriptedPanel panel;
    panel.answer = dir.filePath("out.csv");
    // Reads of the snapshot table fail while refused is in scope, which covers both calls below.
    StoreTest::RefusedReads refused(context, "ZRANKSNAPSHOT");
    EXPECT_FALSE(ExportService::csv(apps, context).ok());
    EXPECT_EQ(ExportService::exportApps(apps, "x.csv", context, panel),
              "The rankings could not be read. Nothing was exported.");
    EXPECT_FALSE(QFile::exists(*panel.answer));
}
