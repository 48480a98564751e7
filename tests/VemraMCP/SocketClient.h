#pragma once
// A test peer of the assistant socket that lives on the test's own thread: its
// descriptor is non-blocking, and every wait spins the event loop so that a
// server on the same thread keeps working. Waits end after a real-time budget
// and fail the test then; the budgets are generous (a busy machine runs
// sanitised tests slowly) and a wait ends as soon as its state holds.
#include "VemraMCP/UnixSocket.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QString>
#include <QTimer>
#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <functional>
#include <optional>
#include <sys/socket.h>
#include <unistd.h>

namespace VemraMCPTest {

// Spins the event loop until `done` is true or `budgetMs` passed; gives `done()`.
inline bool spinUntil(const std::function<bool()> &done, int budgetMs = 60000) {
    if (done())
        return true;
    // The loop sleeps between checks; a poll timer and a deadline wake it.
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(budgetMs, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

class SocketClient {
public:
    explicit SocketClient(const QString &path) : m_fd(VemraMCP::UnixSocket::connect(path)) {
        if (m_fd >= 0)
            ::fcntl(m_fd, F_SETFL, ::fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    }
    ~SocketClient() { VemraMCP::UnixSocket::closeDescriptor(m_fd); }
    SocketClient(const SocketClient &) = delete;
    SocketClient &operator=(const SocketClient &) = delete;

    bool isConnected() const { return m_fd >= 0; }
    int descriptor() const { return m_fd; }

    // Writes every byte, letting the loop run while the socket is full.
    bool send(const QByteArray &bytes) {
        qsizetype offset = 0;
        return spinUntil([&] {
            while (offset < bytes.size()) {
                const ssize_t n = ::send(m_fd, bytes.constData() + offset, size_t(bytes.size() - offset), MSG_NOSIGNAL);
                if (n < 0)
                    return errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR;   // give up on errors
                offset += n;
            }
            return true;
        }) && offset == bytes.size();
    }
    void shutdownWrite() { ::shutdown(m_fd, SHUT_WR); }

    // Reads what is there without waiting; false once the server has closed.
    bool poll() {
        char chunk[65536];
        for (;;) {
            const ssize_t n = ::recv(m_fd, chunk, sizeof chunk, 0);
            if (n > 0) {
                m_received.append(chunk, n);
                continue;
            }
            if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
                m_closed = true;
            return !m_closed;
        }
    }

    // The next line (without its line feed), or nothing when the server closed first
    // or the budget ran out.
    std::optional<QByteArray> readLine(int budgetMs = 60000) {
        spinUntil([&] { return !poll() || m_received.contains('\n'); }, budgetMs);
        const qsizetype end = m_received.indexOf('\n');
        if (end < 0)
            return std::nullopt;
        QByteArray line = m_received.left(end);
        m_received.remove(0, end + 1);
        return line;
    }
    // Waits until the server closes; gives everything received meanwhile.
    std::optional<QByteArray> readToEnd(int budgetMs = 60000) {
        if (!spinUntil([&] { return !poll(); }, budgetMs))
            return std::nullopt;
        QByteArray all = m_received;
        m_received.clear();
        return all;
    }
    const QByteArray &pending() const { return m_received; }
    bool closedByServer() { poll(); return m_closed; }

private:
    int m_fd;
    QByteArray m_received;
    bool m_closed = false;
};

} // namespace VemraMCPTest
