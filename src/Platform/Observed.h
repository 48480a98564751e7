#pragma once
// The setter of an observed property: stores the new value and emits the
// owner's change signal, or does nothing when the value is already there.
//
//   void Service::setTotal(int value) { Platform::setObserved(this, m_total, value, &Service::totalChanged); }
#include <utility>

namespace Platform {

// True when the value changed (and the signal was emitted).
template <typename Owner, typename Field, typename Value>
bool setObserved(Owner *owner, Field &field, Value &&value, void (Owner::*changed)()) {
    if (field == value)
        return false;
    field = std::forward<Value>(value);
    (owner->*changed)();
    return true;
}

} // namespace Platform
