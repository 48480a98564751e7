/*
 * Turns the gap between two times into one relative phrase through ICU's relative date formatter.
 * Both times go to local time, largestUnit splits the gap into whole calendar units, and the first
 * nonzero unit, largest first, is formatted with a negative offset for the past and a positive one
 * for the future. When ICU cannot open the formatter or format the value, the date itself is shown
 * in the locale's short format instead.
 */
#include "Vemra/Shell/RelativeDateText.h"

#include <unicode/ureldatefmt.h>

#include <array>
#include <memory>

namespace Vemra {

namespace {

struct Amount {
    qint64 value;
    URelativeDateTimeUnit unit;
};

// Whole calendar units from `earlier` to `later` (earlier <= later), largest first.
Amount largestUnit(const QDateTime &earlier, const QDateTime &later) {
    // Each unit is counted by stepping a cursor forward one unit at a time while it stays at or
    // before `later`, then moving past the counted units: 10 Jan to 15 Mar of one year gives 0
    // years, 2 months, 5 days, so "2 months".
    QDateTime cursor = earlier;
    qint64 years = 0;
    while (cursor.addYears(int(years + 1)) <= later)
        ++years;
    cursor = cursor.addYears(int(years));
    qint64 months = 0;
    while (cursor.addMonths(int(months + 1)) <= later)
        ++months;
    cursor = cursor.addMonths(int(months));
    qint64 days = 0;
    while (cursor.addDays(days + 1) <= later)
        ++days;
    cursor = cursor.addDays(days);
    const qint64 seconds = cursor.secsTo(later);
    // Days split into weeks and leftover days; 9 days with nothing larger gives 1 week, the
    // remaining 2 days dropped.
    const std::array<Amount, 7> amounts{{
        {years, UDAT_REL_UNIT_YEAR},
        {months, UDAT_REL_UNIT_MONTH},
        {days / 7, UDAT_REL_UNIT_WEEK},
        {days % 7, UDAT_REL_UNIT_DAY},
        {seconds / 3600, UDAT_REL_UNIT_HOUR},
        {seconds % 3600 / 60, UDAT_REL_UNIT_MINUTE},
        {seconds % 60, UDAT_REL_UNIT_SECOND},
    }};
    for (const Amount &amount : amounts)
        if (amount.value != 0)
            return amount;
    return {0, UDAT_REL_UNIT_SECOND};
}

} // namespace

QString relativeDateText(const QDateTime &date, const QDateTime &now, const QLocale &locale) {
    const QDateTime from = date.toLocalTime();
    const QDateTime to = now.toLocalTime();
    // Equal times count as past; for a future date the arguments are swapped so largestUnit always
    // walks forward.
    const bool isPast = from <= to;
    Amount amount = isPast ? largestUnit(from, to) : largestUnit(to, from);

    UErrorCode status = U_ZERO_ERROR;
    const QByteArray localeName = locale.name().toUtf8();
    std::unique_ptr<URelativeDateTimeFormatter, decltype(&ureldatefmt_close)> formatter(
        ureldatefmt_open(localeName.constData(), nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_NONE, &status),
        &ureldatefmt_close);
    if (U_FAILURE(status))
        return QLocale(locale).toString(date.toLocalTime(), QLocale::ShortFormat);

    std::array<UChar, 128> buffer{};
    // 3 days in the past becomes -3 day units.
    const double offset = isPast ? -double(amount.value) : double(amount.value);
    const int32_t length =
        ureldatefmt_format(formatter.get(), offset, amount.unit, buffer.data(), int32_t(buffer.size()), &status);
    if (U_FAILURE(status))
        return QLocale(locale).toString(date.toLocalTime(), QLocale::ShortFormat);
    return QString(reinterpret_cast<const QChar *>(buffer.data()), length);
}

} // namespace Vemra
