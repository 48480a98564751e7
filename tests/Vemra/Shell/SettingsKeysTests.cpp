#include "Vemra/Analytics/AnalyticsSettingsKeys.h"
#include "Vemra/Discovery/UnfinishedDiscoveries.h"
#include "Vemra/Shell/Scenes.h"
#include "Vemra/Tracking/TrackingSettingsKeys.h"
#include "Vemra/Views/Environment/ViewSettingsKeys.h"
#include "VemraMCP/AssistantSettingsKeys.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

using namespace Vemra;

// The names settings are stored under. Other builds read the same file (an
// installed copy, the "--mcp" bridge), so a renamed key silently drops what
// the user chose.
TEST(SettingsKeys, StoredNamesStayTheSame) {
    const std::pair<QLatin1StringView, std::string> keys[] = {
        {TrackingSettingsKeys::autoRefreshEnabled, "autoRefreshEnabled"},
        {TrackingSettingsKeys::notificationsEnabled, "notificationsEnabled"},
        {TrackingSettingsKeys::lastRefreshAt, "lastRefreshAt"},
        {AnalyticsSettingsKeys::enabled, "analyticsEnabled"},
        {AnalyticsSettingsKeys::promptShown, "analyticsPromptShown"},
        {AnalyticsSettingsKeys::clientID, "analyticsClientID"},
        {VemraMCP::AssistantSettingsKeys::enabled, "assistants.enabled"},
        {ViewSettingsKeys::onboardingCompleted, "onboardingCompleted"},
        {ViewSettingsKeys::lastAddedMarketCode, "lastAddedMarketCode"},
        {QLatin1StringView(Scenes::frameKey), "mainWindow.frame"},
        {QLatin1StringView(UnfinishedDiscoveries::key), "discoveriesUnfinished"},
    };
    for (const auto &[key, name] : keys)
        EXPECT_EQ(QString(key).toStdString(), name);
}
