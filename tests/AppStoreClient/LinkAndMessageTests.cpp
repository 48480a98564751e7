/*
 * Table-driven checks of three things. AppStoreLink::appID() reads a positive id from a bare
 * number or from "id" followed by digits inside a text. userFacingMessage() turns each
 * AppStoreClientError kind, or any other exception, into one sentence, whether given the object or
 * an exception_ptr. AppStoreClientError equality compares kind and payload.
 */
#include "AppStoreClient/AppStoreClientError.h"
#include "AppStoreClient/AppStoreLink.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>

using namespace AppStoreClient;

TEST(AppStoreLink, ReadsIdsFromNumbersAndAddresses) {
    // A bare number may carry surrounding whitespace and a leading '+', but zero and negatives
    // give no id. After "id" at least six digits are needed, so id12345 fails and id123456 passes.
    // Uppercase "ID" does not match, the first match wins, and values too large for qint64 give no
    // id.
    const struct {
        QString text;
        std::optional<qint64> id;
    } cases[] = {
        {" \t1234567890\n", 1234567890},
        {"42", 42},
        {"+17", 17},
        {"0", std::nullopt},
        {"-5", std::nullopt},
        {"https://apps.apple.com/us/app/focus-timer/id1234567890?l=de&mt=8", 1234567890},
        {"https://apps.apple.com/app/id123456", 123456},
        {"id12345", std::nullopt},
        {"id123456", 123456},
        {"ID1234567", std::nullopt},
        {"android1234567", 1234567},   // "id" may start inside a word
        {"x id1111111 y id2222222", 1111111},
        {"id" + QString(25, u'9'), std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"id" + QString::fromUtf8("\xD9\xA1\xD9\xA2\xD9\xA3\xD9\xA4\xD9\xA5\xD9\xA6") + " id7654321",
         std::nullopt},   // Arabic-Indic digits match the pattern first, then do not read
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"Photo Editor", std::nullopt},
        {"1 2", std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(AppStoreLink::appID(c.text), c.id) << c.text.toStdString();
}

TEST(UserFacingMessage, OneSentencePerErrorKind) {
    using E = AppStoreClientError;
    // The network text is passed through as is, so its "%1" stays literal rather than being filled
    // in. rateLimited gives the same sentence with or without a delay.
    const struct {
        E error;
        const char *text;
    } cases[] = {
        {E::httpStatus(404), "The App Store answered with status 404. Vemra tries again with the next run."},
        {E::rateLimited(std::nullopt), "The App Store is throttling requests. Vemra tries again with the next run."},
        {E::rateLimited(30), "The App Store is throttling requests. Vemra tries again with the next run."},
        {E::invalidResponse("MZStore search: bubble has no results."),
         "The App Store sent an answer Vemra could not read."},
        {E::network("The request timed out. %1"), "No answer from the App Store: The request timed out. %1"},
        {E::invalidURL(), "That input could not be turned into a request."},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(userFacingMessage(c.error), c.text);
        EXPECT_EQ(userFacingMessage(std::make_exception_ptr(c.error)), c.text);
    }
    // An exception that is not an AppStoreClientError yields its what() text unchanged.
    const std::runtime_error other("Disk full");
    EXPECT_EQ(userFacingMessage(other), "Disk full");
    EXPECT_EQ(userFacingMessage(std::make_exception_ptr(other)), "Disk full");
}

TEST(AppStoreClientError, EqualityComparesKindAndPayload) {
    using E = AppStoreClientError;
    EXPECT_EQ(E::rateLimited(std::nullopt), E::rateLimited(std::nullopt));
    EXPECT_EQ(E::rateLimited(30), E::rateLimited(30.0));
    EXPECT_NE(E::rateLimited(30), E::rateLimited(std::nullopt));
    // Two NaN delays compare unequal, so equal kinds alone do not make errors equal.
    EXPECT_NE(E::rateLimited(std::nan("")), E::rateLimited(std::nan("")));
    EXPECT_EQ(E::httpStatus(500), E::httpStatus(500));
    EXPECT_NE(E::httpStatus(500), E::httpStatus(502));
    EXPECT_NE(E::invalidResponse("a"), E::network("a"));
    EXPECT_EQ(E::invalidURL(), E::invalidURL());
    // A negative delay is kept as given.
    EXPECT_EQ(E::rateLimited(-1).retryAfter(), -1.0);
}
