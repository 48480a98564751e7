#pragma once
// The server end of the assistant channel: a Unix-domain stream socket at a file
// path (mode 0600) that accepts any number of local connections, cuts each
// connection's input into lines at line feeds, answers every non-blank line
// through the MCP dispatcher, and writes each answer back as one line.
//
// The sockets live on the thread that owns the object (the main thread in the
// application), driven by QSocketNotifier: reads and writes never block. Each
// line is read as JSON and each answer encoded in a small pool of threads
// (pool(), two threads for the whole process), so a large message never holds
// up that thread; only the dispatch, and with it the tool handlers, runs there.
// The lines of one connection are read one after the other and dispatched in
// the order they came; the next one is read while the tools work on the last.
// While the lines waiting to be read pass 16 MiB the connection is not read
// from, so a peer cannot pile up input faster than it is read.
//
// Batches run one at a time over all connections, in the order they were read
// (other lines are served meanwhile), and a batch's connection reads its next
// line only once the batch has ended. A batch runs one element per turn of
// that thread's event loop, each element's answer encoded in the pool, and
// stops at its next element once its connection is closed (also by stop()) or
// its peer has gone. Its answer holds at most MCPServer::maxBatchAnswerBytes,
// less than a connection may hold queued, so two of them wait there together.
//
// Answers are buffered per connection and written as the peer accepts them, so
// a peer that stops reading delays nobody else. A connection is closed when the
// answers queued behind the one being written pass 16 MiB (a peer that reads is
// never closed for one large answer). Unterminated input past 16 MiB gets no
// answer and ends the connection's input, as an end of stream does. Answers of
// one connection go out in the order their dispatch ended.
//
// A peer that half-closes after its last request still gets every answer: the
// server stops reading, writes the connection's remaining answers, then closes.
// A peer that closes for good is closed at once; what it asked goes unanswered.
//
//   MCPSocketServer socket(path, server);
//   socket.start();   // throws MCPSocketServer::StartError
//   …
//   socket.stop();    // closes every connection and removes the socket file
#include "VemraMCP/MCPServer.h"

#include <QByteArrayList>
#include <QObject>
#include <QSocketNotifier>
#include <QString>
#include <QThreadPool>

#include <deque>
#include <exception>
#include <map>
#include <memory>
#include <string>

namespace VemraMCP {

class MCPSocketServer : public QObject {
    Q_OBJECT
public:
    class StartError : public std::exception {
    public:
        enum class Kind {
            system,          // call(): "socket", "bind" or "listen", with the errno after it
            alreadyServing,  // another process answers on the path; the file is left as it is
            pathTooLong,     // the path does not fit a socket address; nothing was touched
        };
        static StartError system(const QString &call, int errorNumber);
        static StartError alreadyServing() { return StartError(Kind::alreadyServing); }
        static StartError pathTooLong() { return StartError(Kind::pathTooLong); }

        Kind kind() const { return m_kind; }
        const QString &call() const { return m_call; }
        // The case name, and for system the call and the error number.
        QString description() const;
        const char *what() const noexcept override { return m_what.c_str(); }
        friend bool operator==(const StartError &a, const StartError &b) {
            return a.m_kind == b.m_kind && a.m_call == b.m_call && a.m_errno == b.m_errno;
        }

    private:
        explicit StartError(Kind kind);
        Kind m_kind;
        QString m_call;
        int m_errno = 0;
        std::string m_what;
    };

    static constexpr qsizetype readChunkBytes = 65536;
    static constexpr qsizetype maxUnterminatedBytes = 16 * 1024 * 1024;
    // Complete lines waiting to be read as JSON; past this the connection is not read.
    static constexpr qsizetype maxWaitingLineBytes = 16 * 1024 * 1024;
    // Answers queued behind the one being written.
    static constexpr qsizetype maxUnsentBytes = 16 * 1024 * 1024;
    static_assert(MCPServer::maxBatchAnswerBytes + 1 < maxUnsentBytes, "a batch's answer line fits the queue");
    static constexpr int backlog = 8;
    static constexpr int poolThreads = 2;

    // The threads that read lines and encode answers, shared by every socket
    // server of the process: at most poolThreads messages are read at once.
    static QThreadPool &pool();

    MCPSocketServer(QString path, MCPServer server, QObject *parent = nullptr);
    // Closes the listening socket and every connection; the socket file stays
    // (stop() removes it).
    ~MCPSocketServer() override;

    // Listens on the path. Does nothing when already listening. A socket file on
    // which nobody answers is replaced; a file that is not a socket is never removed.
    void start();
    // Stops listening, closes every connection and removes the socket file.
    // Does nothing when not listening.
    void stop();
    bool isRunning() const { return m_listenDescriptor >= 0; }

    const QString &path() const { return m_path; }
    int connectionCount() const { return int(m_connections.size()); }
    // The bytes of answers not yet written, over every connection.
    qsizetype unsentAnswerBytes() const;
    // The batches read and waiting for their turn.
    int waitingBatches() const;
    // Reads and encodes in `pool` instead of pool() (tests hold it to watch the order of work).
    void setPool(QThreadPool *pool) { m_pool = pool; }

signals:
    void connectionOpened();
    void connectionClosed();

private:
    struct Connection;

    void acceptPending();
    void readAvailable(const std::shared_ptr<Connection> &connection);
    void readNextLine(const std::shared_ptr<Connection> &connection);
    QCoro::Task<void> serveLine(std::weak_ptr<Connection> connection, QByteArrayList line);
    void startNextBatch();
    QCoro::Task<void> serveBatch(std::weak_ptr<Connection> connection, JSONValue batch);
    QCoro::Task<void> serveMessage(std::weak_ptr<Connection> connection, std::optional<JSONValue> message, bool wasRead,
                                   MCPServer::BatchOptions options);
    static void releaseIn(QThreadPool *pool, std::optional<JSONValue> value);
    void send(const std::shared_ptr<Connection> &connection, QByteArray bytes);
    void flush(const std::shared_ptr<Connection> &connection);
    void finishIfDone(const std::shared_ptr<Connection> &connection);
    void close(const std::shared_ptr<Connection> &connection);
    void closeAll();

    QString m_path;
    MCPServer m_server;
    QThreadPool *m_pool = &pool();
    int m_listenDescriptor = -1;
    std::unique_ptr<QSocketNotifier> m_listener;
    std::map<int, std::shared_ptr<Connection>> m_connections;
    // Connections whose batch waits for its turn, in the order they came.
    std::deque<std::weak_ptr<Connection>> m_batchQueue;
    bool m_batchRunning = false;
};

} // namespace VemraMCP
