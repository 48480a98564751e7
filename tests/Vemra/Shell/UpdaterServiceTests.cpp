// The update check: the service's mirror of its backend, and the feed backend
// against a local server.
#include "Vemra/Shell/FeedUpdateBackend.h"
#include "Vemra/Shell/UpdaterService.h"

#include "support/FakeHttpServer.h"
#include "support/RunTask.h"

#include <QNetworkAccessManager>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Vemra;
using Outcome = UpdateCheckResult::Outcome;

namespace {

// A scripted backend: canCheck is what canCheckForUpdates() reports, checks counts forwarded
// checks, and notify() changes the value and emits the change signal, as a real backend would.
class Backend : public UpdateBackend {
public:
    explicit Backend(bool initial) : canCheck(initial) {}
    bool canCheck;
    int checks = 0;
    void start() override {}
    bool canCheckForUpdates() const override { return canCheck; }
    void checkForUpdates() override { ++checks; }
    void notify(bool value) {
        canCheck = value;
        emit canCheckForUpdatesChanged(value);
    }
};

// The service takes ownership of the backend, so the raw pointer kept here is used only while the
// service lives.
TEST(UpdaterService, MirrorsTheBackendAtOnceAndOnlyRealChangesNotify) {
    auto owned = std::make_unique<Backend>(true);
    Backend *backend = owned.get();
    UpdaterService service(std::move(owned));
    EXPECT_TRUE(service.canCheckForUpdates());   // without waiting for a notification

    QSignalSpy changes(&service, &UpdaterService::canCheckForUpdatesChanged);
    backend->notify(true);   // repeats the current value
    EXPECT_EQ(changes.count(), 0);
    backend->notify(false);
    EXPECT_FALSE(service.canCheckForUpdates());
    EXPECT_EQ(changes.count(), 1);

    // The service forwards checks to its backend, and controller() hands back that same object.
    service.checkForUpdates();
    EXPECT_EQ(backend->checks, 1);
    EXPECT_EQ(&service.controller(), backend);
}

// A fixture with a local HTTP server and one network manager shared by every backend built in a
// test.
class Feed : public ::testing::Test {
public:
    TestSupport::FakeHttpServer server;
    QNetworkAccessManager session;

    // The feed always lies at /feed.json on the local server; answer() makes that path return the
    // given body with status 200.
    QUrl feedURL() const { return server.baseUrl().resolved(QUrl("/feed.json")); }
    void answer(const QByteArray &body) {
        server.route("/feed.json", [body](const TestSupport::RecordedRequest &) { return TestSupport::HttpResponse::ok(body); });
    }
    // Runs one check and returns the result carried by checkFinished. The backend must refuse a
    // second check while one runs, signal exactly once, and accept checks again afterwards.
    UpdateCheckResult check(FeedUpdateBackend &backend) {
        QSignalSpy finished(&backend, &UpdateBackend::checkFinished);
        backend.checkForUpdates();
        EXPECT_FALSE(backend.canCheckForUpdates());   // one check at a time
        TestSupport::spinUntil([&] { return !finished.isEmpty(); });
        EXPECT_EQ(finished.count(), 1);
        EXPECT_TRUE(backend.canCheckForUpdates());
        // If no signal came, it returns a default result, so the caller's expectations fail
        // instead of reading an empty spy.
        return finished.isEmpty() ? UpdateCheckResult{} : finished.first().first().value<UpdateCheckResult>();
    }
};

// Empty, plain-HTTP, FTP and unparsable addresses never allow a check, and a check asked for
// anyway sends no request.
TEST_F(Feed, WithoutAnHttpsAddressNoCheckCanStart) {
    for (const QString &address : {QString(), QString("http://updates.example.com/feed.json"),
                                   QString("ftp://example.com/feed"), QString("not a url")}) {
        FeedUpdateBackend backend{QUrl(address), session, "1.0.0"};
        backend.start();
        EXPECT_FALSE(backend.canCheckForUpdates()) << address.toStdString();
        backend.checkForUpdates();   // ignored
    }
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(FeedUpdateBackend::isAcceptableFeedURL(QUrl("https://updates.example.com/feed.json")));
    EXPECT_TRUE(FeedUpdateBackend::isAcceptableFeedURL(QUrl("http://127.0.0.1:8080/feed.json")));
}

// A feed with a higher version and an HTTPS page yields updateAvailable, with both versions and
// the page, after exactly one GET.
TEST_F(Feed, ANewerVersionOffersItsHttpsDownloadPage) {
    answer(R"({"version": "1.2.0", "url": "https://velquarisoft.com/vemra/download"})");
    FeedUpdateBackend backend{feedURL(), session, "1.0.0"};
    const UpdateCheckResult result = check(backend);
    EXPECT_EQ(result.outcome, Outcome::updateAvailable);
    EXPECT_EQ(result.latestVersion, "1.2.0");
    EXPECT_EQ(result.currentVersion, "1.0.0");
    EXPECT_EQ(result.downloadPage, QUrl("https://velquarisoft.com/vemra/download"));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().method, "GET");
}

// Versions compare part by part as numbers: "1.0" equals "1.0.0", and "1.0.10" is newer than
// "1.0.9". An older or equal version needs no URL; a newer one needs an HTTPS URL. Prefixed or
// suffixed versions, non-object JSON and non-JSON bodies fail.
TEST(FeedEvaluation, ComparesVersionsAndRefusesWhatItCannotTrust) {
    struct Case {
        QByteArray body;
        QString current;
        Outcome outcome;
    };
    const Case cases[] = {
        {R"({"version": "1.0.0", "url": "https://x.example/d"})", "1.0.0", Outcome::upToDate},
        {R"({"version": "1.0", "url": "https://x.example/d"})", "1.0.0", Outcome::upToDate},
        {R"({"version": "0.9.9"})", "1.0.0", Outcome::upToDate},
        {R"({"version": "1.0.10", "url": "https://x.example/d"})", "1.0.9", Outcome::updateAvailable},
        {R"({"version": "2.0.0", "url": "http://x.example/d"})", "1.0.0", Outcome::failed},   // not HTTPS
        {R"({"version": "2.0.0", "url": "file:///tmp/vemra"})", "1.0.0", Outcome::failed},
        {R"({"version": "2.0.0"})", "1.0.0", Outcome::failed},                                 // no page
        {R"({"version": "v2", "url": "https://x.example/d"})", "1.0.0", Outcome::failed},
        {R"({"version": "2.0.0-beta", "url": "https://x.example/d"})", "1.0.0", Outcome::failed},
        {R"(["2.0.0"])", "1.0.0", Outcome::failed},
        {"<html>", "1.0.0", Outcome::failed},
    };
    // The body is printed on failure to name the case.
    for (const Case &c : cases)
        EXPECT_EQ(FeedUpdateBackend::evaluate(c.body, c.current).outcome, c.outcome) << c.body.toStdString();
}

// The same backend checks again after a 503. The second feed carries no URL and is still up to
// date, because its version is not newer.
TEST_F(Feed, AFailedFetchIsReportedAndTheCheckCanRunAgain) {
    server.route("/feed.json", [](const TestSupport::RecordedRequest &) { return TestSupport::HttpResponse::withStatus(503); });
    FeedUpdateBackend backend{feedURL(), session, "1.0.0"};
    EXPECT_EQ(check(backend).outcome, Outcome::failed);
    answer(R"({"version": "1.0.0"})");
    EXPECT_EQ(check(backend).outcome, Outcome::upToDate);
}

// The padded body is refused with a detail naming the size, although its JSON is well formed.
TEST_F(Feed, AnAnswerLargerThanAFeedIsRefused) {
    // A well-formed feed, padded far past what a feed needs.
    const QByteArray padding(256 * 1024, 'x');
    answer(R"({"version": "1.2.0", "url": "https://velquarisoft.com/vemra/download", "notes": ")" + padding + R"("})");
    FeedUpdateBackend backend{feedURL(), session, "1.0.0"};
    const UpdateCheckResult result = check(backend);
    EXPECT_EQ(result.outcome, Outcome::failed);
    EXPECT_TRUE(result.detail.contains("larger than")) << result.detail.toStdString();

    // Just under the cap still counts.
    const QByteArray fits(FeedUpdateBackend::maxFeedBytes - 100, 'x');
    // The JSON around the padding takes 79 bytes, so this body is maxFeedBytes − 21 bytes long and
    // is read as a newer version.
    answer(R"({"version": "1.2.0", "url": "https://velquarisoft.com/vemra/download", "n": ")" + fits + R"("})");
    EXPECT_EQ(check(backend).outcome, Outcome::updateAvailable);
}

} // namespace
