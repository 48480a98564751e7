#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Store/ModelContext.h"

namespace Vemra {

StoreChangeBatch::StoreChangeBatch(ModelContext &context, RecordTypes watched, QObject *parent)
    : QObject(parent), m_watched(watched) {
    connect(&context, &ModelContext::didSaveChanges, this, &StoreChangeBatch::gather);
}

void StoreChangeBatch::gather(const StoreChanges &changes) {
    if (!changes.touches(m_watched))
        return;
    m_pending.merge(changes);
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &StoreChangeBatch::flush, Qt::QueuedConnection);
}

void StoreChangeBatch::flush() {
    if (!m_scheduled)
        return;
    m_scheduled = false;
    const StoreChanges changes = std::exchange(m_pending, StoreChanges());
    emit changed(changes);
}

} // namespace Vemra
