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
// A caller that may want to take its request back queues it with a ticket
// (newTicket()). withdraw() then drops (or cancels, when it runs) only what
// nobody but that ticket asked for: a request another caller queued too, with
// its own ticket or without one, goes on.
//
// Storefront codes are lower-cased on the way in: 'US' and 'us' are one
// market. Main thread only.
#include "Platform/Async.h"
#include "Platform/Cancellation.h"
#include "Vemra/Store/RecordTypes.h"

#include <QList>
#include <QSet>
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
    // the request's app is removed with cancelRunning, the request is withdrawn
    // or removed with the others, or the queue goes away.
    using Perform = std::function<QCoro::Task<void>(DiscoveryRequest, Platform::CancellationToken)>;
    using IsRunning = std::function<bool(const DiscoveryRequest &)>;
    // A caller's claim on the requests it queues; 0 claims nothing.
    using Ticket = quint64;

    DiscoveryQueue() = default;
    DiscoveryQueue(const DiscoveryQueue &) = delete;
    DiscoveryQueue &operator=(const DiscoveryQueue &) = delete;
    // Drops the waiting requests and cancels the running one.
    ~DiscoveryQueue();

    void setPerform(Perform perform) { m_perform = std::move(perform); }
    void setIsRunning(IsRunning isRunning) { m_isRunning = std::move(isRunning); }

    // Adds the request unless the same work runs (isRunning) or waits (a forced
    // request makes the waiting one forced; an unforced one leaves it as it is),
    // starts a drain when none exists, and waits until the drain has ended. The
    // request (or the equal one it joined) is claimed by `ticket`.
    QCoro::Task<void> enqueue(DiscoveryRequest request, Ticket ticket = 0);
    // Drops every waiting request of the app; with `cancelRunning`, also cancels
    // the running request when it is the app's.
    void remove(PersistentID appID, bool cancelRunning);
    // A new ticket, never 0 and never given before.
    Ticket newTicket() { return ++m_lastTicket; }
    // Takes the ticket's claims back: a waiting request nobody else claimed is
    // dropped, a running one is cancelled.
    void withdraw(Ticket ticket);
    // Drops every waiting request and cancels the running one.
    void removeAll();

    QList<DiscoveryRequest> pending() const;
    bool isDraining() const { return m_draining; }
    // The request being performed, if any.
    const std::optional<DiscoveryRequest> &current() const { return m_current; }
    // The number of drains started so far.
    int generation() const { return m_generation; }

private:
    // Who asked for a request: callers with tickets, and whether any without.
    struct Claims {
        QSet<Ticket> tickets;
        bool untracked = false;
        void add(Ticket ticket);
        // Drops the ticket; true when that was the last claim.
        bool withdraw(Ticket ticket);
    };
    struct Entry {
        DiscoveryRequest request;
        Claims claims;
    };

    void start();
    QCoro::Task<void> drain(int generation);
    QCoro::Task<void> waitForDrain();

    Perform m_perform;
    IsRunning m_isRunning;
    QList<Entry> m_pending;
    std::optional<DiscoveryRequest> m_current;
    Claims m_currentClaims;
    Ticket m_lastTicket = 0;
    std::unique_ptr<Platform::CancellationSource> m_currentCancel;
    bool m_draining = false;
    int m_generation = 0;
    Platform::AsyncEvent m_drained;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace Vemra
