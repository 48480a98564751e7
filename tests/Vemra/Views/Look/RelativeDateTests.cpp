#include "Vemra/Views/Look/RelativeDate.h"

#include <gtest/gtest.h>

using namespace Vemra;

TEST(RelativeDate, NamedFormsAndWideUnits) {
    const QDateTime now(QDate(2026, 3, 10), QTime(12, 0), Qt::UTC);
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    struct Case { qint64 seconds; const char *text; };
    const Case cases[] = {
        {0, "now"},
        {-30, "30 seconds ago"},
        {-60, "1 minute ago"},
        {-5 * 60 - 59, "5 minutes ago"},
        {-2 * 3600, "2 hours ago"},
        {-86400, "yesterday"},
        {-3 * 86400, "3 days ago"},
        {-8 * 86400, "last week"},
        {-15 * 86400, "2 weeks ago"},
        {-70 * 86400, "2 months ago"},
        {-400 * 86400, "last year"},
        {3600, "in 1 hour"},
        {86400, "tomorrow"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(RelativeDate::format(now.addSecs(c.seconds), now, english), c.text) << c.seconds;
    EXPECT_EQ(RelativeDate::format(now.addSecs(-86400), now, QLocale(QLocale::German, QLocale::Germany)), "gestern");
}
