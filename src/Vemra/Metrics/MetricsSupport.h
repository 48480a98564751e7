#pragma once
// Small helpers shared by the measurement code: what a catch-all block caught,
// and reads of the app a job works on, with their failures logged.
#include "Platform/Log.h"
#include "Vemra/Store/ModelContext.h"

#include <QString>

#include <exception>
#include <optional>

namespace Vemra::MetricsSupport {

// What the exception being handled says; call only inside a catch block.
inline QString describeCaught() {
    try {
        throw;
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("an unknown error");
    }
}

inline void readFailed(const StoreError &error) {
    qCCritical(Platform::Log::metrics()).noquote()
        << QStringLiteral("Measurements could not be read: %1").arg(error.localizedDescription());
}

// The app's row, or nothing when it is gone or cannot be read (that is logged).
inline std::optional<TrackedApp> liveApp(const ModelContext &context, PersistentID appID) {
    auto app = context.fetch<TrackedApp>(appID);
    if (!app.ok()) {
        readFailed(app.error());
        return std::nullopt;
    }
    return std::move(*app);
}

} // namespace Vemra::MetricsSupport
