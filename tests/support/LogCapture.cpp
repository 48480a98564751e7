/*
 * Once installGlobalHandler has run, every Qt log message passes through captureMessage: the live
 * LogCapture, if any, records its category, level and text, and the message is printed to stderr
 * when no capture is active or VEMRA_TEST_LOG is set. The query methods then filter the recorded
 * lines by category suffix, level or exact text.
 */
#include "support/LogCapture.h"

#include <QStringList>
#include <cstdio>

namespace TestSupport {

namespace {
// A new capture takes over from any earlier one; when it ends, the pointer becomes null and the
// earlier capture is not restored.
LogCapture *g_active = nullptr;
}

void captureMessage(QtMsgType type, const QMessageLogContext &context, const QString &message) {
    // Messages logged without a category are filed under "default".
    const QString category = QString::fromUtf8(context.category ? context.category : "default");
    if (g_active)
        g_active->m_lines.push_back({category, type, message});
    if (!g_active || qEnvironmentVariableIsSet("VEMRA_TEST_LOG")) {
        // Qt's own chatter about the offscreen platform is noise in test output.
        if (category.startsWith(QLatin1String("qt.")) && type < QtWarningMsg)
            return;
        std::fprintf(stderr, "[%s] %s\n", qPrintable(category), qPrintable(message));
    }
}

LogCapture::LogCapture() { g_active = this; }
LogCapture::~LogCapture() {
    if (g_active == this)
        g_active = nullptr;
}

std::vector<LogLine> LogCapture::lines(const QString &category) const {
    std::vector<LogLine> result;
    // An empty category matches every line; otherwise the match is exact or on a dot-separated
    // suffix, so "AppStore" matches "a.AppStore" but not "aAppStore".
    for (const auto &line : m_lines)
        if (category.isEmpty() || line.category == category || line.category.endsWith(QLatin1Char('.') + category))
            result.push_back(line);
    return result;
}

QStringList LogCapture::texts(const QString &category) const {
    QStringList result;
    for (const auto &line : lines(category))
        result << line.text;
    return result;
}

// Exact text and level only, across all categories.
bool LogCapture::contains(QtMsgType level, const QString &text) const {
    for (const auto &line : m_lines)
        if (line.level == level && line.text == text)
            return true;
    return false;
}

int LogCapture::count(const QString &category) const { return int(lines(category).size()); }

void LogCapture::installGlobalHandler() { qInstallMessageHandler(captureMessage); }

} // namespace TestSupport
