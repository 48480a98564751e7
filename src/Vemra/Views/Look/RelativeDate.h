#pragma once
// The one way views write how long ago (or how far ahead) a time is: ICU's
// relative date formatter with named forms and wide units, in the user's
// locale: "now", "5 minutes ago", "yesterday", "in 2 hours", "last week".
//
// The unit is the largest whole calendar unit between the two times, counted
// in local time: years, months, weeks (7 days), days, hours, minutes, seconds;
// the count is truncated, and less than a second is "now". So 8 days ago is
// "last week", 14 days "2 weeks ago", and from 10 March 28 February is "last
// week" while 10 February is "last month". The C locale writes English ("1
// minute ago", with English plural rules).
//
// What shows a relative time keeps it current with keepCurrent(): the text is
// worked out again once a minute while it is visible, and when it is shown.
#include <QDateTime>
#include <QLocale>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class QWidget;

namespace Vemra::RelativeDate {

// Main thread (the formatters are kept per locale).
QString format(const QDateTime &date, const QDateTime &now, const QLocale &locale = QLocale());

// Calls `refresh` whenever `widget` is shown and at every minute of the
// process's minute ticker while it is visible; stops with the widget.
void keepCurrent(QWidget *widget, std::function<void()> refresh);

// The process's minute: one timer for every relative time on screen.
class MinuteTicker final : public QObject {
    Q_OBJECT
public:
    static MinuteTicker &shared();
    // A minute now (tests move their clock, then tick).
    void tick() { emit minutePassed(); }

signals:
    void minutePassed();

private:
    MinuteTicker();
    QTimer m_timer;
};

} // namespace Vemra::RelativeDate
