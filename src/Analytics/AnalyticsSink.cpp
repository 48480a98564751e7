/*
 * Builds each analytics error's readable message once, at construction, and gives the null sink a
 * send that finishes at once.
 */
#include "Analytics/AnalyticsSink.h"

namespace Analytics {

namespace {
std::string describe(AnalyticsError::Kind kind, int status, const QString &text) {
    switch (kind) {
    case AnalyticsError::Kind::httpStatus:
        return "The collection service answered HTTP " + std::to_string(status) + ".";
    case AnalyticsError::Kind::network:
        return text.toStdString();
    case AnalyticsError::Kind::invalidEndpoint:
        return "The analytics configuration has no usable collection address.";
    }
    return {};
}
} // namespace

// m_what reads m_text, not the moved-from parameter; this works because m_text is declared first,
// so it is already set.
AnalyticsError::AnalyticsError(Kind kind, int status, QString text)
    : m_kind(kind), m_status(status), m_text(std::move(text)), m_what(describe(kind, status, m_text)) {}

QCoro::Task<void> NoAnalyticsSink::send(QList<AnalyticsEvent>) { co_return; }

} // namespace Analytics
