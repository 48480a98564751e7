#include "VemraMCP/MCPSocketServer.h"

#include "Platform/Log.h"
#include "VemraMCP/UnixSocket.h"

#include <QPointer>
#include <QSocketNotifier>

#include <cerrno>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace VemraMCP {

// --- StartError -------------------------------------------------------------

MCPSocketServer::StartError::StartError(Kind kind) : m_kind(kind), m_what(description().toStdString()) {}

MCPSocketServer::StartError MCPSocketServer::StartError::system(const QString &call, int errorNumber) {
    StartError error(Kind::system);
    error.m_call = call;
    error.m_errno = errorNumber;
    error.m_what = error.description().toStdString();
    return error;
}

QString MCPSocketServer::StartError::description() const {
    switch (m_kind) {
    case Kind::system: return QStringLiteral("system(call: \"%1\", errno: %2)").arg(m_call).arg(m_errno);
    case Kind::alreadyServing: return QStringLiteral("alreadyServing");
    case Kind::pathTooLong: return QStringLiteral("pathTooLong");
    }
    return {};
}

// --- Connection -------------------------------------------------------------

struct MCPSocketServer::Connection {
    int descriptor = -1;
    QSocketNotifier *reader = nullptr;   // owned; released in close()
    QSocketNotifier *writer = nullptr;   // owned; enabled while answers wait for room
    QByteArray input;                    // received bytes not yet cut into lines
    qsizetype scanned = 0;               // bytes of `input` known to hold no line feed
    QByteArray output;                   // answers not yet written, from `sent` on
    qsizetype sent = 0;
    int pendingLines = 0;                // line tasks still computing their answer
    bool inputEnded = false;             // the peer sent its last byte (end of stream)
    bool closed = false;

    qsizetype unsent() const { return output.size() - sent; }
};

namespace {

bool isBlank(const QByteArray &line) {
    for (char c : line)
        if (c != ' ' && c != '\t' && c != '\r')
            return false;
    return true;
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

void releaseNotifier(QSocketNotifier *&notifier, bool deferred) {
    if (!notifier)
        return;
    notifier->setEnabled(false);
    QObject::disconnect(notifier, nullptr, nullptr, nullptr);
    if (deferred)
        notifier->deleteLater();   // we may be inside its own activation
    else
        delete notifier;
    notifier = nullptr;
}

// One line's work: the dispatcher's answer, handed back to the server when both
// the server and the connection are still there.
QCoro::Task<void> answerLine(QPointer<MCPSocketServer> owner, MCPServer server, QByteArray line,
                             std::function<void(std::optional<QByteArray>)> deliver) {
    std::optional<QByteArray> answer;
    try {
        answer = co_await server.respond(std::move(line));
    } catch (...) {
        answer.reset();   // respond() does not throw; nothing to send if it ever did
    }
    if (owner)
        deliver(std::move(answer));
}

} // namespace

// --- Server -----------------------------------------------------------------

MCPSocketServer::MCPSocketServer(QString path, MCPServer server, QObject *parent)
    : QObject(parent), m_path(std::move(path)), m_server(std::move(server)) {}

MCPSocketServer::~MCPSocketServer() {
    if (m_listener) {
        QSocketNotifier *listener = m_listener.release();
        releaseNotifier(listener, false);
    }
    UnixSocket::closeDescriptor(m_listenDescriptor);
    m_listenDescriptor = -1;
    for (auto &[descriptor, connection] : m_connections) {
        connection->closed = true;
        releaseNotifier(connection->reader, false);
        releaseNotifier(connection->writer, false);
        UnixSocket::closeDescriptor(connection->descriptor);
    }
    m_connections.clear();
}

void MCPSocketServer::start() {
    if (isRunning())
        return;
    const auto address = UnixSocket::address(m_path);
    if (!address)
        throw StartError::pathTooLong();
    const QByteArray path = m_path.toUtf8();

    // Probe: somebody answering on the file keeps it.
    if (const int probe = UnixSocket::connect(m_path); probe >= 0) {
        UnixSocket::closeDescriptor(probe);
        throw StartError::alreadyServing();
    }
    // Nobody answers: a socket file left by an earlier run is replaced. Anything
    // else at the path is not ours to delete; bind then fails on it.
    struct stat info {};
    if (::lstat(path.constData(), &info) == 0 && S_ISSOCK(info.st_mode))
        ::unlink(path.constData());

    const int descriptor = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        throw StartError::system(QStringLiteral("socket"), errno);
    // On Linux the file that bind creates takes the socket's own mode, so the
    // file is never open to others, not even for a moment.
    ::fchmod(descriptor, S_IRUSR | S_IWUSR);
    if (::bind(descriptor, reinterpret_cast<const sockaddr *>(&address->address), address->length) < 0) {
        const int error = errno;
        UnixSocket::closeDescriptor(descriptor);
        throw StartError::system(QStringLiteral("bind"), error);
    }
    ::chmod(path.constData(), S_IRUSR | S_IWUSR);
    if (::listen(descriptor, backlog) < 0) {
        const int error = errno;
        UnixSocket::closeDescriptor(descriptor);
        ::unlink(path.constData());
        throw StartError::system(QStringLiteral("listen"), error);
    }
    ::fcntl(descriptor, F_SETFL, O_NONBLOCK);

    m_listenDescriptor = descriptor;
    m_listener = std::make_unique<QSocketNotifier>(descriptor, QSocketNotifier::Read);
    connect(m_listener.get(), &QSocketNotifier::activated, this, [this] { acceptPending(); });
    qCInfo(Platform::Log::assistants) << "Assistant socket listening";
}

void MCPSocketServer::stop() {
    if (!isRunning())
        return;
    QSocketNotifier *listener = m_listener.release();
    releaseNotifier(listener, true);
    UnixSocket::closeDescriptor(m_listenDescriptor);
    m_listenDescriptor = -1;
    ::unlink(m_path.toUtf8().constData());
    closeAll();
}

void MCPSocketServer::acceptPending() {
    for (;;) {
        const int descriptor = ::accept4(m_listenDescriptor, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (descriptor < 0) {
            if (errno == EINTR)
                continue;
            return;   // nothing more pending, or an error: nothing to report
        }
        auto connection = std::make_shared<Connection>();
        connection->descriptor = descriptor;
        std::weak_ptr<Connection> weak = connection;
        connection->reader = new QSocketNotifier(descriptor, QSocketNotifier::Read);
        connection->writer = new QSocketNotifier(descriptor, QSocketNotifier::Write);
        connection->writer->setEnabled(false);
        connect(connection->reader, &QSocketNotifier::activated, this, [this, weak] {
            if (auto c = weak.lock())
                readAvailable(c);
        });
        connect(connection->writer, &QSocketNotifier::activated, this, [this, weak] {
            if (auto c = weak.lock())
                flush(c);
        });
        m_connections[descriptor] = connection;
        qCInfo(Platform::Log::assistants) << "Assistant connected";
        emit connectionOpened();
    }
}

void MCPSocketServer::readAvailable(const std::shared_ptr<Connection> &connection) {
    if (connection->closed || connection->inputEnded)
        return;
    char chunk[readChunkBytes];
    const ssize_t count = ::recv(connection->descriptor, chunk, sizeof chunk, 0);
    if (count < 0) {
        if (wouldBlock(errno) || errno == EINTR)
            return;
        close(connection);
        return;
    }
    if (count == 0) {
        // End of the peer's input: an unterminated last line is dropped; answers
        // still being computed are written before the connection closes.
        connection->inputEnded = true;
        connection->input.clear();
        connection->reader->setEnabled(false);
        finishIfDone(connection);
        return;
    }
    connection->input.append(chunk, count);

    qsizetype start = 0;
    qsizetype lineFeed;
    while ((lineFeed = connection->input.indexOf('\n', std::max(start, connection->scanned))) >= 0) {
        QByteArray line = connection->input.mid(start, lineFeed - start);   // a carriage return stays
        start = lineFeed + 1;
        if (!isBlank(line))
            startLine(connection, std::move(line));
        if (connection->closed)
            return;
    }
    connection->input.remove(0, start);
    connection->scanned = connection->input.size();
    if (connection->input.size() > maxUnterminatedBytes)
        close(connection);
}

void MCPSocketServer::startLine(const std::shared_ptr<Connection> &connection, QByteArray line) {
    ++connection->pendingLines;
    std::weak_ptr<Connection> weak = connection;
    QPointer<MCPSocketServer> self(this);
    answerLine(self, m_server, std::move(line), [self, weak](std::optional<QByteArray> answer) {
        auto c = weak.lock();
        if (!c || !self)
            return;
        --c->pendingLines;
        if (c->closed)
            return;
        if (answer) {
            answer->append('\n');
            self->send(c, std::move(*answer));
        }
        if (!c->closed)
            self->finishIfDone(c);
    });
}

void MCPSocketServer::send(const std::shared_ptr<Connection> &connection, QByteArray bytes) {
    if (connection->closed)
        return;
    connection->output.append(bytes);
    flush(connection);
    if (!connection->closed && connection->unsent() > maxUnsentBytes)
        close(connection);   // the peer does not read its answers
}

void MCPSocketServer::flush(const std::shared_ptr<Connection> &connection) {
    if (connection->closed)
        return;
    while (connection->unsent() > 0) {
        const ssize_t written = ::send(connection->descriptor, connection->output.constData() + connection->sent,
                                       size_t(connection->unsent()), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (written < 0) {
            if (errno == EINTR)
                continue;
            if (wouldBlock(errno)) {
                // Wait for room; drop what has been written so far when that is a lot.
                if (connection->sent > readChunkBytes && connection->sent * 2 > connection->output.size()) {
                    connection->output.remove(0, connection->sent);
                    connection->sent = 0;
                }
                connection->writer->setEnabled(true);
                return;
            }
            close(connection);
            return;
        }
        connection->sent += written;
    }
    connection->output.clear();
    connection->sent = 0;
    connection->writer->setEnabled(false);
    finishIfDone(connection);
}

void MCPSocketServer::finishIfDone(const std::shared_ptr<Connection> &connection) {
    if (!connection->closed && connection->inputEnded && connection->pendingLines == 0 && connection->unsent() == 0)
        close(connection);
}

void MCPSocketServer::close(const std::shared_ptr<Connection> &connectionRef) {
    const std::shared_ptr<Connection> connection = connectionRef;   // the map's entry goes below
    if (connection->closed)
        return;
    connection->closed = true;
    releaseNotifier(connection->reader, true);
    releaseNotifier(connection->writer, true);
    UnixSocket::closeDescriptor(connection->descriptor);
    m_connections.erase(connection->descriptor);
    connection->descriptor = -1;
    connection->input.clear();
    connection->output.clear();
    emit connectionClosed();
}

void MCPSocketServer::closeAll() {
    const auto connections = m_connections;
    for (const auto &[descriptor, connection] : connections)
        close(connection);
}

} // namespace VemraMCP
