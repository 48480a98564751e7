#pragma once
// The in-memory buffer between the application's event senders and a sink.
//
// Events are dropped at once while the user has not opted in, rejected when
// their name is invalid, cleaned, and kept (at most 200) until a flush hands
// them over: at once when a batch is full, else `flushInterval` seconds after
// the event that armed the timer. Each event gets one retry after a failed
// send. Flushes and session starts run one after another in the order they
// were scheduled, so a session opens only after everything buffered before it
// has been handed over.
//
// The queue lives on the main thread and must be owned by a shared_ptr
// (create()); its timer and chained flushes hold it only weakly.
#include "Analytics/AnalyticsEvent.h"
#include "Analytics/AnalyticsSink.h"

#include "Platform/Async.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace Analytics {

struct QueuedEvent {
    AnalyticsEvent event;
    int attempts = 0;   // failed sends this event has been part of
};

class AnalyticsQueue : public std::enable_shared_from_this<AnalyticsQueue> {
    struct Token {};

public:
    static constexpr int maximumBufferedEvents = 200;

    // `isEnabled` is the opt-in switch, asked at every track() and every send.
    // A `maxBatch` below 1 counts as 1. The timer sleeps on `clock`.
    static std::shared_ptr<AnalyticsQueue> create(std::shared_ptr<AnalyticsSink> sink, std::function<bool()> isEnabled,
                                                  double flushInterval, int maxBatch,
                                                  std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());
    AnalyticsQueue(Token, std::shared_ptr<AnalyticsSink> sink, std::function<bool()> isEnabled, double flushInterval,
                   int maxBatch, std::shared_ptr<Platform::Clock> clock);
    ~AnalyticsQueue();
    AnalyticsQueue(const AnalyticsQueue &) = delete;
    AnalyticsQueue &operator=(const AnalyticsQueue &) = delete;

    // Accepts one event (never suspends).
    void track(const QString &name, const AnalyticsParams &params);
    // Returns once the buffer has been handed to the sink (or cleared when opted out).
    QCoro::Task<void> flush();
    // Hands over what is buffered, then starts a new session at the sink; returns at once.
    void startSession();

    // Drops every buffered event, the armed timer and a batch being sent (the
    // user opted out).
    void discardBuffered();

    int bufferedCount() const { return int(m_buffer.size()); }
    int maxBatch() const { return m_maxBatch; }
    double flushInterval() const { return m_flushInterval; }

private:
    // Completion of one chained flush, awaitable by any number of successors.
    struct Step {
        bool finished = false;
        Platform::AsyncEvent done;
    };

    void scheduleFlush();
    void armTimer();
    void cancelTimer();
    void trimBuffer();
    QCoro::Task<void> sendBuffered();
    std::shared_ptr<Step> chain(bool startsSession);

    static QCoro::Task<void> waitFor(std::shared_ptr<Step> step);
    static QCoro::Task<void> runTimer(std::weak_ptr<AnalyticsQueue> queue, std::shared_ptr<Platform::Clock> clock,
                                      double seconds, Platform::CancellationToken token);
    static QCoro::Task<void> runChained(std::weak_ptr<AnalyticsQueue> queue, std::shared_ptr<Step> previous,
                                        std::shared_ptr<Step> step, std::shared_ptr<AnalyticsSink> sessionSink);

    std::shared_ptr<AnalyticsSink> m_sink;
    std::function<bool()> m_isEnabled;
    double m_flushInterval;
    int m_maxBatch;
    std::shared_ptr<Platform::Clock> m_clock;
    QList<QueuedEvent> m_buffer;
    std::shared_ptr<Step> m_pending;                       // the most recently started chained flush
    std::unique_ptr<Platform::CancellationSource> m_timer;  // the armed flush timer
    quint64 m_discards = 0;                                 // discardBuffered() calls so far
};

} // namespace Analytics
