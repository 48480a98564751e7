#pragma once
// What a tracking run asks of the keyword measurements when it ends: fresh
// popularity of the terms it checked. The metrics service takes these requests;
// whoever assembles the services hands it to the runner (setMetrics).
#include "Vemra/Store/RecordTypes.h"

#include <QStringList>

#include <utility>
#include <vector>

namespace Vemra {

class MetricsFollowUps {
public:
    virtual ~MetricsFollowUps() = default;

    // Queues one background popularity measurement per app, of the listed
    // terms, in this order, one after the other; returns without waiting.
    virtual void queuePopularity(std::vector<std::pair<PersistentID, QStringList>> termsByApp) = 0;
};

} // namespace Vemra
