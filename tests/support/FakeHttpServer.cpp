/*
 * A loopback HTTP/1.1 server for tests that records each request it starts answering and replies
 * from scripts. onNewConnection gives each socket a Connection, and onReadyRead parses whole
 * requests into that connection's pending queue. startNext takes them one at a time, records them,
 * picks an answer with answerFor and hands it to deliver. deliver writes the answer at once, after
 * a delay, byte by byte, cut short, or not at all by closing, and then starts the next request.
 * m_inFlight and m_maxInFlight count requests between start and delivery across all connections.
 */
#include "support/FakeHttpServer.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

namespace TestSupport {

// ---- RecordedRequest -----------------------------------------------------

QByteArray RecordedRequest::header(const QByteArray &name) const {
    // Names are compared without regard to case, and the first match wins. A missing header and an
    // empty value both give an empty array; hasHeader() tells them apart.
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString RecordedRequest::queryValue(const QString &name) const {
    // Unlike header names, query names must match exactly. The first item with the name wins, and
    // hasQueryItem() tells a missing item from one with no value.
    for (const auto &[key, value] : queryItems)
        if (key == name)
            return value;
    return {};
}

bool RecordedRequest::hasQueryItem(const QString &name) const {
    for (const auto &entry : queryItems)
        if (entry.first == name)
            return true;
    return false;
}

QStringList RecordedRequest::queryNames() const {
    QStringList names;
    for (const auto &entry : queryItems)
        names << entry.first;
    return names;
}

// ---- HttpResponse --------------------------------------------------------

HttpResponse HttpResponse::ok(QByteArray body, QByteArray contentType) {
    HttpResponse response;
    response.body = std::move(body);
    response.headers.append({"Content-Type", std::move(contentType)});
    return response;
}

HttpResponse HttpResponse::withStatus(int status, std::optional<QByteArray> retryAfter) {
    HttpResponse response;
    response.status = status;
    // Only a Retry-After header is added, only when given, and its value is sent exactly as
    // passed.
    if (retryAfter)
        response.headers.append({"Retry-After", *retryAfter});
    return response;
}

HttpResponse HttpResponse::garbage() {
    // The explicit size keeps the bytes after the leading zero byte, which a plain C string would
    // cut off.
    return ok(QByteArray("\x00\x01<not{an answer", 17), "application/octet-stream");
}

HttpResponse HttpResponse::hang() {
    HttpResponse response;
    // A withheld answer is never written. startNext() leaves the connection busy until the client
    // disconnects.
    response.delivery = Delivery::withhold;
    return response;
}

HttpResponse HttpResponse::trickling(qsizetype size, int intervalMs) {
    // The body is `size` spaces sent one per tick, so 100 bytes at 50 ms takes about five seconds
    // after the head goes out.
    HttpResponse response = ok(QByteArray(size, ' '));
    response.delivery = Delivery::trickle;
    response.trickleMs = intervalMs;
    return response;
}

// header() and delayed() return the response, so calls can be chained:
// HttpResponse::ok(body).header(name, value).delayed(200).
HttpResponse &HttpResponse::header(QByteArray name, QByteArray value) {
    headers.append({std::move(name), std::move(value)});
    return *this;
}

HttpResponse &HttpResponse::delayed(int ms) {
    delayMs = ms;
    return *this;
}

// ---- FakeHttpServer ------------------------------------------------------

namespace {

// Splits a request target into its decoded path and query items, the way a
// form-reading server does: items at '&', name and value at the first '=',
// '+' is a blank, then percent-decoding.
void splitTarget(const QByteArray &target, RecordedRequest &request) {
    const qsizetype mark = target.indexOf('?');
    // The path is only percent-decoded and keeps '+', while query parts turn '+' into a blank
    // first. So "/a+b?q=x+y%2B" gives path "/a+b" and q = "x y+".
    request.path = QString::fromUtf8(QByteArray::fromPercentEncoding(target.left(mark < 0 ? target.size() : mark)));
    if (mark < 0)
        return;
    const auto decode = [](QByteArray part) {
        part.replace('+', ' ');
        return QString::fromUtf8(QByteArray::fromPercentEncoding(part));
    };
    for (const QByteArray &item : target.mid(mark + 1).split('&')) {
        // Empty items from "&&" or a trailing '&' are skipped, and "?flag" yields flag with an
        // empty value.
        if (item.isEmpty())
            continue;
        const qsizetype equals = item.indexOf('=');
        if (equals < 0)
            request.queryItems.append({decode(item), QString()});
        else
            request.queryItems.append({decode(item.left(equals)), decode(item.mid(equals + 1))});
    }
}

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200: return "OK";
    case 204: return "No Content";
    case 301: return "Moved Permanently";
    case 400: return "Bad Request";
    case 404: return "Not Found";
    case 429: return "Too Many Requests";
    case 500: return "Internal Server Error";
    case 502: return "Bad Gateway";
    case 503: return "Service Unavailable";
    // Other codes get a generic phrase, but the status number is still sent unchanged.
    default: return "Status";
    }
}

} // namespace

struct FakeHttpServer::Connection {
    QPointer<QTcpSocket> socket;
    QByteArray buffer;
    std::deque<RecordedRequest> pending;   // parsed, waiting for the answer before them
    bool answering = false;                // a request of this connection awaits its answer
};

FakeHttpServer::FakeHttpServer() : m_server(new QTcpServer) {
    // Any request that no queue or route answers gets a 404, unless setFallback() replaces this.
    m_fallback = [](const RecordedRequest &) { return HttpResponse::withStatus(404); };
    QObject::connect(m_server, &QTcpServer::newConnection, m_server, [this] { onNewConnection(); });
    // Port 0 lets the system pick a free port, which port() reads back. If listening fails, the
    // whole test run ends at once.
    if (!m_server->listen(QHostAddress::LocalHost, 0))
        qFatal("FakeHttpServer: cannot listen on 127.0.0.1: %s", qPrintable(m_server->errorString()));
}

FakeHttpServer::~FakeHttpServer() {
    for (auto &connection : m_connections)
        if (connection->socket) {
            // Disconnecting every signal first keeps abort() from running the disconnected
            // handler. That handler would remove entries from m_connections while this loop walks
            // through it.
            QObject::disconnect(connection->socket, nullptr, nullptr, nullptr);
            connection->socket->abort();   // the server deletes its sockets
        }
    m_connections.clear();
    m_server->close();
    delete m_server;
}

QUrl FakeHttpServer::baseUrl() const {
    return QUrl(QStringLiteral("http://127.0.0.1:%1").arg(port()));
}

quint16 FakeHttpServer::port() const { return m_server->serverPort(); }

void FakeHttpServer::route(const QString &path, Handler handler) { m_routes.insert(path, std::move(handler)); }

void FakeHttpServer::setFallback(Handler handler) { m_fallback = std::move(handler); }

void FakeHttpServer::enqueue(const QString &path, HttpResponse response) {
    m_pathQueue[path].push_back(std::move(response));
}

void FakeHttpServer::enqueue(HttpResponse response) { m_anyQueue.push_back(std::move(response)); }

int FakeHttpServer::queuedCount() const {
    int count = int(m_anyQueue.size());
    for (const auto &queue : m_pathQueue)
        count += int(queue.size());
    return count;
}

// The decoded path must match exactly and the query plays no part, so "/search?term=a" counts for
// "/search".
QList<RecordedRequest> FakeHttpServer::requests(const QString &path) const {
    QList<RecordedRequest> result;
    for (const auto &request : m_requests)
        if (request.path == path)
            result.append(request);
    return result;
}

bool FakeHttpServer::waitForRequests(int count, int timeoutMs) const {
    // Only requests whose answering has begun are counted. A request queued behind a withheld
    // answer on the same connection is not counted until that connection moves on.
    if (m_requests.size() >= count)
        return true;
    // Sleeps in an event loop that the count-th request or the time-out quits.
    QEventLoop loop;
    QTimer::singleShot(std::max(0, timeoutMs), &loop, &QEventLoop::quit);
    m_onRequest = [&] {
        if (m_requests.size() >= count)
            loop.quit();
    };
    // Sockets are served inside this loop, so requests that arrive meanwhile are answered as
    // usual.
    loop.exec();
    // Cleared before returning, because the lambda refers to this call's local loop and count.
    m_onRequest = nullptr;
    return m_requests.size() >= count;
}

void FakeHttpServer::onNewConnection() {
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        auto connection = std::make_shared<Connection>();
        connection->socket = socket;
        // Answers go out at once: with Nagle's algorithm a keep-alive answer could
        // wait for the client's delayed acknowledgement of the one before.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        m_connections.insert(socket, connection);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { onReadyRead(socket); });
        QObject::connect(socket, &QTcpSocket::disconnected, socket, [this, socket] {
            // The connection leaves the map here, so delayed or trickling answers that hold a
            // weak_ptr find it gone. An answer still in progress is taken off m_inFlight to keep
            // the count balanced, and requests queued behind it are dropped unanswered.
            if (auto connection = m_connections.take(socket)) {
                if (connection->answering)
                    --m_inFlight;
                connection->answering = false;
                connection->pending.clear();
            }
            socket->deleteLater();
        });
    }
}

void FakeHttpServer::onReadyRead(QTcpSocket *socket) {
    auto connection = m_connections.value(socket);
    if (!connection)
        return;
    // Incoming data may end partway through a request or hold several requests in a row. The
    // buffer keeps the leftover, and the loop takes out whole requests until none are left.
    connection->buffer += socket->readAll();
    for (;;) {
        const qsizetype headEnd = connection->buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        // Lines are split at '\n' and trimmed, which also strips each '\r'. The first line splits
        // at blanks into method and target, as in "GET /a?b=1 HTTP/1.1".
        const QList<QByteArray> lines = connection->buffer.left(headEnd).split('\n');
        RecordedRequest request;
        const QList<QByteArray> requestLine = lines.value(0).trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        splitTarget(request.target, request);
        qsizetype contentLength = 0;
        for (qsizetype i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines[i].trimmed();
            const qsizetype colon = line.indexOf(':');
            // A line with no colon, or one that starts with a colon, is not a header and is
            // skipped.
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The body length comes only from Content-Length and is 0 when that header is missing. For
        // example, a 120-byte head plus its 4-byte blank line and Content-Length 30 needs 154
        // buffered bytes. Until they arrive, the head is parsed again on the next read.
        const qsizetype total = headEnd + 4 + contentLength;
        if (connection->buffer.size() < total)
            return;
        request.body = connection->buffer.mid(headEnd + 4, contentLength);
        connection->buffer.remove(0, total);
        connection->pending.push_back(std::move(request));
        startNext(connection);
    }
}

void FakeHttpServer::startNext(const std::shared_ptr<Connection> &connection) {
    // Each connection answers one request at a time. Later requests wait in pending until the
    // current answer is fully written.
    if (connection->answering || connection->pending.empty())
        return;
    RecordedRequest request = std::move(connection->pending.front());
    connection->pending.pop_front();
    connection->answering = true;
    m_maxInFlight = std::max(m_maxInFlight, ++m_inFlight);
    // The request is recorded and waiters are woken before the answer is chosen. So a test
    // counting requests sees it even when its answer is withheld or delayed.
    m_requests.append(request);
    if (m_onRequest)
        m_onRequest();
    const HttpResponse response = answerFor(request);
    if (response.delivery == HttpResponse::Delivery::withhold)
        return;   // answered never; the disconnect ends the request
    if (response.delayMs > 0) {
        std::weak_ptr<Connection> weak = connection;
        // Using the socket as the timer's context cancels the timer if the socket is deleted. The
        // weak_ptr skips delivery if the connection was dropped on disconnect.
        QTimer::singleShot(response.delayMs, connection->socket, [this, weak, response] {
            if (auto alive = weak.lock())
                deliver(alive, response);
        });
    } else {
        deliver(connection, response);
    }
}

HttpResponse FakeHttpServer::answerFor(const RecordedRequest &request) {
    // Order: per-path queue, then shared queue, then route, then fallback. With enqueue("/a", r1),
    // enqueue(r2) and a route for "/a", three requests to "/a" get r1, r2 and then the route's
    // answer, while "/b" gets the fallback.
    auto queue = m_pathQueue.find(request.path);
    if (queue != m_pathQueue.end() && !queue->empty()) {
        HttpResponse response = std::move(queue->front());
        queue->pop_front();
        return response;
    }
    if (!m_anyQueue.empty()) {
        HttpResponse response = std::move(m_anyQueue.front());
        m_anyQueue.pop_front();
        return response;
    }
    if (auto route = m_routes.find(request.path); route != m_routes.end())
        return (*route)(request);
    return m_fallback(request);
}

void FakeHttpServer::deliver(const std::shared_ptr<Connection> &connection, const HttpResponse &response) {
    QTcpSocket *socket = connection->socket;
    // The answering check keeps one request from being delivered, or taken off m_inFlight, twice.
    if (!socket || !connection->answering)
        return;
    connection->answering = false;
    --m_inFlight;
    // A close answer writes nothing. The later requests on this connection are dropped when the
    // disconnect follows.
    if (response.delivery == HttpResponse::Delivery::close) {
        socket->disconnectFromHost();
        return;
    }
    QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + ' ' + reasonPhrase(response.status) + "\r\n";
    for (const auto &[name, value] : response.headers)
        head += name + ": " + value + "\r\n";
    // Content-Length is always the size of the body given, written after the response's own
    // headers, and every answer offers keep-alive.
    head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
    head += "Connection: keep-alive\r\n\r\n";
    socket->write(head);
    if (response.delivery == HttpResponse::Delivery::trickle) {
        // One byte per tick; the connection takes its next request once all is out.
        auto *timer = new QTimer(socket);
        // The counter is shared so that each tick sees the bytes already sent. An empty body
        // finishes on the first tick and frees the connection.
        auto sent = std::make_shared<qsizetype>(0);
        std::weak_ptr<Connection> weak = connection;
        QObject::connect(timer, &QTimer::timeout, socket, [this, weak, timer, sent, body = response.body] {
            auto alive = weak.lock();
            if (!alive || !alive->socket)
                return;
            if (*sent < body.size())
                alive->socket->write(body.mid((*sent)++, 1));
            if (*sent == body.size()) {
                timer->stop();
                timer->deleteLater();
                startNext(alive);
            }
        });
        timer->start(std::max(1, response.trickleMs));
        return;
    }
    if (response.delivery == HttpResponse::Delivery::truncate) {
        // Half the body is written, such as 5 of 10 bytes, while the head promised all 10. The
        // connection then closes, so the client receives a short body.
        socket->write(response.body.left(response.body.size() / 2));
        socket->flush();
        socket->disconnectFromHost();
        return;
    }
    socket->write(response.body);
    // Only an answer written in full frees the connection for its next queued request.
    startNext(connection);
}

} // namespace TestSupport
