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

QCoro::Task<void> DiscoveryQueue::enqueue(DiscoveryRequest request) {
    request.storefrontCode = Platform::Text::lowercasedFull(request.storefrontCode);
    if (m_isRunning && m_isRunning(request)) {
        co_await waitForDrain();
        co_return;
    }
    for (DiscoveryRequest &entry : m_pending) {
        if (!entry.sameWork(request))
            continue;
        if (request.force)
            entry.force = true;
        co_await waitForDrain();
        co_return;
    }
    m_pending.append(std::move(request));
    start();
    co_await waitForDrain();
}

QCoro::Task<void> DiscoveryQueue::waitForDrain() {
    if (!m_draining)
        co_return;
    const Platform::CancellationToken never;
    try {
        co_await m_drained.wait(never);
    } catch (const Platform::CancellationError &) {
        // The queue went away: nothing more will run.
    }
}

void DiscoveryQueue::remove(PersistentID appID, bool cancelRunning) {
    m_pending.removeIf([appID](const DiscoveryRequest &request) { return request.appID == appID; });
    if (cancelRunning && m_current && m_current->appID == appID && m_currentCancel)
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
        const DiscoveryRequest request = m_pending.takeFirst();
        m_current = request;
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
        if (!*alive)
            co_return;
        m_current.reset();
        m_currentCancel.reset();
    }
    if (m_generation != generation)
        co_return;
    m_draining = false;
    m_drained.notifyAll();
}

} // namespace Vemra
