/*
 * Serves the four App Store requests from two FakeHttpServers, choosing the server and the request
 * path by endpoint. The constructor installs a fixture answer on every endpoint's path. setBody,
 * setFixture and setHandler replace that standing route, while enqueue adds one-shot answers on
 * the same path. requests reads back what a server recorded for one path. The static builders make
 * search-page JSON, hints plist XML and lookup JSON for tests to serve.
 */
#include "support/FakeAppStore.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <plist/plist.h>

#include <memory>

namespace TestSupport {

FakeAppStore::FakeAppStore() {
    setFixture(Endpoint::searchPage, QStringLiteral("fake/search-page.json"));
    setFixture(Endpoint::hints, QStringLiteral("fake/hints.plist"));
    setFixture(Endpoint::lookup, QStringLiteral("fake/lookup.json"));
    setFixture(Endpoint::appSearch, QStringLiteral("fake/app-search.json"));
}

FakeHttpServer &FakeAppStore::server(Endpoint endpoint) {
    // Search page and hints live on the search server; lookup and app search live on the lookup
    // server.
    return endpoint == Endpoint::searchPage || endpoint == Endpoint::hints ? m_searchServer : m_lookupServer;
}

const FakeHttpServer &FakeAppStore::server(Endpoint endpoint) const {
    return endpoint == Endpoint::searchPage || endpoint == Endpoint::hints ? m_searchServer : m_lookupServer;
}

QString FakeAppStore::path(Endpoint endpoint) {
    switch (endpoint) {
    case Endpoint::searchPage: return QStringLiteral("/WebObjects/MZStore.woa/wa/search");
    case Endpoint::hints: return QStringLiteral("/WebObjects/MZSearchHints.woa/wa/hints");
    case Endpoint::lookup: return QStringLiteral("/lookup");
    case Endpoint::appSearch: return QStringLiteral("/search");
    }
    // Only reached for a value outside the enum, which gives an empty path.
    return {};
}

void FakeAppStore::setBody(Endpoint endpoint, QByteArray body) {
    // Hints are answered as XML property lists, every other endpoint as JSON.
    const QByteArray type = endpoint == Endpoint::hints ? "text/xml" : "application/json";
    // The body is moved into the handler and sent unchanged for every request; the request itself
    // is ignored.
    setHandler(endpoint, [body = std::move(body), type](const RecordedRequest &) { return HttpResponse::ok(body, type); });
}

void FakeAppStore::setFixture(Endpoint endpoint, const QString &relativePath) {
    // The file is read once here, not on each request.
    setBody(endpoint, fixture(relativePath));
}

void FakeAppStore::setHandler(Endpoint endpoint, FakeHttpServer::Handler handler) {
    server(endpoint).route(path(endpoint), std::move(handler));
}

void FakeAppStore::enqueue(Endpoint endpoint, HttpResponse response) {
    server(endpoint).enqueue(path(endpoint), std::move(response));
}

QList<RecordedRequest> FakeAppStore::requests(Endpoint endpoint) const {
    return server(endpoint).requests(path(endpoint));
}

int FakeAppStore::requestCount() const {
    // Counts every recorded request on both servers, whatever its path.
    return int(m_searchServer.requests().size() + m_lookupServer.requests().size());
}

void FakeAppStore::clearRequests() {
    m_searchServer.clearRequests();
    m_lookupServer.clearRequests();
}

QByteArray FakeAppStore::fixture(const QString &relativePath) {
    QFile file(QStringLiteral(VEMRA_TEST_DATA_DIR "/AppStoreClient/") + relativePath);
    if (!file.open(QIODevice::ReadOnly)) {
        // ADD_FAILURE marks the test failed but lets it go on, so an empty body is then served.
        ADD_FAILURE() << "missing fixture " << file.fileName().toStdString();
        return {};
    }
    return file.readAll();
}

// Example: searchPage({11, 12}) gives bubble results {"id": "11", "type": "software"} and {"id":
// "12", …}, plus lockups named "App 11" and "App 12". Passing lockupIDs lets a test leave some ids
// without a lockup.
QByteArray FakeAppStore::searchPage(const QList<qint64> &ids, std::optional<qint64> totalCount,
                                    std::optional<QList<qint64>> lockupIDs) {
    QJsonArray results;
    for (qint64 id : ids)
        results.append(QJsonObject{{"id", QString::number(id)}, {"type", "software"}});
    QJsonObject bubble{{"name", "software"}, {"results", results}};
    if (totalCount)
        bubble.insert("totalCount", double(*totalCount));
    QJsonObject lockups;
    for (qint64 id : lockupIDs.value_or(ids))
        lockups.insert(QString::number(id), QJsonObject{{"name", QStringLiteral("App %1").arg(id)},
                                                        {"artistName", QStringLiteral("Developer %1").arg(id)}});
    const QJsonObject page{
        {"pageData", QJsonObject{{"bubbles", QJsonArray{bubble}}}},
        {"storePlatformData", QJsonObject{{"native-search-lockup", QJsonObject{{"results", lockups}}}}},
    };
    return QJsonDocument(page).toJson(QJsonDocument::Compact);
}

QByteArray FakeAppStore::hintsAnswer(const QStringList &terms) {
    // The root dictionary is freed by plist_free through the unique_ptr. The array and entries
    // become children once added, so they are freed with it.
    std::unique_ptr<void, void (*)(plist_t)> root(plist_new_dict(), plist_free);
    plist_t hints = plist_new_array();
    for (const QString &term : terms) {
        plist_t entry = plist_new_dict();
        plist_dict_set_item(entry, "term", plist_new_string(term.toUtf8().constData()));
        plist_array_append_item(hints, entry);
    }
    plist_dict_set_item(root.get(), "hints", hints);
    char *xml = nullptr;
    uint32_t length = 0;
    // plist_to_xml allocates the text. It is copied into the QByteArray and then released with
    // plist_to_xml_free.
    plist_to_xml(root.get(), &xml, &length);
    const QByteArray result(xml, qsizetype(length));
    plist_to_xml_free(xml);
    return result;
}

QByteArray FakeAppStore::resultsAnswer(const QList<std::pair<qint64, QString>> &apps) {
    QJsonArray results;
    for (const auto &[id, name] : apps)
        results.append(QJsonObject{{"trackId", double(id)},
                                   {"trackName", name},
                                   {"artistName", QStringLiteral("Developer %1").arg(id)}});
    // resultCount always equals the number of entries.
    return QJsonDocument(QJsonObject{{"resultCount", double(results.size())}, {"results", results}})
        .toJson(QJsonDocument::Compact);
}

} // namespace TestSupport
