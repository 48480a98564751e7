#pragma once
// Relative dates in the user's language ("5 minutes ago", "yesterday", "in 2
// hours"), through ICU's relative date formatter with named phrases and wide
// units. The unit is the largest whole calendar unit between the two times
// (years, months, weeks, days, hours, minutes, seconds); less than a second is
// "now". Used by every view that shows a relative time.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Vemra {

QString relativeDateText(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

} // namespace Vemra
