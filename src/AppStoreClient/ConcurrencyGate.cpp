#include "AppStoreClient/ConcurrencyGate.h"

#include <algorithm>

namespace AppStoreClient {

using Platform::CancellationToken;
using Platform::Wakeup;

ConcurrencyGate::ConcurrencyGate(qint64 limit) : m_state(std::make_shared<State>()) { m_state->limit = limit; }

ConcurrencyGate::~ConcurrencyGate() {
    auto waiters = std::move(m_state->waiters);
    m_state->waiters.clear();
    for (auto &waiter : waiters)
        waiter.wakeup->fire(true);
}

QCoro::Task<void> ConcurrencyGate::acquire(CancellationToken token) {
    token.throwIfCancelled();
    auto state = m_state;
    if (state->inUse < state->limit) {
        ++state->inUse;
        co_return;
    }
    // Checking for a slot and joining the queue happen in one step: nothing
    // can run in between on the main thread.
    const quint64 id = state->nextId++;
    auto wakeup = Wakeup::make();
    state->waiters.push_back({id, wakeup});
    std::weak_ptr<State> weak = state;
    auto registration = token.onCancel([weak, id] {
        if (auto alive = weak.lock())
            alive->cancel(id);
    });
    co_await *wakeup;
}

void ConcurrencyGate::release() {
    auto &waiters = m_state->waiters;
    if (waiters.empty()) {
        m_state->inUse = std::max<qint64>(0, m_state->inUse - 1);
        return;
    }
    // The slot passes to the oldest waiter; inUse stays as it is.
    auto wakeup = std::move(waiters.front().wakeup);
    waiters.pop_front();
    wakeup->fire();
}

void ConcurrencyGate::State::cancel(quint64 id) {
    const auto found = std::find_if(waiters.begin(), waiters.end(), [id](const Waiter &w) { return w.id == id; });
    if (found == waiters.end())
        return;   // already handed a slot: it keeps it
    auto wakeup = std::move(found->wakeup);
    waiters.erase(found);
    wakeup->fire(true);
}

} // namespace AppStoreClient
