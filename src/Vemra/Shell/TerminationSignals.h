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
// A quit is only asked for once, and only a signal repeated ends the process
// at once:
//  - the first signal asks for the quit (received());
//  - a different signal after it joins the quit under way: nothing more is
//    asked for, and the quit saves what it saves. A session that stops sends
//    SIGTERM and SIGHUP back to back; both are the one logout;
//  - a signal that came before (Ctrl+C twice, SIGTERM twice) ends the process
//    at once with the signal's default action, whatever the main thread is
//    doing: the user or the session insisting;
//  - after the application's own quit (noteQuitUnderWay()) a first signal
//    joins that quit too; only its repeat ends the process.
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

    // The application has begun to quit: a signal from now on joins that quit
    // instead of asking for another. Main thread.
    static void noteQuitUnderWay();

signals:
    // The first of the three signals arrived (its number), while no quit was under way.
    void received(int signal);

private:
    void drain();

    bool m_installed = false;
    QSocketNotifier *m_notifier = nullptr;
};

} // namespace Vemra
