/*
 * Collects a context's saves into one pending StoreChanges and emits it from flush(). flush() runs
 * from a queued call posted by handOverSoon() or from the single-shot wait timer. m_scheduled
 * means something is pending, m_due means it goes at the next turn, and m_posted means the queued
 * call is already posted. StorePacing is one child object per context, found again by findChild.
 */
#include "Vemra/Views/Components/StoreChangeBatch.h"

#include "Vemra/Store/ModelContext.h"

#include <algorithm>
#include <chrono>

namespace Vemra {

StorePacing::StorePacing(ModelContext &context) : QObject(&context) {}

StorePacing &StorePacing::of(ModelContext &context) {
    auto *pacing = context.findChild<StorePacing *>(QString(), Qt::FindDirectChildrenOnly);
    // The first call creates the pacing as a direct child of the context, so later calls find that
    // same object and it is deleted with the context.
    return pacing ? *pacing : *new StorePacing(context);
}

void StorePacing::setInterval(int intervalMs) {
    intervalMs = std::max(0, intervalMs);
    if (intervalMs == m_intervalMs)
        return;
    // Only a lower interval emits; raising it leaves a running wait as it is.
    const bool isLower = intervalMs < m_intervalMs;
    m_intervalMs = intervalMs;
    if (isLower)
        emit lowered();
}

StoreChangeBatch::StoreChangeBatch(ModelContext &context, RecordTypes watched, QObject *parent)
    : QObject(parent), m_pacing(StorePacing::of(context)), m_watched(watched) {
    m_wait.setSingleShot(true);
    connect(&m_wait, &QTimer::timeout, this, &StoreChangeBatch::flush);
    connect(&context, &ModelContext::didSaveChanges, this, &StoreChangeBatch::gather);
    // A batch waiting for the old interval goes now.
    connect(&m_pacing, &StorePacing::lowered, this, [this] {
        if (m_scheduled)
            handOverSoon();
    });
}

void StoreChangeBatch::gather(const StoreChanges &changes) {
    if (!changes.touches(m_watched))
        return;
    m_pending.merge(changes);
    m_scheduled = true;
    // Already due: the merged changes go with the queued call that is on its way.
    if (m_due)
        return;
    // Only paced saves wait: what the user did goes at the next turn, with whatever waits.
    const int pacingMs = m_pacing.interval();
    // Interval 200 with the last flush 50 ms ago waits 150 ms; 250 ms ago gives -50, so it goes at
    // the next turn. Before the first flush, m_sinceFlush is invalid, so the first save never
    // waits.
    const qint64 wait =
        changes.isPaced() && pacingMs > 0 && m_sinceFlush.isValid() ? pacingMs - m_sinceFlush.elapsed() : 0;
    if (wait > 0) {
        // A running timer is left alone, so further saves of a burst do not push the hand-over
        // back.
        if (!m_wait.isActive())
            m_wait.start(std::chrono::milliseconds(wait));
        return;
    }
    handOverSoon();
}

void StoreChangeBatch::handOverSoon() {
    // The queued call replaces the remaining pacing wait.
    m_wait.stop();
    m_due = true;
    if (m_posted)
        return;
    m_posted = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_posted = false;
            // If flush() was called directly after posting, m_due is already false and this call
            // does nothing.
            if (m_due)
                flush();
        },
        Qt::QueuedConnection);
}

void StoreChangeBatch::flush() {
    // Nothing pending emits nothing, e.g. when both the timer and a queued call reach flush().
    if (!m_scheduled)
        return;
    m_scheduled = false;
    m_due = false;
    m_wait.stop();
    m_sinceFlush.start();
    // Pending is emptied before the signal, so saves made by its slots are gathered into a new
    // batch.
    const StoreChanges changes = std::exchange(m_pending, StoreChanges());
    emit changed(changes);
}

} // namespace Vemra
