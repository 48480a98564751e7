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
#include "Vemra/Store/StoreChanges.h"

#include <QObject>

namespace Vemra {

class ModelContext;

class StoreChangeBatch : public QObject {
    Q_OBJECT
public:
    StoreChangeBatch(ModelContext &context, RecordTypes watched, QObject *parent = nullptr);

    bool isPending() const { return m_scheduled; }
    void flush();

signals:
    // The merged changes of every gathered save since the last time.
    void changed(const Vemra::StoreChanges &changes);

private:
    void gather(const StoreChanges &changes);

    RecordTypes m_watched;
    StoreChanges m_pending;
    bool m_scheduled = false;
};

} // namespace Vemra
