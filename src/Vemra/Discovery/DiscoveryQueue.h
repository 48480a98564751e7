#pragma once
// The serial queue of discovery requests that DiscoveryService owns. At most
// one request runs at a time, in order of arrival; a request equal to one that
// waits or runs is folded into it; any number of callers wait until the queue
// has drained; the requests of one app can be dropped and its running request
// cancelled. The queue knows nothing about what a request does: its owner
// gives it the action (`perform`) and the test for the running request
// (`isRunning`).
//
// Waiting: enqueue() returns when the drain its request joined has ended, that
// is when nothing waits any more, not merely when its own request is done.
// Requests others add meanwhile prolong every wait.
//
// Cancelling (remove with cancelRunning) drops only that app's waiting
// requests and cancels only that app's running request; the drain goes on
// with the other apps' requests, and a request enqueued meanwhile runs too.
//
// Storefront codes are lower-cased on the way in: 'US' and 'us' are one
// market. Main thread only.
#include "Platform/Async.h"
#include "Platform/Cancellation.h"
#include "Vemra/Store/RecordTypes.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace Vemra {

struct DiscoveryRequest {
    PersistentID appID = 0;
    QString storefrontCode;          // lower-cased by the queue
    bool force = false;              // run even when the market's suggestions are fresh
    std::optional<QString> seed;     // a search around this term; none: the whole app

    // Same app, storefront and seed; `force` is not compared.
    bool sameWork(const DiscoveryRequest &other) const {
        return appID == other.appID && storefrontCode == other.storefrontCode && seed == other.seed;
    }
    friend bool operator==(const DiscoveryRequest &, const DiscoveryRequest &) = default;
};

class DiscoveryQueue {
public:
    // Runs one request to its end; never throws. The token is cancelled when
    // the request's app is removed with cancelRunning, or the queue goes away.
    using Perform = std::function<QCoro::Task<void>(DiscoveryRequest, Platform::CancellationToken)>;
    using IsRunning = std::function<bool(const DiscoveryRequest &)>;

    DiscoveryQueue() = default;
    DiscoveryQueue(const DiscoveryQueue &) = delete;
    DiscoveryQueue &operator=(const DiscoveryQueue &) = delete;
    // Drops the waiting requests and cancels the running one.
    ~DiscoveryQueue();

    void setPerform(Perform perform) { m_perform = std::move(perform); }
    void setIsRunning(IsRunning isRunning) { m_isRunning = std::move(isRunning); }

    // Adds the request unless the same work runs (isRunning) or waits (a forced
    // request makes the waiting one forced; an unforced one leaves it as it is),
    // starts a drain when none exists, and waits until the drain has ended.
    QCoro::Task<void> enqueue(DiscoveryRequest request);
    // Drops every waiting request of the app; with `cancelRunning`, also cancels
    // the running request when it is the app's.
    void remove(PersistentID appID, bool cancelRunning);

    const QList<DiscoveryRequest> &pending() const { return m_pending; }
    bool isDraining() const { return m_draining; }
    // The request being performed, if any.
    const std::optional<DiscoveryRequest> &current() const { return m_current; }
    // The number of drains started so far.
    int generation() const { return m_generation; }

private:
    void start();
    QCoro::Task<void> drain(int generation);
    QCoro::Task<void> waitForDrain();

    Perform m_perform;
    IsRunning m_isRunning;
    QList<DiscoveryRequest> m_pending;
    std::optional<DiscoveryRequest> m_current;
    std::unique_ptr<Platform::CancellationSource> m_currentCancel;
    bool m_draining = false;
    int m_generation = 0;
    Platform::AsyncEvent m_drained;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
