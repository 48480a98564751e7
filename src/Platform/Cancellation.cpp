/*
 * Keeps each token's callbacks in an id-keyed map inside the shared state. A registration can
 * therefore erase its own entry, and a source linked to a parent cancels itself from a callback
 * registered on the parent.
 */
#include "Platform/Cancellation.h"

namespace Platform {

void detail::CancelState::cancel() {
    // A second cancel does nothing, so the callbacks run at most once.
    if (cancelled)
        return;
    cancelled = true;
    // The callbacks are moved out first, so a callback that registers or resets a registration
    // does not change the map being walked.
    auto pending = std::move(callbacks);
    callbacks.clear();
    for (auto &[id, callback] : pending)
        callback();
}

CancellationRegistration &CancellationRegistration::operator=(CancellationRegistration &&other) noexcept {
    if (this != &other) {
        reset();
        m_state = std::move(other.m_state);
        m_id = other.m_id;
        other.m_id = 0;
    }
    return *this;
}

void CancellationRegistration::reset() {
    // The state is held weakly, so once every source and token is gone there is nothing to erase.
    if (auto state = m_state.lock())
        state->callbacks.erase(m_id);
    m_state.reset();
    m_id = 0;
}

CancellationRegistration CancellationToken::onCancel(std::function<void()> callback) const {
    if (!m_state)
        return {};
    // When the token is already cancelled, the callback runs now and an empty registration is
    // returned.
    if (m_state->cancelled) {
        callback();
        return {};
    }
    const auto id = m_state->nextId++;
    m_state->callbacks.emplace(id, std::move(callback));
    return CancellationRegistration(m_state, id);
}

CancellationSource::CancellationSource() : m_state(std::make_shared<detail::CancelState>()) {}

CancellationSource::CancellationSource(const CancellationToken &parent) : CancellationSource() {
    // The child state is captured weakly, so the parent's callback does not keep a discarded child
    // state alive.
    std::weak_ptr<detail::CancelState> weak = m_state;
    m_parentLink = parent.onCancel([weak] {
        if (auto state = weak.lock())
            state->cancel();
    });
}

void CancellationSource::cancel() { m_state->cancel(); }

} // namespace Platform
