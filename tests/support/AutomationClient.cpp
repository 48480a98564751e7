/*
 * Talks to the application's automation socket one line at a time. A request is written as a
 * compact JSON array of strings followed by a newline. The client then runs the event loop until a
 * newline-ended answer arrives and parses that line as a JSON object. m_buffer keeps any bytes
 * after the first line for the next request. connectTo must succeed before requests make sense,
 * and it confirms the connection with a ping. The helpers ok, text, waitFor and isVisible each
 * pick one field out of request's answer.
 */
#include "support/AutomationClient.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

namespace TestSupport {

namespace {

// Runs the event loop until `done` holds or `timeoutMs` passed; true when done.
template <class Done>
bool runUntil(Done done, int timeoutMs, QObject *source, const char *signal) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        const qint64 left = timeoutMs - timer.elapsed();
        if (left <= 0)
            return false;
        QEventLoop loop;
        QObject::connect(source, signal, &loop, SLOT(quit()));
        // Each pass quits on the source's signal or after at most 100 ms, so `done` is checked as
        // soon as something happens and still regularly. Example: a 250 ms limit waits 100, 100,
        // then 50 ms.
        QTimer::singleShot(std::min<qint64>(left, 100), &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

} // namespace

bool AutomationClient::connectTo(const QString &socketPath, int timeoutMs) {
    // Dropping the old connection and the buffer keeps leftover bytes from being taken as the
    // first answer on the new connection.
    m_socket.abort();
    m_buffer.clear();
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < timeoutMs) {
        m_socket.connectToServer(socketPath);
        // Each attempt waits up to 1 s for the connecting state to end.
        if (runUntil([this] { return m_socket.state() != QLocalSocket::ConnectingState; }, 1000, &m_socket,
                     SIGNAL(stateChanged(QLocalSocket::LocalSocketState))) &&
            m_socket.state() == QLocalSocket::ConnectedState)
            return request({QStringLiteral("ping")}).value("ok").toBool();
        m_socket.abort();
        // The application is still starting: wait a little on the event loop and try again.
        QEventLoop pause;
        QTimer::singleShot(50, &pause, &QEventLoop::quit);
        pause.exec();
    }
    m_lastError = QStringLiteral("the application's automation socket did not answer");
    return false;
}

QJsonObject AutomationClient::request(const QStringList &arguments, int timeoutMs) {
    const QByteArray line = QJsonDocument(QJsonArray::fromStringList(arguments)).toJson(QJsonDocument::Compact) + '\n';
    m_socket.write(line);
    m_socket.flush();
    const bool answered = runUntil(
        [this] {
            // Appends whatever is available. The wait ends on a full line or as soon as the socket
            // leaves the connected state.
            m_buffer += m_socket.readAll();
            return m_buffer.contains('\n') || m_socket.state() != QLocalSocket::ConnectedState;
        },
        timeoutMs, &m_socket, SIGNAL(readyRead()));
    const qsizetype end = m_buffer.indexOf('\n');
    // Answered without a newline means the socket disconnected before a full line arrived.
    if (!answered || end < 0) {
        m_lastError = answered ? QStringLiteral("the connection closed") : QStringLiteral("no answer in time");
        return {{"ok", false}, {"error", m_lastError}};
    }
    // Only the first line is parsed. A line that is not a JSON object gives an empty object, which
    // reads as ok false.
    const QJsonObject answer = QJsonDocument::fromJson(m_buffer.left(end)).object();
    m_buffer.remove(0, end + 1);
    // An answer without "error" clears lastError.
    m_lastError = answer.value("error").toString();
    return answer;
}

bool AutomationClient::ok(const QStringList &arguments, int timeoutMs) {
    return request(arguments, timeoutMs).value("ok").toBool();
}

QString AutomationClient::text(const QString &name) {
    return request({QStringLiteral("text"), name}).value("text").toString();
}

bool AutomationClient::waitFor(const QString &name, const QString &condition, int timeoutMs) {
    // The client waits 10 s longer than the application's own wait, so the application reports its
    // result first. holds() passes 0 and still allows those 10 s.
    return ok({QStringLiteral("wait-for"), name, condition, QString::number(timeoutMs)}, timeoutMs + 10'000);
}

bool AutomationClient::isVisible(const QString &name) {
    return request({QStringLiteral("find"), name}).value("visible").toBool();
}

} // namespace TestSupport
