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
// While the application is paced (a tracking run saves dozens of times a
// second), each batch hands over at most once per pacing interval: the first
// save after a quiet spell still goes at the next turn, the rest of a burst
// waits for the interval to pass and goes as one.
#include "Vemra/Store/StoreChanges.h"

#include <QElapsedTimer>
#include <QObject>

namespace Vemra {

class ModelContext;

class StoreChangeBatch : public QObject {
    Q_OBJECT
public:
    StoreChangeBatch(ModelContext &context, RecordTypes watched, QObject *parent = nullptr);

    bool isPending() const { return m_scheduled; }
    void flush();

    // Every batch's least time between two hand-overs; 0 (the default) hands
    // over at the next turn. Lowering it hands over what waits at once.
    static void setPacing(int intervalMs);
    // The pacing while a burst of saves is known to run (five hand-overs a second).
    static constexpr int busyPacingMs = 200;
    static int pacing();

signals:
    // The merged changes of every gathered save since the last time.
    void changed(const Vemra::StoreChanges &changes);

private:
    void gather(const StoreChanges &changes);

    RecordTypes m_watched;
    StoreChanges m_pending;
    bool m_scheduled = false;
    QElapsedTimer m_sinceFlush;
};

} // namespace Vemra
