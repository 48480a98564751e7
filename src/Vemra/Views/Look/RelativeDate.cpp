/*
 * Turns the gap between two times into a relative phrase through ICU, and re-runs view callbacks
 * so such phrases stay current. format() converts both times to local time, finds the largest
 * nonzero calendar unit with largestUnit(), and hands a signed count to an ICU formatter cached
 * per locale. On ICU failure it falls back to Qt's short date-time text. keepCurrent() attaches a
 * Refresher owned by the widget, which calls the callback on Show events and on each minutePassed
 * signal of the shared MinuteTicker while the widget is visible.
 */
#include "Vemra/Views/Look/RelativeDate.h"

#include <QEvent>
#include <QWidget>

#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>

#include <array>
#include <map>
#include <memory>

namespace Vemra::RelativeDate {

namespace {

struct Amount {
    qint64 count;
    URelativeDateTimeUnit unit;
};

// The largest whole calendar unit from `earlier` to `later` (earlier <= later).
Amount largestUnit(const QDateTime &earlier, const QDateTime &later) {
    // Counts whole years, then whole months from there, then whole days, each by stepping one more
    // unit until that would pass `later`. E.g. 28 Feb to 10 Mar of a common year: 0 years, 0
    // months (28 Mar is past 10 Mar), 10 days, which gives 1 week.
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
    // What remains is under a day and is split below into hours, minutes and seconds.
    const qint64 seconds = cursor.secsTo(later);
    const std::array<Amount, 7> amounts{{
        {years, UDAT_REL_UNIT_YEAR},
        {months, UDAT_REL_UNIT_MONTH},
        {days / 7, UDAT_REL_UNIT_WEEK},
        {days % 7, UDAT_REL_UNIT_DAY},
        {seconds / 3600, UDAT_REL_UNIT_HOUR},
        {seconds % 3600 / 60, UDAT_REL_UNIT_MINUTE},
        {seconds % 60, UDAT_REL_UNIT_SECOND},
    }};
    // The first nonzero entry, largest unit first, is returned and the smaller units are dropped,
    // which is what truncates the count.
    for (const Amount &amount : amounts)
        if (amount.count != 0)
            return amount;
    // Reached only when the times are less than a second apart.
    return {0, UDAT_REL_UNIT_SECOND};
}

// ICU does not know Qt's "C" locale: it would take the texts of its default
// locale with the plural rules of none ("1 minutes ago").
icu::Locale icuLocale(const QLocale &locale) {
    if (locale.language() == QLocale::C)
        return icu::Locale("en_US_POSIX");
    // Qt locale names such as "de_DE" are passed on as ICU locale IDs.
    return icu::Locale(locale.name().toUtf8().constData());
}

// Runs the refresh of one widget: when it is shown, and on the minute while visible.
class Refresher final : public QObject {
public:
    // Parented to the widget, so it is deleted with it and its ticker connection ends then; the
    // caller keeps no pointer.
    Refresher(QWidget *widget, std::function<void()> refresh)
        : QObject(widget), m_widget(widget), m_refresh(std::move(refresh)) {
        widget->installEventFilter(this);
        connect(&MinuteTicker::shared(), &MinuteTicker::minutePassed, this, [this] {
            if (m_widget->isVisible())
                m_refresh();
        });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (watched == m_widget && event->type() == QEvent::Show)
            m_refresh();
        // Returning false lets the Show event reach the widget as usual.
        return false;
    }

private:
    QWidget *m_widget;
    std::function<void()> m_refresh;
};

} // namespace

QString format(const QDateTime &date, const QDateTime &now, const QLocale &locale) {
    // Both times in local time so that the calendar units follow the user's days and months.
    const QDateTime from = date.toLocalTime();
    const QDateTime to = now.toLocalTime();
    // Equal times count as past, with a count of zero.
    const bool isPast = from <= to;
    const Amount amount = isPast ? largestUnit(from, to) : largestUnit(to, from);

    // One formatter per locale, built on first use (views format many rows).
    static std::map<QString, std::unique_ptr<icu::RelativeDateTimeFormatter>> formatters;
    // operator[] inserts an empty pointer for a locale name not seen before, which the check below
    // fills.
    auto &formatter = formatters[locale.name()];
    UErrorCode status = U_ZERO_ERROR;
    if (!formatter) {
        formatter = std::make_unique<icu::RelativeDateTimeFormatter>(icuLocale(locale), nullptr, UDAT_STYLE_LONG,
                                                                     UDISPCTX_CAPITALIZATION_NONE, status);
        // On failure the slot is emptied so a later call tries to build the formatter again.
        if (U_FAILURE(status)) {
            formatter.reset();
            return locale.toString(from, QLocale::ShortFormat);
        }
    }
    icu::UnicodeString text;
    // ICU reads a negative offset as past ("5 minutes ago") and a positive one as future ("in 5
    // minutes").
    const double offset = isPast ? -double(amount.count) : double(amount.count);
    formatter->format(offset, amount.unit, text, status);
    if (U_FAILURE(status))
        return locale.toString(from, QLocale::ShortFormat);
    // UnicodeString and QString both hold UTF-16, so the buffer is copied as QChars with its
    // length.
    return QString(reinterpret_cast<const QChar *>(text.getBuffer()), text.length());
}

MinuteTicker &MinuteTicker::shared() {
    static MinuteTicker *ticker = new MinuteTicker();   // lives as long as the process
    return *ticker;
}

MinuteTicker::MinuteTicker() {
    // Ticks every 60 s counted from the first call to shared(), not on the minutes of the clock.
    m_timer.setInterval(60'000);
    connect(&m_timer, &QTimer::timeout, this, &MinuteTicker::tick);
    m_timer.start();
}

void keepCurrent(QWidget *widget, std::function<void()> refresh) {
    // Ownership passes to the widget through the QObject parent set in Refresher's constructor.
    new Refresher(widget, std::move(refresh));
}

} // namespace Vemra::RelativeDate
