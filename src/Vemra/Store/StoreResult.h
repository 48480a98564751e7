#pragma once
// The answer of a store read: the value, or the StoreError that kept the read
// from producing it. A failed read never looks like an empty one:
//
//   auto keywords = context.keywords(appID);
//   if (!keywords.ok()) { runner.report(keywords.error()); return; }
//   for (const Keyword &keyword : *keywords) ...
//
// value() (and * and ->) on a failed result throw std::bad_variant_access;
// valueOr() is the explicit way to treat a failure like a fallback.
#include "Vemra/Store/StoreError.h"

#include <type_traits>
#include <utility>
#include <variant>

namespace Vemra {

template <class T>
class [[nodiscard]] StoreResult {
public:
    using ValueType = T;

    StoreResult(T value) : m_state(std::in_place_index<0>, std::move(value)) {}
    StoreResult(StoreError error) : m_state(std::in_place_index<1>, std::move(error)) {}

    bool ok() const { return m_state.index() == 0; }
    bool failed() const { return !ok(); }

    const T &value() const & { return std::get<0>(m_state); }
    T &value() & { return std::get<0>(m_state); }
    // By value, so `for (auto &k : context.keywords(id).value())` never refers
    // into a destroyed temporary.
    T value() && { return std::get<0>(std::move(m_state)); }
    const T &operator*() const & { return value(); }
    T &operator*() & { return value(); }
    T operator*() && { return std::move(*this).value(); }
    const T *operator->() const { return &value(); }
    T *operator->() { return &value(); }

    T valueOr(T fallback) const & { return ok() ? value() : std::move(fallback); }
    T valueOr(T fallback) && { return ok() ? std::move(*this).value() : std::move(fallback); }

    // The failure; an empty StoreError when the read succeeded.
    StoreError error() const { return ok() ? StoreError{} : std::get<1>(m_state); }

    // The value turned by `f`, or the same failure.
    template <class F>
    auto map(F &&f) && -> StoreResult<std::invoke_result_t<F, T &&>> {
        if (!ok())
            return std::get<1>(std::move(m_state));
        return std::forward<F>(f)(std::move(*this).value());
    }

private:
    std::variant<T, StoreError> m_state;
};

} // namespace Vemra
