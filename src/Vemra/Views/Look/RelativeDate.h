#pragma once
// The one way views write how long ago (or how far ahead) a time is: ICU's
// relative date formatter with named forms and wide units, in the user's
// locale: "now", "5 minutes ago", "yesterday", "in 2 hours", "last week".
//
// The unit is the largest whole calendar unit between the two times, counted
// in local time: years, months, weeks (7 days), days, hours, minutes, seconds;
// the count is truncated, and less than a second is "now". So 8 days ago is
// "last week", 14 days "2 weeks ago", and from 10 March 28 February is "last
// week" while 10 February is "last month".
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Vemra::RelativeDate {

// Main thread (the formatters are kept per locale).
QString format(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

} // namespace Vemra::RelativeDate
