// The competitors header's scan button and status line.
#include "Vemra/Views/Competitors/CompetitorsHeaderRules.h"

#include <gtest/gtest.h>

using namespace Vemra;
using Status = CompetitorsHeaderState::Status;

namespace {
// Baseline facts: the US storefront, competitors present, 12 rows and 5 gaps. Each test copies
// them and changes only the fields it checks, so the summary's "12" and "5" come from here.
CompetitorsHeaderFacts facts() {
    CompetitorsHeaderFacts f;
    f.market = AppStoreClient::Storefronts::unitedStates();
    f.hasCompetitors = true;
    f.rowCount = 12;
    f.gapCount = 5;
    return f;
}
} // namespace

// The title uses the upper-cased storefront code and the help uses the country name. The button is
// enabled only while no scan runs and the app has competitors.
TEST(CompetitorsHeaderRules, ScanButtonNamesTheMarketAndWaitsOnlyForThisApp) {
    auto f = facts();
    auto state = competitorsHeaderState(f);
    EXPECT_EQ(state.scanTitle, "Scan in US");
    EXPECT_EQ(state.scanHelp, "Check where your competitors rank in United States");
    EXPECT_TRUE(state.scanEnabled);

    // isScanning is set back to false before hasCompetitors is cleared, so each failing condition
    // is checked on its own.
    f.isScanning = true;
    EXPECT_FALSE(competitorsHeaderState(f).scanEnabled);
    f.isScanning = false;
    f.hasCompetitors = false;
    EXPECT_FALSE(competitorsHeaderState(f).scanEnabled);

    // A code without a country name: the help falls back to the upper-cased code.
    f.market = AppStoreClient::Storefront("xq", "", "en-xq");
    // An empty country name means both the title and the help show the code "xq" upper-cased.
    EXPECT_EQ(competitorsHeaderState(f).scanTitle, "Scan in XQ");
    EXPECT_EQ(competitorsHeaderState(f).scanHelp, "Check where your competitors rank in XQ");
}

// The cases are ordered by precedence. Progress hides even an old problem, a problem hides the
// summary, zero rows give no status, and a selected competitor's name replaces "they".
TEST(CompetitorsHeaderRules, StatusLineTakesTheFirstThatApplies) {
    const struct {
        const char *name;
        std::optional<std::pair<int, int>> progress;
        std::optional<QString> problem;
        int rows;
        std::optional<QString> competitor;
        Status status;
        QString text;
    } cases[] = {
        {"progress wins", std::pair{0, 30}, QString("Old problem"), 12, std::nullopt, Status::progress,
         "Checking search 0 of 30\u2026"},
        {"a problem wins over the summary", std::nullopt, QString("Nothing left to check in Germany."), 12,
         std::nullopt, Status::problem, "Nothing left to check in Germany."},
        {"no rows: nothing", std::nullopt, std::nullopt, 0, std::nullopt, Status::none, ""},
        {"summary", std::nullopt, std::nullopt, 12, std::nullopt, Status::summary,
         "12 searches they rank for \u00B7 5 you do not"},
        {"summary of one competitor", std::nullopt, std::nullopt, 12, QString("Beta"), Status::summary,
         "12 searches Beta ranks for \u00B7 5 you do not"},
    };
    for (const auto &c : cases) {
        auto f = facts();
        f.progress = c.progress;
        // fraction is kept consistent with progress: {0, 30} gives 0.0. Without progress it is 0,
        // so nothing is divided by a missing total.
        f.fraction = c.progress ? double(c.progress->first) / c.progress->second : 0;
        f.lastError = c.problem;
        f.rowCount = c.rows;
        f.selectedCompetitorName = c.competitor;
        // gapCount stays at the baseline 5 in every case, which is where "5 you do not" comes
        // from.
        const auto state = competitorsHeaderState(f);
        EXPECT_EQ(state.status, c.status) << c.name;
        EXPECT_EQ(state.statusText, c.text) << c.name;
    }
}
