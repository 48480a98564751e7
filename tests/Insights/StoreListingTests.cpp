/*
 * Checks the three text fields of StoreListing. keywords splits the keyword field at commas into
 * trimmed, lower-cased pieces with inner whitespace collapsed, dropping empty pieces but keeping
 * repeats. keywordFieldLength counts grapheme clusters of the raw field, commas and blanks
 * included. isEmpty holds only when every field is empty, so a lone blank or comma makes a listing
 * non-empty.
 */
#include "Insights/StoreListing.h"

#include <gtest/gtest.h>

using namespace Insights;

TEST(StoreListing, KeywordsAreNormalisedCommaPieces) {
    const StoreListing listing{"", "", " Photo, photo,, ,  Camera\tPro ,Ünder"};
    EXPECT_EQ(listing.keywords(), (QStringList{"photo", "photo", "camera pro", QString::fromUtf8("ünder")}));
    EXPECT_TRUE((StoreListing{"", "", ", ,,"}).keywords().isEmpty());
}

TEST(StoreListing, LengthCountsGraphemeClustersOfTheRawField) {
    EXPECT_EQ((StoreListing{"", "", "a, b"}).keywordFieldLength(), 4);
    // A flag is one character; so is a letter with a combining accent.
    EXPECT_EQ((StoreListing{"", "", QString::fromUtf8("\U0001F1E9\U0001F1EA,e\u0301")}).keywordFieldLength(), 3);
}

TEST(StoreListing, EmptyOnlyWhenAllThreeFieldsAreEmpty) {
    EXPECT_TRUE(StoreListing{}.isEmpty());
    EXPECT_FALSE((StoreListing{"", " ", ""}).isEmpty());
    EXPECT_FALSE((StoreListing{"", "", ","}).isEmpty());
    EXPECT_FALSE((StoreListing{"Lumen", "", ""}).isEmpty());
}
