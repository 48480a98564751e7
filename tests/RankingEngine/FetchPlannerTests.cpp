#include "Printers.h"
#include "RankingEngine/FetchPlanner.h"

#include <gtest/gtest.h>

using namespace RankingEngine;

TEST(FetchPlanner, UniqueJobsInFirstSeenOrder)
{
    EXPECT_TRUE(FetchPlanner::uniqueJobs({}).isEmpty());

    const QList<FetchJob> jobs = FetchPlanner::uniqueJobs({
        {"Photo Editor", "US"},
        {"photo  editor", "us"},
        {"collage", "us"},
        {"Photo Editor", "de"},
        {" COLLAGE\n", "Us"},
        {"collage", "us "},   // a code is not trimmed: its own job
        {"  ", "us"},         // empty terms are kept and merge with each other
        {"", "US"},
    });
    EXPECT_EQ(jobs, (QList<FetchJob>{{"photo editor", "us"},
                                     {"collage", "us"},
                                     {"photo editor", "de"},
                                     {"collage", "us "},
                                     {"", "us"}}));
}

TEST(FetchPlanner, JobsCompareByCanonicalText)
{
    // Built directly, a job keeps its texts as given.
    const FetchJob direct("Photo", "US");
    EXPECT_EQ(direct.term, "Photo");
    EXPECT_EQ(direct.storefrontCode, "US");
    EXPECT_FALSE(direct == FetchPlanner::job("Photo", "US"));
    EXPECT_EQ(FetchPlanner::job("Photo", "US"), FetchJob("photo", "us"));

    // 'é' precomposed and as 'e' + combining accent are one search.
    const QString composed = QString::fromUtf8("caf\u00E9");
    const QString decomposed = QString::fromUtf8("cafe\u0301");
    EXPECT_EQ(FetchJob(composed, "fr"), FetchJob(decomposed, "fr"));
    EXPECT_EQ(qHash(FetchJob(composed, "fr")), qHash(FetchJob(decomposed, "fr")));
    EXPECT_EQ(FetchPlanner::uniqueJobs({{composed, "fr"}, {decomposed, "FR"}}).size(), 1);
}
