#pragma once
// Captures log lines while it lives, so tests can assert on their category,
// level and text. Lines are still printed when VEMRA_TEST_LOG is set.
#include <QString>
#include <QtGlobal>
#include <vector>

namespace TestSupport {

struct LogLine {
    QString category;   // e.g. "com.velquarisoft.Vemra.AppStore"
    QtMsgType level;
    QString text;
};

class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    const std::vector<LogLine> &lines() const { return m_lines; }
    // Lines of one category suffix ("AppStore" matches "com.velquarisoft.Vemra.AppStore").
    std::vector<LogLine> lines(const QString &category) const;
    QStringList texts(const QString &category = {}) const;
    bool contains(QtMsgType level, const QString &text) const;
    int count(const QString &category = {}) const;
    void clear() { m_lines.clear(); }

    static void installGlobalHandler();

private:
    friend void captureMessage(QtMsgType, const QMessageLogContext &, const QString &);
    std::vector<LogLine> m_lines;
};

} // namespace TestSupport
