/*
 * Checks that UserDefaults falls back to registered defaults, that AppPaths places the application
 * folder under the temporary home's data location, and that log categories carry their names and
 * reach the log capture.
 */
#include "Platform/AppPaths.h"
#include "Platform/Log.h"
#include "Platform/UserDefaults.h"
#include "support/LogCapture.h"
#include "support/TempHome.h"

#include <QStandardPaths>
#include <gtest/gtest.h>

using namespace Platform;

TEST(UserDefaults, TrueDefaultsSurviveMissingAndNonBooleanValues) {
    TestSupport::TempHome home;
    // Settings go to an INI file inside the temporary home, so a second reader of the same path
    // sees whatever was synced.
    UserDefaults defaults(home.filePath("settings.ini"));
    defaults.registerDefaults({{"onByDefault", true}, {"alsoOnByDefault", true}});
    struct Case { QVariant stored; bool expected; };
    // Only values read as Booleans override the true default: stored false and the text "false"
    // give false, while "maybe", the integer 0 and a removed key keep true.
    const Case cases[] = {
        {QVariant(), true}, {QVariant(false), false}, {QVariant(true), true},
        {QVariant(QStringLiteral("maybe")), true}, {QVariant(0), true}, {QVariant(QStringLiteral("false")), false},
    };
    for (const auto &c : cases) {
        for (const char *key : {"onByDefault", "alsoOnByDefault"}) {
            if (c.stored.isValid())
                defaults.setValue(key, c.stored);
            else
                defaults.remove(key);
            EXPECT_EQ(defaults.boolValue(key), c.expected) << key << " " << c.stored.toString().toStdString();
        }
    }
    // Written Booleans come back as Booleans from a fresh reader of the same file.
    defaults.setValue("written", true);
    // sync writes the file so that the fresh reader below sees the value.
    defaults.sync();
    UserDefaults reread(home.filePath("settings.ini"));
    EXPECT_EQ(reread.storedBool("written"), std::optional<bool>(true));
    // An unregistered key with no stored value reads as false.
    EXPECT_FALSE(reread.boolValue("unknownKey"));
}

TEST(AppPaths, ApplicationFolderLivesUnderGenericDataLocation) {
    TestSupport::TempHome home;
    EXPECT_EQ(AppPaths::dataHome(), home.dataHome());
    EXPECT_EQ(AppPaths::applicationFolder(), home.applicationFolder());
    EXPECT_TRUE(AppPaths::ensureApplicationFolder());
    EXPECT_TRUE(QFileInfo(home.applicationFolder()).isDir());
}

TEST(Log, CategoriesAreNamedAndCaptured) {
    TestSupport::LogCapture capture;
    qCInfo(Log::persistence).noquote() << "Store prepared: noLegacyStore";
    qCWarning(Log::appStore) << "x";
    EXPECT_STREQ(Log::exporting().categoryName(), "com.velquarisoft.Vemra.export");
    EXPECT_TRUE(capture.contains(QtInfoMsg, "Store prepared: noLegacyStore"));
    ASSERT_EQ(capture.lines("persistence").size(), 1u);
    EXPECT_EQ(capture.lines("persistence")[0].category, "com.velquarisoft.Vemra.persistence");
}
