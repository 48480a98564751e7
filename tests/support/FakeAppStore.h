#pragma once
// A fake App Store for tests: two FakeHttpServers on 127.0.0.1, one playing the
// search host (search page and hints) and one the public lookup host (lookup
// and app search). Each of the four requests is answered from a default
// fixture in tests/data/AppStoreClient/fake/ until a test sets another body or
// handler, or queues one-shot answers (429/503 with or without Retry-After,
// delays, unreadable bodies).
//
//   TestSupport::FakeAppStore store;
//   AppStoreClient::AppStoreClient client(session, 0, 3, 4, clock,
//       {store.searchHost(), store.lookupHost()});
//   store.enqueue(FakeAppStore::Endpoint::searchPage, HttpResponse::withStatus(429, "7"));
//   store.setBody(FakeAppStore::Endpoint::searchPage, FakeAppStore::searchPage({11, 12}));
//   auto sent = store.requests(FakeAppStore::Endpoint::searchPage);
#include "support/FakeHttpServer.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>
#include <utility>

namespace TestSupport {

class FakeAppStore {
public:
    enum class Endpoint { searchPage, hints, lookup, appSearch };

    FakeAppStore();

    QUrl searchHost() const { return m_searchServer.baseUrl(); }
    QUrl lookupHost() const { return m_lookupServer.baseUrl(); }
    FakeHttpServer &searchServer() { return m_searchServer; }
    FakeHttpServer &lookupServer() { return m_lookupServer; }
    FakeHttpServer &server(Endpoint endpoint);
    const FakeHttpServer &server(Endpoint endpoint) const;

    // The request path of an endpoint ("/WebObjects/MZStore.woa/wa/search", …).
    static QString path(Endpoint endpoint);

    // Standing answers: a 200 with `body`, a fixture file, or a handler.
    void setBody(Endpoint endpoint, QByteArray body);
    void setFixture(Endpoint endpoint, const QString &relativePath);
    void setHandler(Endpoint endpoint, FakeHttpServer::Handler handler);
    // One-shot answers for the next requests of an endpoint, in order.
    void enqueue(Endpoint endpoint, HttpResponse response);

    QList<RecordedRequest> requests(Endpoint endpoint) const;
    int requestCount() const;
    void clearRequests();

    // Contents of a file under tests/data/AppStoreClient/ (fails the test when missing).
    static QByteArray fixture(const QString &relativePath);

    // Answer bodies built on the fly. Listings are named "App <id>" by "Developer <id>".
    // A search page whose results are `ids` (as decimal text) with a lockup for each
    // id in `lockupIDs` (all of `ids` when not given).
    static QByteArray searchPage(const QList<qint64> &ids, std::optional<qint64> totalCount = std::nullopt,
                                 std::optional<QList<qint64>> lockupIDs = std::nullopt);
    // An XML property list {"hints": [{"term": …}, …]}.
    static QByteArray hintsAnswer(const QStringList &terms);
    // A lookup service answer {"resultCount": n, "results": [...]} with one entry per
    // (id, name); developer "Developer <id>".
    static QByteArray resultsAnswer(const QList<std::pair<qint64, QString>> &apps);

private:
    FakeHttpServer m_searchServer;
    FakeHttpServer m_lookupServer;
};

} // namespace TestSupport
