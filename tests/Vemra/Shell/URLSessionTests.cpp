#include "Vemra/Shell/URLSession.h"

#include "AppStoreClient/AppStoreClient.h"
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/Storefront.h"

#include "support/FakeHttpServer.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

namespace {

// The session's whole-transfer bound ends a transfer that never completes, and
// the App Store client reports it as a time-out rather than a cancellation.
TEST(URLSession, ATransferThatOutlastsTheResourceTimeoutEndsAsATimeOut) {
    TestSupport::FakeHttpServer server;
    server.route("/lookup", [](const TestSupport::RecordedRequest &) { return TestSupport::HttpResponse::hang(); });
    Vemra::URLSession session(nullptr, 200);
    AppStoreClient::AppStoreClient client(session, 0, 0, 1, Platform::Clock::system(),
                                          {server.baseUrl(), server.baseUrl()});
    try {
        TestSupport::runTask(client.lookup(1, AppStoreClient::Storefronts::unitedStates()));
        FAIL() << "the hanging request returned";
    } catch (const AppStoreClient::AppStoreClientError &error) {
        EXPECT_EQ(error.message(), "The request timed out.");
    }
}

} // namespace
