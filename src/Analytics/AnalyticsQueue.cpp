#include "Analytics/AnalyticsQueue.h"

#include "Platform/Log.h"

#include <algorithm>

namespace Analytics {

std::shared_ptr<AnalyticsQueue> AnalyticsQueue::create(std::shared_ptr<AnalyticsSink> sink,
                                                       std::function<bool()> isEnabled, double flushInterval,
                                                       int maxBatch, std::shared_ptr<Platform::Clock> clock) {
    return std::make_shared<AnalyticsQueue>(Token{}, std::move(sink), std::move(isEnabled), flushInterval, maxBatch,
                                            std::move(clock));
}

AnalyticsQueue::AnalyticsQueue(Token, std::shared_ptr<AnalyticsSink> sink, std::function<bool()> isEnabled,
                               double flushInterval, int maxBatch, std::shared_ptr<Platform::Clock> clock)
    : m_sink(std::move(sink)), m_isEnabled(std::move(isEnabled)), m_flushInterval(flushInterval),
      m_maxBatch(std::max(1, maxBatch)), m_clock(clock ? std::move(clock) : Platform::Clock::system()) {}

AnalyticsQueue::~AnalyticsQueue() {
    // The timer would find the queue gone anyway; cancelling lets it end now.
    cancelTimer();
}

void AnalyticsQueue::track(const QString &name, const AnalyticsParams &params) {
    if (!m_isEnabled())
        return;
    auto event = AnalyticsEvent::sanitized(name, params);
    if (!event) {
        qCDebug(Platform::Log::analytics()).noquote() << "Dropped an analytics event with an invalid name.";
        return;
    }
    m_buffer.append(QueuedEvent{std::move(*event), 0});
    trimBuffer();
    if (m_buffer.size() >= m_maxBatch)
        scheduleFlush();
    else
        armTimer();
}

QCoro::Task<void> AnalyticsQueue::flush() {
    auto self = shared_from_this();
    cancelTimer();
    if (auto pending = m_pending)
        co_await waitFor(pending);
    co_await sendBuffered();
}

void AnalyticsQueue::discardBuffered() {
    cancelTimer();
    m_buffer.clear();
    // A batch being sent now is dropped too, even if its send fails.
    ++m_discards;
}

void AnalyticsQueue::startSession() { chain(true); }

void AnalyticsQueue::scheduleFlush() { chain(false); }

std::shared_ptr<AnalyticsQueue::Step> AnalyticsQueue::chain(bool startsSession) {
    cancelTimer();
    auto previous = std::exchange(m_pending, std::make_shared<Step>());
    auto step = m_pending;
    runChained(weak_from_this(), std::move(previous), step, startsSession ? m_sink : nullptr);
    return step;
}

QCoro::Task<void> AnalyticsQueue::runChained(std::weak_ptr<AnalyticsQueue> queue, std::shared_ptr<Step> previous,
                                             std::shared_ptr<Step> step, std::shared_ptr<AnalyticsSink> sessionSink) {
    co_await waitFor(std::move(previous));
    if (auto self = queue.lock())
        co_await self->sendBuffered();
    // The session starts even when the queue has gone meanwhile.
    if (sessionSink)
        co_await sessionSink->startSession();
    step->finished = true;
    step->done.notifyAll();
}

QCoro::Task<void> AnalyticsQueue::waitFor(std::shared_ptr<Step> step) {
    if (step && !step->finished)
        co_await step->done.wait();
}

void AnalyticsQueue::armTimer() {
    if (m_timer)
        return;
    m_timer = std::make_unique<Platform::CancellationSource>();
    runTimer(weak_from_this(), m_clock, std::max(0.0, m_flushInterval), m_timer->token());
}

void AnalyticsQueue::cancelTimer() {
    if (auto timer = std::exchange(m_timer, nullptr))
        timer->cancel();
}

QCoro::Task<void> AnalyticsQueue::runTimer(std::weak_ptr<AnalyticsQueue> queue, std::shared_ptr<Platform::Clock> clock,
                                           double seconds, Platform::CancellationToken token) {
    try {
        co_await clock->sleep(seconds, token);
    } catch (...) {
        // A sleep that ends early counts as finished; cancellation is checked below.
    }
    if (token.isCancelled())
        co_return;
    auto self = queue.lock();
    if (!self)
        co_return;
    self->m_timer.reset();
    self->scheduleFlush();
}

void AnalyticsQueue::trimBuffer() {
    const auto excess = m_buffer.size() - maximumBufferedEvents;
    if (excess <= 0)
        return;
    m_buffer.remove(0, excess);
    qCCritical(Platform::Log::analytics()).noquote()
        << QStringLiteral("Analytics buffer full, dropped %1 of the oldest events.").arg(excess);
}

QCoro::Task<void> AnalyticsQueue::sendBuffered() {
    // Events buffered before the user opted out are dropped, and a batch larger
    // than one send goes out in chunks; a failing chunk is retried on its own, so
    // the chunks before it are never sent twice. A batch discarded while it is
    // out (the user opted out) never comes back, also when its send fails and
    // the user has opted in again meanwhile.
    QList<QueuedEvent> batch = std::exchange(m_buffer, {});
    const quint64 discards = m_discards;
    const auto discarded = [&] { return !m_isEnabled() || m_discards != discards; };
    qsizetype start = 0;
    while (start < batch.size()) {
        if (discarded())
            co_return;
        const qsizetype count = std::min<qsizetype>(AnalyticsSink::maximumEventsPerSend, batch.size() - start);
        QList<AnalyticsEvent> events;
        events.reserve(count);
        for (qsizetype i = start; i < start + count; ++i)
            events.append(batch[i].event);
        bool failed = false;
        try {
            co_await m_sink->send(std::move(events));
        } catch (...) {
            failed = true;
        }
        if (failed && discarded())
            co_return;
        if (failed) {
            QList<QueuedEvent> kept;
            for (qsizetype i = start; i < start + count; ++i)
                if (batch[i].attempts + 1 < 2)
                    kept.append(QueuedEvent{batch[i].event, batch[i].attempts + 1});
            qCCritical(Platform::Log::analytics()).noquote()
                << QStringLiteral("Analytics flush failed, keeping %1 of %2 events for one retry.")
                       .arg(kept.size())
                       .arg(count);
            // Chunks not tried yet keep their attempt counts.
            kept.append(batch.mid(start + count));
            kept.append(m_buffer);
            m_buffer = std::move(kept);
            trimBuffer();
            co_return;
        }
        start += count;
    }
}

} // namespace Analytics
