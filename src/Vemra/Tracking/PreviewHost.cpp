/*
 * Answers whether the process runs inside the design-time preview host.
 */
#include "Vemra/Tracking/PreviewHost.h"

#include <QString>
#include <QtGlobal>

namespace Vemra {

bool isRunningForPreviews() {
    return qEnvironmentVariable("XCODE_RUNNING_FOR_PREVIEWS") == QLatin1String("1");
}

} // namespace Vemra
