#pragma once
// The store answers a failed read with an empty result and keeps the failure in
// ModelContext::lastError(). A StoreReadCheck taken before a read tells
// afterwards whether that read failed.
#include "Vemra/Store/ModelContext.h"

namespace Vemra {

class StoreReadCheck {
public:
    explicit StoreReadCheck(const ModelContext &context) : m_context(context), m_before(context.lastError()) {}
    bool failed() const {
        const StoreError now = m_context.lastError();
        return now.isError() && (now.message != m_before.message || now.sqliteCode != m_before.sqliteCode);
    }
    StoreError error() const { return m_context.lastError(); }

private:
    const ModelContext &m_context;
    StoreError m_before;
};

} // namespace Vemra
