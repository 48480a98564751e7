/*
 * Implements the serial discovery queue. enqueue() folds a request into equal running or waiting
 * work, or appends it and starts a drain, then waits on m_drained. drain() takes entries one by
 * one and publishes m_current, its claims and a fresh cancellation source, so remove(), withdraw()
 * and removeAll() can reach the running request. Only a drain whose generation is still the latest
 * clears m_draining and wakes the waiters. m_alive is shared with running drains so they stop
 * touching members once the queue is destroyed.
 */
#include "Vemra/Discovery/DiscoveryQueue.h"

#include "Platform/Log.h"
#include "Platform/Text.h"

namespace Vemra {

DiscoveryQueue::~DiscoveryQueue() {
    *m_alive = false;
    m_pending.clear();
    if (m_currentCancel)
        m_currentCancel->cancel();
    // Waiters still waiting resume through m_drained's destructor.
}

void DiscoveryQueue::Claims::add(Ticket ticket) {
    if (ticket)
        tickets.insert(ticket);
    else
        untracked = true;
}

bool DiscoveryQueue::Claims::withdraw(Ticket ticket) {
    // For example, tickets {3} with untracked set: withdraw(3) returns false and the request
    // stays. An unknown ticket also returns false.
    return tickets.remove(ticket) && tickets.isEmpty() && !untracked;
}

QList<DiscoveryRequest> DiscoveryQueue::pending() const {
    QList<DiscoveryRequest> requests;
    requests.reserve(m_pending.size());
    for (const Entry &entry : m_pending)
        requests.append(entry.request);
    return requests;
}

QCoro::Task<void> DiscoveryQueue::enqueue(DiscoveryRequest request, Ticket ticket) {
    request.storefrontCode = Platform::Text::lowercasedFull(request.storefrontCode);
    if (m_isRunning && m_isRunning(request)) {
        // Only work equal to m_current gains the claim. Otherwise the caller just waits for the
        // drain.
        if (m_current && m_current->sameWork(request))
            m_currentClaims.add(ticket);
        co_await waitForDrain();
        co_return;
    }
    for (Entry &entry : m_pending) {
        if (!entry.request.sameWork(request))
            continue;
        // A forced join wins; an unforced one never clears force.
        if (request.force)
            entry.request.force = true;
        entry.claims.add(ticket);
        co_await waitForDrain();
        co_return;
    }
    Entry entry{std::move(request), {}};
    entry.claims.add(ticket);
    m_pending.append(std::move(entry));
    start();
    co_await waitForDrain();
}

QCoro::Task<void> DiscoveryQueue::waitForDrain() {
    // No drain exists, so there is nothing to wait for.
    if (!m_draining)
        co_return;
    // A default token is never cancelled, so the wait ends only through notifyAll or the event's
    // destruction.
    const Platform::CancellationToken never;
    try {
        co_await m_drained.wait(never);
    } catch (const Platform::CancellationError &) {
        // The queue went away: nothing more will run.
    }
}

void DiscoveryQueue::remove(PersistentID appID, bool cancelRunning) {
    m_pending.removeIf([appID](const Entry &entry) { return entry.request.appID == appID; });
    if (cancelRunning && m_current && m_current->appID == appID && m_currentCancel)
        m_currentCancel->cancel();
}

void DiscoveryQueue::withdraw(Ticket ticket) {
    if (!ticket)
        return;
    // Walks backwards so that removeAt keeps the lower indices valid.
    for (qsizetype i = m_pending.size() - 1; i >= 0; --i)
        if (m_pending[i].claims.withdraw(ticket))
            m_pending.removeAt(i);
    // Cancelled only when this ticket was its last claim; drain() then moves on to the next entry.
    if (m_current && m_currentClaims.withdraw(ticket) && m_currentCancel)
        m_currentCancel->cancel();
}

void DiscoveryQueue::removeAll() {
    m_pending.clear();
    if (m_current && m_currentCancel)
        m_currentCancel->cancel();
}

void DiscoveryQueue::start() {
    if (m_draining)
        return;
    m_draining = true;
    ++m_generation;
    drain(m_generation);
}

QCoro::Task<void> DiscoveryQueue::drain(int generation) {
    auto alive = m_alive;
    while (!m_pending.isEmpty()) {
        // Taken out of m_pending before it runs, so remove() and withdraw() reach it only through
        // m_current and m_currentClaims.
        Entry entry = m_pending.takeFirst();
        const DiscoveryRequest request = entry.request;
        m_current = request;
        m_currentClaims = std::move(entry.claims);
        m_currentCancel = std::make_unique<Platform::CancellationSource>();
        const Platform::CancellationToken token = m_currentCancel->token();
        if (m_perform) {
            try {
                co_await m_perform(request, token);
            } catch (const Platform::CancellationError &) {
            } catch (const std::exception &error) {
                qCCritical(Platform::Log::discovery()).noquote()
                    << QStringLiteral("Discovery request failed: %1").arg(QString::fromUtf8(error.what()));
            } catch (...) {
                qCCritical(Platform::Log::discovery()) << "Discovery request failed.";
            }
        }
        // The queue was destroyed during perform, so its members must not be touched.
        if (!*alive)
            co_return;
        m_current.reset();
        m_currentClaims = {};
        m_currentCancel.reset();
    }
    if (m_generation != generation)
        co_return;
    m_draining = false;
    m_drained.notifyAll();
}

} // namespace Vemra
