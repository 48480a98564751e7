#include "VemraMCP/MCPSocketServer.h"

#include "Platform/Log.h"
#include "VemraMCP/UnixSocket.h"

#include <QPointer>
#include <QSocketNotifier>
#include <QtConcurrent/QtConcurrentRun>
#include <qcoro/qcorofuture.h>

#include <cerrno>
#include <cstring>
#include <deque>
#include <functional>
#include <fcntl.h>
#include <poll.h>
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
    case Kind::system: return QStringLiteral("system(call: \"%1\", errno: %2)").arg(m_call, QString::number(m_errno));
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
    // Received bytes of the line not yet ended, as read: a long line is joined
    // only where it is read as JSON, in the pool.
    QByteArrayList input;
    qsizetype inputBytes = 0;            // the bytes of `input`
    std::deque<QByteArrayList> lines;    // complete lines (in pieces) waiting to be read, in order
    qsizetype waitingBytes = 0;          // the bytes of `lines`
    bool readingLine = false;            // a line is being read in the pool
    // A batch of this connection waits for its turn or runs: no line is read
    // meanwhile. The waiting batch is kept here until it starts.
    bool inBatch = false;
    std::optional<JSONValue> batch;
    bool paused = false;                 // not read from while too many lines wait
    // Answers being encoded, in the order their dispatch ended, which is the
    // order they are written in.
    std::deque<std::shared_ptr<std::optional<QByteArray>>> encoding;
    std::deque<QByteArray> answers;      // answers not yet written; the first is being written
    qsizetype frontSent = 0;             // bytes of the first answer already written
    qsizetype queuedBytes = 0;           // bytes of the answers behind the first
    int pendingLines = 0;                // lines not yet answered (or known to need no answer)
    bool inputEnded = false;             // the peer sent its last byte (end of stream)
    bool closed = false;
};

namespace {

bool isBlank(const QByteArrayList &line) {
    for (const QByteArray &piece : line)
        for (char c : piece)
            if (c != ' ' && c != '\t' && c != '\r')
                return false;
    return true;
}

qsizetype sizeOf(const QByteArrayList &line) {
    qsizetype size = 0;
    for (const QByteArray &piece : line)
        size += piece.size();
    return size;
}

bool wouldBlock(int error) { return error == EAGAIN || error == EWOULDBLOCK; }

// Whether the peer has closed its end for good (not only its sending side):
// then nobody reads what is written to `descriptor` any more.
bool peerHasGone(int descriptor) {
    pollfd state{descriptor, 0, 0};
    return ::poll(&state, 1, 0) == 1 && (state.revents & (POLLHUP | POLLERR)) != 0;
}

// A batch: what runs one element at a time, behind the batches before it.
bool isBatch(const std::optional<JSONValue> &message) {
    const JSONValue::Array *elements = message ? message->asArray() : nullptr;
    return elements && !elements->empty();
}

// Runs `work` in `pool` and resumes once it is done.
QCoro::Task<void> runIn(QThreadPool *pool, std::function<void()> work) {
    // Named, not a temporary of the co_await expression (GCC 12 destroys such
    // temporaries twice).
    QFuture<void> done = QtConcurrent::run(pool, std::move(work));
    co_await done;
}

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

} // namespace

// --- Server -----------------------------------------------------------------

QThreadPool &MCPSocketServer::pool() {
    // Never destroyed: a thread still reading at exit ends with the process.
    static QThreadPool *const threads = [] {
        auto *created = new QThreadPool;
        created->setMaxThreadCount(poolThreads);
        created->setObjectName(QStringLiteral("com.velquarisoft.Vemra.mcp"));
        return created;
    }();
    return *threads;
}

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

qsizetype MCPSocketServer::unsentAnswerBytes() const {
    qsizetype bytes = 0;
    for (const auto &[descriptor, connection] : m_connections) {
        for (const QByteArray &answer : connection->answers)
            bytes += answer.size();
        bytes -= connection->frontSent;
    }
    return bytes;
}

int MCPSocketServer::waitingBatches() const {
    int waiting = 0;
    for (const auto &[descriptor, connection] : m_connections)
        waiting += connection->batch ? 1 : 0;
    return waiting;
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
    if (connection->closed || connection->inputEnded || connection->paused)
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
        // still being computed are written before the connection closes, unless
        // the peer has closed for good (nobody would read them).
        if (peerHasGone(connection->descriptor)) {
            close(connection);
            return;
        }
        connection->inputEnded = true;
        connection->input.clear();
        connection->inputBytes = 0;
        connection->reader->setEnabled(false);
        finishIfDone(connection);
        return;
    }

    // Cut at line feeds; the line of each one is the pieces before it and the
    // bytes up to it (a carriage return stays).
    qsizetype start = 0;
    while (const void *found = std::memchr(chunk + start, '\n', size_t(count - start))) {
        const qsizetype lineFeed = static_cast<const char *>(found) - chunk;
        QByteArrayList line = std::move(connection->input);
        connection->input.clear();
        connection->inputBytes = 0;
        if (lineFeed > start)
            line.append(QByteArray(chunk + start, lineFeed - start));
        start = lineFeed + 1;
        if (isBlank(line))
            continue;
        ++connection->pendingLines;
        connection->waitingBytes += sizeOf(line);
        connection->lines.push_back(std::move(line));
    }
    if (start < count) {
        // Short reads fill the last piece up to one read's size: a line sent a
        // byte at a time costs no more than one sent in one go.
        if (!connection->input.isEmpty() && connection->input.back().size() < readChunkBytes)
            connection->input.back().append(chunk + start, count - start);
        else
            connection->input.append(QByteArray(chunk + start, count - start));
        connection->inputBytes += count - start;
    }
    if (connection->inputBytes > maxUnterminatedBytes) {
        // A line that long gets no answer, and nothing after it is read; the
        // complete lines before it are still answered, then the connection closes.
        connection->inputEnded = true;
        connection->input.clear();
        connection->inputBytes = 0;
        connection->reader->setEnabled(false);
        readNextLine(connection);
        finishIfDone(connection);
        return;
    }
    if (connection->waitingBytes > maxWaitingLineBytes) {
        connection->paused = true;
        connection->reader->setEnabled(false);
    }
    readNextLine(connection);
}

void MCPSocketServer::readNextLine(const std::shared_ptr<Connection> &connection) {
    if (connection->closed || connection->readingLine || connection->inBatch || connection->lines.empty())
        return;
    QByteArrayList line = std::move(connection->lines.front());
    connection->lines.pop_front();
    connection->waitingBytes -= sizeOf(line);
    if (connection->paused && connection->waitingBytes <= maxWaitingLineBytes) {
        connection->paused = false;
        connection->reader->setEnabled(!connection->inputEnded);
    }
    connection->readingLine = true;
    serveLine(connection, std::move(line));
}

QCoro::Task<void> MCPSocketServer::serveLine(std::weak_ptr<Connection> weak, QByteArrayList line) {
    // Read in the pool; then dispatched and answered by serveMessage().
    const QPointer<MCPSocketServer> self(this);
    QThreadPool *const pool = m_pool;
    std::optional<JSONValue> message;
    bool wasRead = false;
    try {
        // Named, not temporaries of the co_await expression (GCC 12 destroys
        // such temporaries twice).
        QFuture<std::optional<JSONValue>> reading = QtConcurrent::run(pool, [line = std::move(line)] {
            return MCPServer::read(line.size() == 1 ? line.front() : line.join());
        });
        message = co_await reading;
        wasRead = true;
    } catch (...) {
        // Only running out of memory gets here: the line goes unanswered.
    }
    if (!self)
        co_return;
    auto connection = weak.lock();
    if (!connection || connection->closed) {
        releaseIn(pool, std::move(message));
        co_return;
    }
    connection->readingLine = false;
    if (isBatch(message)) {
        // A batch waits for its turn; the connection's next line is read once
        // it has ended.
        connection->inBatch = true;
        connection->batch = std::move(message);
        m_batchQueue.push_back(weak);
        startNextBatch();
        co_return;
    }
    // The next line is read from the event loop, once this one's dispatch has
    // ended or waits: a short line read at once must not take its answer's
    // place ahead of this one's.
    QMetaObject::invokeMethod(
        this,
        [this, weak] {
            if (auto next = weak.lock())
                readNextLine(next);
        },
        Qt::QueuedConnection);
    connection.reset();
    QCoro::Task<void> serving = serveMessage(std::move(weak), std::move(message), wasRead, {});
    co_await std::move(serving);
}

void MCPSocketServer::startNextBatch() {
    while (!m_batchRunning && !m_batchQueue.empty()) {
        const std::weak_ptr<Connection> weak = m_batchQueue.front();
        m_batchQueue.pop_front();
        const auto connection = weak.lock();
        if (!connection || connection->closed || !connection->batch)
            continue;
        JSONValue batch = std::move(*connection->batch);
        connection->batch.reset();
        m_batchRunning = true;
        serveBatch(weak, std::move(batch));
    }
}

QCoro::Task<void> MCPSocketServer::serveBatch(std::weak_ptr<Connection> weak, JSONValue batch) {
    const QPointer<MCPSocketServer> self(this);
    MCPServer::BatchOptions options;
    // Once the connection is closed (the server stopped too), or its peer has
    // gone, the batch runs nothing more.
    options.goOn = [weak] {
        const auto connection = weak.lock();
        return connection && !connection->closed && !peerHasGone(connection->descriptor);
    };
    options.elsewhere = [pool = m_pool](std::function<void()> work) { return runIn(pool, std::move(work)); };
    QCoro::Task<void> serving = serveMessage(weak, std::move(batch), true, std::move(options));
    co_await std::move(serving);
    if (!self)
        co_return;
    m_batchRunning = false;
    if (const auto connection = weak.lock(); connection && !connection->closed) {
        connection->inBatch = false;
        if (peerHasGone(connection->descriptor))
            close(connection);   // after a half-close, found while the batch ran
        else
            readNextLine(connection);
    }
    // The next batch starts from the event loop, not inside the end of this one.
    QMetaObject::invokeMethod(this, [this] { startNextBatch(); }, Qt::QueuedConnection);
}

QCoro::Task<void> MCPSocketServer::serveMessage(std::weak_ptr<Connection> weak, std::optional<JSONValue> message,
                                                bool wasRead, MCPServer::BatchOptions options) {
    // Dispatched here (where the tools run), encoded in the pool.
    const QPointer<MCPSocketServer> self(this);
    const MCPServer server = m_server;
    QThreadPool *const pool = m_pool;
    std::optional<JSONValue> answer;
    if (wasRead && message) {
        QCoro::Task<std::optional<JSONValue>> dispatch = server.answer(*message, std::move(options));
        answer = co_await std::move(dispatch);
    } else if (wasRead) {
        answer = MCPServer::parseErrorAnswer();
    }
    if (!self) {
        releaseIn(pool, std::move(message));
        co_return;
    }
    auto connection = weak.lock();
    if (!connection || connection->closed || !answer) {
        releaseIn(pool, std::move(message));
        if (connection && !connection->closed) {
            --connection->pendingLines;
            finishIfDone(connection);
        }
        co_return;
    }
    auto encoded = std::make_shared<std::optional<QByteArray>>();
    connection->encoding.push_back(encoded);
    connection.reset();

    QByteArray bytes;
    try {
        QFuture<QByteArray> encoding = QtConcurrent::run(pool, [answer = std::move(*answer), message = std::move(message)] {
            QByteArray text = answer.encoded();
            text.append('\n');
            return text;
        });
        answer.reset();
        bytes = co_await encoding;
    } catch (...) {
        bytes.clear();   // out of memory: no answer
    }
    if (!self)
        co_return;
    connection = weak.lock();
    if (!connection || connection->closed)
        co_return;
    *encoded = std::move(bytes);
    // Answers go out in the order their dispatch ended: one encoded before an
    // earlier one waits for it.
    while (!connection->encoding.empty() && connection->encoding.front()->has_value()) {
        QByteArray ready = std::move(*connection->encoding.front()).value();
        connection->encoding.pop_front();
        --connection->pendingLines;
        send(connection, std::move(ready));
        if (connection->closed)
            co_return;
    }
    finishIfDone(connection);
}

void MCPSocketServer::releaseIn(QThreadPool *pool, std::optional<JSONValue> value) {
    // The last reference of a message goes to the pool, so that a large one is
    // freed there too.
    if (value)
        (void)QtConcurrent::run(pool, [value = std::move(value)] {});
}

void MCPSocketServer::send(const std::shared_ptr<Connection> &connection, QByteArray bytes) {
    if (connection->closed || bytes.isEmpty())
        return;
    if (!connection->answers.empty())
        connection->queuedBytes += bytes.size();
    connection->answers.push_back(std::move(bytes));
    flush(connection);
    if (!connection->closed && connection->queuedBytes > maxUnsentBytes)
        close(connection);   // the peer does not read its answers
}

void MCPSocketServer::flush(const std::shared_ptr<Connection> &connection) {
    if (connection->closed)
        return;
    while (!connection->answers.empty()) {
        const QByteArray &front = connection->answers.front();
        while (connection->frontSent < front.size()) {
            const ssize_t written =
                ::send(connection->descriptor, front.constData() + connection->frontSent,
                       size_t(front.size() - connection->frontSent), MSG_NOSIGNAL | MSG_DONTWAIT);
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                if (wouldBlock(errno)) {
                    connection->writer->setEnabled(true);   // wait for room
                    return;
                }
                close(connection);
                return;
            }
            connection->frontSent += written;
        }
        connection->answers.pop_front();
        connection->frontSent = 0;
        if (!connection->answers.empty())
            connection->queuedBytes -= connection->answers.front().size();
    }
    connection->writer->setEnabled(false);
    finishIfDone(connection);
}

void MCPSocketServer::finishIfDone(const std::shared_ptr<Connection> &connection) {
    if (!connection->closed && connection->inputEnded && connection->pendingLines == 0 && connection->answers.empty())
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
    connection->inputBytes = 0;
    connection->lines.clear();
    connection->batch.reset();
    connection->encoding.clear();
    connection->answers.clear();
    emit connectionClosed();
}

void MCPSocketServer::closeAll() {
    const auto connections = m_connections;
    for (const auto &[descriptor, connection] : connections)
        close(connection);
}

} // namespace VemraMCP
