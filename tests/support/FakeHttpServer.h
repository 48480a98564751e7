#pragma once
// A small HTTP/1.1 server on 127.0.0.1 for tests of HTTP clients.
//
// It listens on a free port, keeps connections alive, records every request
// (method, path, query items in order, headers, body) and answers each one
// from, in this order: a one-shot answer queued for the request's path, a
// one-shot answer queued for any path, the handler routed to the path, the
// fallback handler (404 unless set). An answer can be delayed, withheld
// (the request then hangs until the client gives up), cut short or trickled.
//
//   TestSupport::FakeHttpServer server;
//   server.route("/collect", [](const RecordedRequest &) { return HttpResponse::ok("{}"); });
//   server.enqueue("/collect", HttpResponse::withStatus(503, "7"));
//   client.setBaseUrl(server.baseUrl());
//
// Everything runs on the main thread's event loop; tests spin it (runTask,
// spinFor, waitForRequests).
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <deque>
#include <functional>
#include <memory>
#include <optional>

class QTcpServer;
class QTcpSocket;

namespace TestSupport {

struct RecordedRequest {
    QByteArray method;                              // "GET", "POST", …
    QByteArray target;                              // the request target exactly as sent
    QString path;                                   // percent-decoded path
    QList<QPair<QString, QString>> queryItems;      // decoded ('+' is a blank), in order
    QList<QPair<QByteArray, QByteArray>> headers;   // as sent, in order
    QByteArray body;

    // Header value by name, compared without regard to case (empty when absent).
    QByteArray header(const QByteArray &name) const;
    bool hasHeader(const QByteArray &name) const;
    QString queryValue(const QString &name) const;
    bool hasQueryItem(const QString &name) const;
    QStringList queryNames() const;
};

struct HttpResponse {
    enum class Delivery {
        normal,         // status line, headers and the whole body
        withhold,       // never answers; the connection stays open
        truncate,       // announces the whole body, sends half of it and closes
        close,          // closes the connection without a word
        trickle,        // announces the whole body and sends it one byte per trickleMs
    };

    int status = 200;
    QList<QPair<QByteArray, QByteArray>> headers;
    QByteArray body;
    int delayMs = 0;    // real time before the answer goes out
    Delivery delivery = Delivery::normal;
    int trickleMs = 0;  // real time between two bytes of a trickled body

    static HttpResponse ok(QByteArray body, QByteArray contentType = "application/json");
    // A body-less answer with `status`, and a "Retry-After" header when given.
    static HttpResponse withStatus(int status, std::optional<QByteArray> retryAfter = std::nullopt);
    // A 200 answer whose body no parser can read.
    static HttpResponse garbage();
    static HttpResponse hang();
    // A 200 answer whose `size` body bytes arrive one every `intervalMs`.
    static HttpResponse trickling(qsizetype size, int intervalMs);

    HttpResponse &header(QByteArray name, QByteArray value);
    HttpResponse &delayed(int ms);
};

class FakeHttpServer {
public:
    using Handler = std::function<HttpResponse(const RecordedRequest &)>;

    FakeHttpServer();
    ~FakeHttpServer();
    FakeHttpServer(const FakeHttpServer &) = delete;
    FakeHttpServer &operator=(const FakeHttpServer &) = delete;

    // "http://127.0.0.1:<port>"
    QUrl baseUrl() const;
    quint16 port() const;

    // Answers every request whose decoded path equals `path` (replaces an earlier route).
    void route(const QString &path, Handler handler);
    // Answers requests no route and no queued answer covers.
    void setFallback(Handler handler);
    // One-shot answers, used in order before the routes.
    void enqueue(const QString &path, HttpResponse response);
    void enqueue(HttpResponse response);
    int queuedCount() const;

    const QList<RecordedRequest> &requests() const { return m_requests; }
    QList<RecordedRequest> requests(const QString &path) const;
    void clearRequests() { m_requests.clear(); }
    // Spins the event loop until at least `count` requests have arrived (the
    // limit is generous: a busy machine runs sanitised tests slowly).
    bool waitForRequests(int count, int timeoutMs = 60'000) const;

    // Requests received and not yet answered, now and at most so far.
    int inFlight() const { return m_inFlight; }
    int maxInFlight() const { return m_maxInFlight; }
    void resetMaxInFlight() { m_maxInFlight = m_inFlight; }

private:
    struct Connection;
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void startNext(const std::shared_ptr<Connection> &connection);
    HttpResponse answerFor(const RecordedRequest &request);
    void deliver(const std::shared_ptr<Connection> &connection, const HttpResponse &response);

    QTcpServer *m_server;
    QHash<QTcpSocket *, std::shared_ptr<Connection>> m_connections;
    QList<RecordedRequest> m_requests;
    QHash<QString, Handler> m_routes;
    Handler m_fallback;
    QHash<QString, std::deque<HttpResponse>> m_pathQueue;
    std::deque<HttpResponse> m_anyQueue;
    int m_inFlight = 0;
    int m_maxInFlight = 0;
    mutable std::function<void()> m_onRequest;   // set while waitForRequests() waits
};

} // namespace TestSupport
