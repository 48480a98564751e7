#include "Vemra/Views/Look/RelativeDate.h"

#include "../ViewTestSupport.h"

#include <gtest/gtest.h>

using namespace Vemra;

namespace {

const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
const QLocale english(QLocale::English, QLocale::UnitedStates);

} // namespace

TEST(RelativeDate, NamesTheLargestWholeUnitWithNamedFormsAndWideUnits) {
    struct Case { qint64 seconds; const char *text; };
    const Case cases[] = {
        {0, "now"},
        {-30, "30 seconds ago"},
        {-42, "42 seconds ago"},
        {-60, "1 minute ago"},
        {-5 * 60 - 59, "5 minutes ago"},
        {-2 * 3600, "2 hours ago"},
        {-3 * 3600 - 59, "3 hours ago"},
        {-86400, "yesterday"},
        {-26 * 3600, "yesterday"},
        {-3 * 86400, "3 days ago"},
        {-8 * 86400, "last week"},
        {-14 * 86400, "2 weeks ago"},
        {-15 * 86400, "2 weeks ago"},
        {-70 * 86400, "2 months ago"},
        {-400 * 86400, "last year"},
        {3600, "in 1 hour"},
        {2 * 3600, "in 2 hours"},
        {86400, "tomorrow"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativeDate::format(now.addSecs(c.seconds), now, english), c.text) << c.seconds;
    EXPECT_EQ(RelativeDate::format(now.addSecs(-86400), now, QLocale(QLocale::German, QLocale::Germany)), "gestern");
    EXPECT_EQ(RelativeDate::format(now.addSecs(-2 * 60), now, QLocale(QLocale::German, QLocale::Germany)),
              "vor 2 Minuten");
}

// A desktop without a language setting runs in the C locale: English texts
// with English plural rules, not "1 minutes ago".
TEST(RelativeDate, TheCLocaleWritesEnglishWithItsPluralRules) {
    const QLocale c = QLocale::c();
    EXPECT_EQ(RelativeDate::format(now.addSecs(-60), now, c), "1 minute ago");
    EXPECT_EQ(RelativeDate::format(now.addSecs(-1), now, c), "1 second ago");
    EXPECT_EQ(RelativeDate::format(now.addSecs(-2 * 3600), now, c), "2 hours ago");
    EXPECT_EQ(RelativeDate::format(now.addSecs(-86400), now, c), "yesterday");
}

class RelativeDateTicking : public ViewTest::ViewFixture {};

// What shows a relative time works it out again on every minute while it is
// visible, and when it is shown again; hidden, it is left alone.
TEST_F(RelativeDateTicking, KeepCurrentRefreshesOnTheMinuteWhileVisible) {
    QWidget window;
    auto *label = new QWidget(&window);
    int refreshes = 0;
    RelativeDate::keepCurrent(label, [&refreshes] { ++refreshes; });
    RelativeDate::MinuteTicker::shared().tick();
    EXPECT_EQ(refreshes, 0);   // not shown yet
    showWindow(window, QSize(100, 100));
    EXPECT_EQ(refreshes, 1);
    RelativeDate::MinuteTicker::shared().tick();
    RelativeDate::MinuteTicker::shared().tick();
    EXPECT_EQ(refreshes, 3);
    window.hide();
    RelativeDate::MinuteTicker::shared().tick();
    EXPECT_EQ(refreshes, 3);
    window.show();
    EXPECT_EQ(refreshes, 4);
    delete label;
    RelativeDate::MinuteTicker::shared().tick();
    EXPECT_EQ(refreshes, 4);
}

// Months and years are calendar months and years, not blocks of 30 and 365 days.
TEST(RelativeDate, CountsCalendarMonthsAndYears) {
    struct Case { QDate date; const char *text; };
    const Case cases[] = {
        {QDate(2026, 2, 28), "last week"},       // 10 days, across the end of February
        {QDate(2026, 2, 10), "last month"},      // 28 days, but a whole month
        {QDate(2025, 3, 11), "11 months ago"},   // 364 days
        {QDate(2025, 3, 10), "last year"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativeDate::format(QDateTime(c.date, QTime(12, 0), Qt::UTC), now, english), c.text)
            << c.date.toString(Qt::ISODate).toStdString();
}
