#pragma once
// The delivery channel of the analytics queue, its null form and the errors
// of the module.
#include "Analytics/AnalyticsEvent.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <exception>
#include <string>

namespace Analytics {

class AnalyticsError : public std::exception {
public:
    enum class Kind {
        httpStatus,        // the collection service answered outside 200-299
        network,           // no HTTP answer; text() says why
        invalidEndpoint,   // the configuration yields no usable address
    };

    static AnalyticsError httpStatus(int code) { return AnalyticsError(Kind::httpStatus, code, {}); }
    static AnalyticsError network(const QString &text) { return AnalyticsError(Kind::network, 0, text); }
    static AnalyticsError invalidEndpoint() { return AnalyticsError(Kind::invalidEndpoint, 0, {}); }

    Kind kind() const { return m_kind; }
    QString text() const { return m_text; }
    const char *what() const noexcept override { return m_what.c_str(); }

    friend bool operator==(const AnalyticsError &a, const AnalyticsError &b) {
        return a.m_kind == b.m_kind && a.m_status == b.m_status && a.m_text == b.m_text;
    }

private:
    AnalyticsError(Kind kind, int status, QString text);
    Kind m_kind;
    int m_status;
    QString m_text;
    std::string m_what;
};

class AnalyticsSink {
public:
    // The most events one send() should carry; the queue hands larger batches over in chunks.
    static constexpr int maximumEventsPerSend = 25;

    virtual ~AnalyticsSink() = default;
    // Delivers one batch, oldest first; throws when no event of it counts as delivered.
    virtual QCoro::Task<void> send(QList<AnalyticsEvent> events) = 0;
    // Begins a new usage session; never throws. Sinks without sessions keep this.
    virtual QCoro::Task<void> startSession() { co_return; }
};

// Discards every batch: each send succeeds at once and nothing leaves the process.
class NoAnalyticsSink final : public AnalyticsSink {
public:
    QCoro::Task<void> send(QList<AnalyticsEvent> events) override;
};

} // namespace Analytics
