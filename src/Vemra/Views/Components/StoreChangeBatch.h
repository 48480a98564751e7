#pragma once
// The store's saves as a view wants them: what a burst of saves changed,
// gathered and handed over once per turn of the event loop, so that a tracking
// run's many saves make one refresh of the view per turn, never one per save.
//
//   m_saves = new StoreChangeBatch(context, RecordType::Keyword | RecordType::RankSnapshot, this);
//   connect(m_saves, &StoreChangeBatch::changed, this, &MyView::apply);
//
// Only saves touching one of the watched types are gathered. flush() hands
// over what is waiting at once (a view about to act on what it shows).
//
// While the context is paced (StorePacing::of(context): a tracking run saves
// dozens of times a second), the paced saves (StoreChanges::isPaced: the
// run's own) are handed over at most once per pacing interval: the first
// after a quiet spell still goes at the next turn, the rest of a burst waits
// for the interval to pass and goes as one. Every other save (what the user
// did) goes at the next turn all the same, and takes along whatever paced
// saves wait.
#include "Vemra/Store/StoreChanges.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace Vemra {

class ModelContext;

// The pacing of the views that follow one store context: the least time
// between two hand-overs of its paced saves; 0, the default, hands them over
// at the next turn. It belongs to the context (made with it on first use and
// gone with it), so views of another store are not paced by it.
class StorePacing : public QObject {
    Q_OBJECT
public:
    static StorePacing &of(ModelContext &context);

    int interval() const { return m_intervalMs; }
    // Lowering it hands over what waits at once.
    void setInterval(int intervalMs);

signals:
    void lowered();

private:
    explicit StorePacing(ModelContext &context);
    int m_intervalMs = 0;
};

class StoreChangeBatch : public QObject {
    Q_OBJECT
public:
    StoreChangeBatch(ModelContext &context, RecordTypes watched, QObject *parent = nullptr);

    bool isPending() const { return m_scheduled; }
    void flush();

    // The pacing while a burst of saves is known to run (five hand-overs a second).
    static constexpr int busyPacingMs = 200;

signals:
    // The merged changes of every gathered save since the last time.
    void changed(const Vemra::StoreChanges &changes);

private:
    void gather(const StoreChanges &changes);
    // Hands over what is pending at the next turn of the event loop.
    void handOverSoon();

    StorePacing &m_pacing;
    RecordTypes m_watched;
    StoreChanges m_pending;
    bool m_scheduled = false;   // changes are pending
    bool m_due = false;         // they go at the next turn
    bool m_posted = false;      // the call of the next turn is on its way
    QTimer m_wait;              // the rest of the pacing interval
    QElapsedTimer m_sinceFlush;
};

} // namespace Vemra
