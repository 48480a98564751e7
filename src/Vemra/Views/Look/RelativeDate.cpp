#include "Vemra/Views/Look/RelativeDate.h"

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <cstdlib>
#include <map>
#include <memory>

namespace Vemra::RelativeDate {

QString format(const QDateTime &date, const QDateTime &now, const QLocale &locale) {
    const qint64 seconds = now.secsTo(date);   // negative: in the past
    const qint64 distance = std::llabs(seconds);
    const int sign = seconds < 0 ? -1 : 1;

    URelativeDateTimeUnit unit = UDAT_REL_UNIT_SECOND;
    qint64 count = distance;
    constexpr qint64 minute = 60, hour = 3600, day = 86400;
    if (distance >= 365 * day) {
        unit = UDAT_REL_UNIT_YEAR;
        count = distance / (365 * day);
    } else if (distance >= 30 * day) {
        unit = UDAT_REL_UNIT_MONTH;
        count = distance / (30 * day);
    } else if (distance >= 7 * day) {
        unit = UDAT_REL_UNIT_WEEK;
        count = distance / (7 * day);
    } else if (distance >= day) {
        unit = UDAT_REL_UNIT_DAY;
        count = distance / day;
    } else if (distance >= hour) {
        unit = UDAT_REL_UNIT_HOUR;
        count = distance / hour;
    } else if (distance >= minute) {
        unit = UDAT_REL_UNIT_MINUTE;
        count = distance / minute;
    }

    // One formatter per locale, built on first use (views format many rows).
    static std::map<QString, std::unique_ptr<icu::RelativeDateTimeFormatter>> formatters;
    auto &formatter = formatters[locale.name()];
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter) {
        const icu::Locale icuLocale(locale.name().toUtf8().constData());
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icuLocale, nullptr, UDAT_STYLE_LONG,
                                                                     UDISPCTX_CAPITALIZATION_NONE, status);
        if (U_FAILURE(status)) {
            formatter.reset();
            return locale.toString(date.toLocalTime(), QLocale::ShortFormat);
        }
    }
    icu::UnicodeString text;
    formatter->format(double(sign * count), unit, text, status);
    if (U_FAILURE(status))
        return locale.toString(date.toLocalTime(), QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

} // namespace Vemra::RelativeDate
