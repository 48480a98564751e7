/*
 * Checks InMemoryHintCache: a lookup gives nullopt for a key never stored, while a stored empty
 * list comes back as a hit. A later store under the same prefix and storefront replaces the list,
 * keys match exactly with no case folding, and removeAll empties the cache.
 */
#include "KeywordMetrics/HintCache.h"
#include "support/RunTask.h"

#include <gtest/gtest.h>

using namespace KeywordMetrics;
using TestSupport::runTask;

TEST(InMemoryHintCache, StoresReplacesAndEmptiesExactKeys) {
    InMemoryHintCache cache;
    EXPECT_EQ(runTask(cache.hints("photo", "us")), std::nullopt);

    runTask(cache.store({}, "photo", "us"));
    EXPECT_EQ(runTask(cache.hints("photo", "us")), QStringList{});   // an empty answer is a hit

    runTask(cache.store({"a", "b"}, "photo", "us"));
    runTask(cache.store({"c"}, "photo", "us"));
    EXPECT_EQ(runTask(cache.hints("photo", "us")), QStringList{"c"});
    EXPECT_EQ(cache.count(), 1);

    // Keys are exact: no case folding of prefix or storefront.
    EXPECT_EQ(runTask(cache.hints("Photo", "us")), std::nullopt);
    EXPECT_EQ(runTask(cache.hints("photo", "US")), std::nullopt);
    runTask(cache.store({"x"}, "Photo", "us"));
    runTask(cache.store({"y"}, "photo", "US"));
    // Three entries: photo/us, Photo/us and photo/US.
    EXPECT_EQ(cache.count(), 3);

    cache.removeAll();
    EXPECT_EQ(cache.count(), 0);
    EXPECT_EQ(runTask(cache.hints("photo", "us")), std::nullopt);
}
