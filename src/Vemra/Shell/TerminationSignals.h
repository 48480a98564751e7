#pragma once
// SIGTERM (what a desktop session sends at logout), SIGINT and SIGHUP turned
// into an ordinary event of the main loop, so that the application can quit
// the way "Quit Vemra" does instead of dying on the spot.
//
// The handler only writes the signal's number into a pipe (a self-pipe); a
// QSocketNotifier on the pipe's other end reads it on the main thread and
// emits received(). One instance per process: while it lives it owns the three
// signals; its destruction gives them back their previous dispositions.
//
// A quit is only asked for once. From the first signal on, or from
// noteQuitUnderWay() (the application's own quit), a further signal ends the
// process at once with the signal's default action, whatever the main thread
// is doing: a second Ctrl+C, or the session insisting at logout.
#include <QObject>

class QSocketNotifier;

namespace Vemra {

class TerminationSignals : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // False when the pipe or a handler could not be set up (logged); the
    // signals then keep their previous behaviour.
    bool isInstalled() const { return m_installed; }

    // The application has begun to quit: the next signal ends the process at once.
    static void noteQuitUnderWay();

signals:
    // One of the three signals arrived (its number).
    void received(int signal);

private:
    void drain();

    bool m_installed = false;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Vemra
