#pragma once
// The one way views write how long ago (or how far ahead) a time is: ICU's
// relative date formatter with named forms and wide units, in the user's
// locale: "now", "5 minutes ago", "yesterday", "in 2 hours", "last week".
//
// The unit is the largest that fits the distance: seconds under a minute,
// minutes under an hour, hours under a day, days under a week, weeks under 30
// days, months under 365 days, then years; the count is truncated.
#include <QDateTime>
#include <QLocale>
#include <QString>

namespace Vemra::RelativeDate {

// Main thread (the formatters are kept per locale).
QString format(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

} // namespace Vemra::RelativeDate
