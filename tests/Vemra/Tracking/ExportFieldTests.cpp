/*
 * These tests check ExportService's static helpers: how CSV fields are escaped against formula
 * injection and quoting, how export file names are built from an optional app name and the UTC
 * date, how dates are written, and how a whole document is written to a path. A failed write must
 * return a user message, log one critical line in the "export" category and leave no stray file
 * behind.
 */
#include "Vemra/Tracking/ExportService.h"

#include "support/LogCapture.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <gtest/gtest.h>

using namespace Vemra;

TEST(ExportEscape, GuardsFormulasAndQuotes) {
    // A leading =, +, -, @ or tab gets an apostrophe. A comma, quote, CR, LF, U+2028 or U+0085
    // makes the field quoted, with inner quotes doubled. A leading CR gets both.
    const std::vector<std::pair<QString, QString>> cases = {
        {"=SUM(A1)", "'=SUM(A1)"},
        {"+1 tracker", "'+1 tracker"},
        {"-fit", "'-fit"},
        {"@home", "'@home"},
        {"\tcmd", "'\tcmd"},                   // a leading tab or carriage return starts a formula too
        {"\r=1", "\"'\r=1\""},                 // (a carriage return is a line break: quoted as well)
        {"a=b+c-d@e", "a=b+c-d@e"},            // only a leading character is guarded
        {"photo, editor", "\"photo, editor\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"=a,b", "\"'=a,b\""},                 // apostrophe inside the quotes
        {"two\nlines", "\"two\nlines\""},
        {"cr\r\nlf", "\"cr\r\nlf\""},
        {QString::fromUtf16(u"sep\u2028x"), QString::fromUtf16(u"\"sep\u2028x\"")},
        {QString::fromUtf16(u"nel\u0085x"), QString::fromUtf16(u"\"nel\u0085x\"")},
        {"plain", "plain"},
        {"", ""},
    };
    for (const auto &[field, expected] : cases)
        EXPECT_EQ(ExportService::escape(field), expected) << field.toStdString();
}

TEST(ExportFileName, UsesNameRunsAndTheUtcDate) {
    // 23:30 in New York on the 3rd is already the 4th in UTC.
    const QDateTime lateWest(QDate(2025, 3, 3), QTime(23, 30), QTimeZone("America/New_York"));
    // As these cases require, the name is lowercased, each run of other characters becomes one
    // hyphen, and edge hyphens are dropped. Non-Latin letters stay. A name with no letters or
    // digits, or no name, falls back to "rankings".
    const std::vector<std::pair<std::optional<QString>, QString>> cases = {
        {QString("My App: Daily!"), "vemra-my-app-daily-2025-03-04.csv"},
        {QString("!!! 🎉 ..."), "vemra-rankings-2025-03-04.csv"},
        {QString::fromUtf16(u"Café Ünï 東京"), QString::fromUtf16(u"vemra-café-ünï-東京-2025-03-04.csv")},
        {QString("v2.0"), "vemra-v2-0-2025-03-04.csv"},
        {std::nullopt, "vemra-rankings-2025-03-04.csv"},
    };
    for (const auto &[name, expected] : cases)
        EXPECT_EQ(ExportService::fileName(name, lateWest), expected) << name.value_or("<none>").toStdString();
}

TEST(ExportDate, IsUtcWithWholeSecondsAndZ) {
    // On 4 March Berlin is at UTC+1, so 08:05:09.750 becomes 07:05:09. The 750 ms are dropped
    // rather than rounded up to 10 seconds.
    const QDateTime berlin(QDate(2025, 3, 4), QTime(8, 5, 9, 750), QTimeZone("Europe/Berlin"));
    EXPECT_EQ(ExportService::dateField(berlin), "2025-03-04T07:05:09Z");
}

TEST(ExportWrite, ReplacesWholeOrReportsAndLeavesNothing) {
    QTemporaryDir dir;
    const QString path = dir.filePath("out.csv");
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old content that is longer than the new one\n");
    }
    // The old content is longer than the new, so matching bytes prove the file was replaced whole,
    // with no old tail left.
    EXPECT_EQ(ExportService::writeDocument(path, "date,app\n"), std::nullopt);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), "date,app\n");

    TestSupport::LogCapture log;
    // The parent folders do not exist, so the write must fail.
    const auto message = ExportService::writeDocument(dir.filePath("missing/folder/out.csv"), "x\n");
    EXPECT_EQ(message, "The file could not be written. Pick another folder and try again.");
    ASSERT_EQ(log.lines("export").size(), 1u);
    EXPECT_EQ(log.lines("export")[0].level, QtCriticalMsg);
    EXPECT_TRUE(log.lines("export")[0].text.startsWith("CSV could not be written: "));
    // Only the earlier out.csv remains, so the failed write left no partial or temporary file in
    // the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"out.csv"});
}
