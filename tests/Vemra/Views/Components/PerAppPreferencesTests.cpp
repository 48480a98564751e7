/*
 * Tests PerAppPreferences, which stores per-app view settings under keys made of a prefix, a dot
 * and the app's plain decimal id, in a UserDefaults file inside a fresh temporary folder. Typed
 * values are saved as JSON bytes and loaded back; a stored value that cannot be read is logged
 * once under "preferences", removed and replaced by the default. Free helpers build on it:
 * initialKeywordTab, which also weighs the keyword count, and storedKeywordFilter. removeAll
 * clears only the keys of one app id.
 */
#include "Vemra/Views/Components/PerAppPreferences.h"

#include "Vemra/Views/Keywords/KeywordFilter.h"
#include "Vemra/Views/Keywords/KeywordSortState.h"
#include "Vemra/Views/Keywords/KeywordTab.h"
#include "Vemra/Views/Research/SuggestionSortState.h"

#include "support/LogCapture.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace Vemra;

namespace {

// Members are built in declaration order, which the fixture needs: the folder exists before
// defaults takes its path, and defaults exists before preferences is bound to it. Each test gets
// its own folder, so no stored key carries over between tests.
class PerAppPreferencesTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    Platform::UserDefaults defaults{folder.filePath("defaults.ini")};
    PerAppPreferences preferences{defaults};
    // A ten-digit id shows the key uses the plain number, with no grouping or exponent.
    static constexpr qint64 app = 1234567890;
};

} // namespace

// A negative id keeps its sign in the key. A saved sort state is stored as compact JSON with the
// field as a name and the direction as a boolean, and it loads back equal.
TEST_F(PerAppPreferencesTest, KeysArePrefixPlusThePlainDecimalId) {
    EXPECT_EQ(PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, app), "keywordTab.1234567890");
    EXPECT_EQ(PerAppPreferences::key(PerAppPreferences::insightsMarketPrefix, -12), "insightsMarket.-12");
    const QString keywordSort = PerAppPreferences::key(PerAppPreferences::keywordSortPrefix, app);
    preferences.save(KeywordSortState{KeywordSortField::popularity, false}, keywordSort);
    EXPECT_EQ(defaults.value("keywordSort.1234567890").toByteArray(), R"({"field":"popularity","isAscending":false})");
    EXPECT_EQ(preferences.load<KeywordSortState>(keywordSort), (KeywordSortState{KeywordSortField::popularity, false}));
    const QString suggestionSort = PerAppPreferences::key(PerAppPreferences::suggestionSortPrefix, app);
    preferences.save(SuggestionSortState{SuggestionSortField::score, true}, suggestionSort);
    EXPECT_EQ(suggestionSort, "suggestionSort.1234567890");
    EXPECT_EQ(preferences.load<SuggestionSortState>(suggestionSort)->field, SuggestionSortField::score);
}

// With nothing stored, the tab is tracking even with 5 keywords. A stored insights tab is honoured
// only from 3 keywords up; with 0, 1 or 2 the result is research.
TEST_F(PerAppPreferencesTest, InitialTabNeedsThreeKeywords) {
    const QString key = PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, app);
    EXPECT_EQ(initialKeywordTab(preferences, app, 5), KeywordTab::tracking);   // nothing stored
    preferences.save(KeywordTab(KeywordTab::insights), key);
    for (qint64 count : {0, 1, 2})
        EXPECT_EQ(initialKeywordTab(preferences, app, count), KeywordTab::research) << count;
    EXPECT_EQ(initialKeywordTab(preferences, app, 3), KeywordTab::insights);
}

// "charts" is well-formed JSON but names no tab, so it is unreadable: one info line, the key
// removed, and the default returned. The second call sees no key and stays quiet.
TEST_F(PerAppPreferencesTest, AnUnreadableValueIsLoggedRemovedAndDefaulted) {
    const QString key = PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, app);
    defaults.setValue(key, QByteArray("\"charts\""));
    TestSupport::LogCapture log;
    EXPECT_EQ(initialKeywordTab(preferences, app, 4), KeywordTab::tracking);
    ASSERT_EQ(log.lines("preferences").size(), 1u);
    EXPECT_EQ(log.lines("preferences")[0].level, QtInfoMsg);
    EXPECT_TRUE(log.texts("preferences")[0].startsWith("Stored keywordTab.1234567890 could not be read ("));
    EXPECT_TRUE(log.texts("preferences")[0].endsWith("), reset to default."));
    EXPECT_FALSE(defaults.contains(key));
    EXPECT_EQ(initialKeywordTab(preferences, app, 4), KeywordTab::tracking);
    EXPECT_EQ(log.count("preferences"), 1);   // the next call finds no key and logs nothing

    // A sort state without "isAscending" is unreadable too.
    const QString sortKey = PerAppPreferences::key(PerAppPreferences::keywordSortPrefix, app);
    defaults.setValue(sortKey, QByteArray(R"({"field":"rank"})"));
    EXPECT_FALSE(preferences.load<KeywordSortState>(sortKey).has_value());
    EXPECT_FALSE(defaults.contains(sortKey));
    EXPECT_EQ(log.count("preferences"), 2);
}

// A stored filter with only some fields fills the rest from the default filter. A QString value is
// not byte data, so it is ignored without removal or logging and the default is returned.
TEST_F(PerAppPreferencesTest, FilterLoadsPartialValuesAndIgnoresNonData) {
    const QString key = PerAppPreferences::key(PerAppPreferences::keywordFilterPrefix, app);
    EXPECT_EQ(storedKeywordFilter(preferences, app), KeywordFilter());
    defaults.setValue(key, QByteArray(R"({"text":"zen","onlyCompetitorGaps":true})"));
    TestSupport::LogCapture log;
    KeywordFilter expected;
    expected.text = "zen";
    expected.onlyCompetitorGaps = true;
    EXPECT_EQ(storedKeywordFilter(preferences, app), expected);
    // A value that is no data is not ours to judge: left alone, not logged.
    defaults.setValue(key, QString("{\"text\":\"zen\"}"));
    EXPECT_EQ(storedKeywordFilter(preferences, app), KeywordFilter());
    EXPECT_TRUE(defaults.contains(key));
    EXPECT_EQ(log.count("preferences"), 0);
}

// The total of six keys is four saved settings and a market for this app, plus a market for app
// 99. removeAll leaves app 99's key, and removing for an id with no keys leaves this app's
// settings at their defaults.
TEST_F(PerAppPreferencesTest, InsightsMarketAndRemoveAll) {
    EXPECT_FALSE(preferences.insightsMarket(app).has_value());
    preferences.setInsightsMarket("gb", app);
    EXPECT_EQ(preferences.insightsMarket(app), QString("gb"));
    EXPECT_EQ(defaults.value("insightsMarket.1234567890").toString(), "gb");

    preferences.save(KeywordFilter(), PerAppPreferences::key(PerAppPreferences::keywordFilterPrefix, app));
    preferences.save(KeywordSortState(), PerAppPreferences::key(PerAppPreferences::keywordSortPrefix, app));
    preferences.save(KeywordTab(KeywordTab::competitors), PerAppPreferences::key(PerAppPreferences::keywordTabPrefix, app));
    preferences.save(SuggestionSortState(), PerAppPreferences::key(PerAppPreferences::suggestionSortPrefix, app));
    preferences.setInsightsMarket("us", 99);   // another app keeps its keys
    EXPECT_EQ(defaults.keys().size(), 6);
    preferences.removeAll(app);
    EXPECT_EQ(defaults.keys(), QStringList({"insightsMarket.99"}));
    preferences.removeAll(4242);   // an app that never stored anything
    EXPECT_EQ(initialKeywordTab(preferences, app, 9), KeywordTab::tracking);
    EXPECT_EQ(storedKeywordFilter(preferences, app), KeywordFilter());
    EXPECT_FALSE(preferences.insightsMarket(app).has_value());
}
