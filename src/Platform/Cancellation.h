#pragma once
// Cooperative cancellation for coroutines.
//
// A CancellationSource owns the right to cancel; the CancellationToken it hands
// out is passed down to every asynchronous call. A task checks its token after
// each await (throwIfCancelled), and every wait of the kit (sleep, gate, event,
// transfer) registers with the token so that it ends promptly with a
// CancellationError when the token is cancelled. A default-constructed token is
// never cancelled. Sources can be linked to a parent token: cancelling the
// parent cancels the child, never the other way round.
//
// Everything here lives on the main thread.
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>

namespace Platform {

struct CancellationError : std::exception {
    const char *what() const noexcept override { return "The task was cancelled."; }
};

namespace detail {
struct CancelState {
    bool cancelled = false;
    std::uint64_t nextId = 1;
    std::map<std::uint64_t, std::function<void()>> callbacks;
    void cancel();
};
} // namespace detail

// Unregisters a cancellation callback when destroyed.
class CancellationRegistration {
public:
    CancellationRegistration() = default;
    CancellationRegistration(std::weak_ptr<detail::CancelState> state, std::uint64_t id)
        : m_state(std::move(state)), m_id(id) {}
    CancellationRegistration(CancellationRegistration &&other) noexcept { *this = std::move(other); }
    CancellationRegistration &operator=(CancellationRegistration &&other) noexcept;
    CancellationRegistration(const CancellationRegistration &) = delete;
    CancellationRegistration &operator=(const CancellationRegistration &) = delete;
    ~CancellationRegistration() { reset(); }
    void reset();

private:
    std::weak_ptr<detail::CancelState> m_state;
    std::uint64_t m_id = 0;
};

class CancellationToken {
public:
    CancellationToken() = default;   // never cancelled
    bool isCancelled() const { return m_state && m_state->cancelled; }
    void throwIfCancelled() const {
        if (isCancelled())
            throw CancellationError();
    }
    // Runs `callback` once when the token is cancelled (at once when it already is).
    // The callback runs synchronously inside cancel(): keep it short, resume
    // coroutines through the event loop (see Wakeup).
    [[nodiscard]] CancellationRegistration onCancel(std::function<void()> callback) const;

private:
    friend class CancellationSource;
    explicit CancellationToken(std::shared_ptr<detail::CancelState> state) : m_state(std::move(state)) {}
    std::shared_ptr<detail::CancelState> m_state;
};

class CancellationSource {
public:
    CancellationSource();
    // A source that is also cancelled when `parent` is.
    explicit CancellationSource(const CancellationToken &parent);
    CancellationSource(CancellationSource &&) = default;
    CancellationSource &operator=(CancellationSource &&) = default;
    CancellationSource(const CancellationSource &) = delete;
    CancellationSource &operator=(const CancellationSource &) = delete;

    void cancel();
    bool isCancelled() const { return m_state->cancelled; }
    CancellationToken token() const { return CancellationToken(m_state); }

private:
    std::shared_ptr<detail::CancelState> m_state;
    CancellationRegistration m_parentLink;
};

} // namespace Platform
