/*
 * Tests MarketSwitcher, which offers an all-markets entry followed by one entry per market: as
 * segments for up to three markets, and as a drop-down menu for more. The first test checks the
 * static items() list and then checks that a built switcher agrees with it. The second drives
 * clicks and menu activations and watches selectionWritten. The third passes both forms to the
 * shared two-scheme screenshot helper. Flag support is forced inside the tests, and the fixture's
 * TearDown clears that override.
 */
#include "Vemra/Views/Apps/MarketSwitcher.h"
#include "Vemra/Views/Components/StorefrontText.h"

#include "Vemra/Views/Components/SegmentedControl.h"

#include "AppsViewTestSupport.h"

#include <QComboBox>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using AppStoreClient::Storefront;
using Item = MarketSwitcher::Item;

namespace {

// Dereferences each lookup without a check, so every code passed in must exist in the storefront
// table.
QList<Storefront> markets(const QStringList &codes) {
    QList<Storefront> result;
    for (const QString &code : codes)
        result << *AppStoreClient::Storefronts::storefront(code);
    return result;
}

class MarketSwitcherTest : public ViewTest::ViewFixture {
protected:
    // Clears the forced flag setting before the base teardown, so a value forced in one test
    // cannot reach the next test.
    void TearDown() override {
        StorefrontText::overrideFlagSupport(std::nullopt);
        ViewFixture::TearDown();
    }
};

} // namespace

TEST_F(MarketSwitcherTest, SegmentsUpToThreeMarketsThenAMenu) {
    StorefrontText::overrideFlagSupport(false);
    // The all-markets item has no code. In segment form it carries a help text as its third field;
    // in menu form that field is empty.
    const Item all{"All markets", std::nullopt, "Every market this app is tracked in", false};
    const Item allInMenu{"All markets", std::nullopt, std::nullopt, false};
    // In segment form, only a market that is both present and listed as unresearched gets the
    // third field "Not researched yet" and the last field set to true. An unresearched code with
    // no matching market is ignored.
    struct Case { QStringList codes; QSet<QString> unresearched; QList<Item> items; };
    const Case cases[] = {
        {{}, {}, {all}},
        {{"us"}, {}, {all, {"US", "us", "Researched", false}}},
        // An unresearched code that is not among the markets changes nothing.
        {{"us", "de", "gb"}, {"de", "fr"},
         {all, {"US", "us", "Researched", false}, {"DE", "de", "Not researched yet", true},
          {"GB", "gb", "Researched", false}}},
        // The menu form marks nothing.
        {{"us", "de", "gb", "fr"}, {"de"},
         {allInMenu, {"US", "us", std::nullopt, false}, {"DE", "de", std::nullopt, false},
          {"GB", "gb", std::nullopt, false}, {"FR", "fr", std::nullopt, false}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.codes.join(',').toStdString());
        // items() is checked on its own first. The widget must then be a menu exactly when there
        // are more than three codes (four in the last case), with one menu row or one segment per
        // expected item.
        EXPECT_EQ(MarketSwitcher::items(markets(c.codes), c.unresearched), c.items);
        MarketSwitcher switcher(std::nullopt, markets(c.codes), c.unresearched);
        EXPECT_EQ(switcher.isMenu(), c.codes.size() > 3);
        if (switcher.isMenu()) {
            ASSERT_NE(switcher.menu(), nullptr);
            EXPECT_EQ(switcher.segmentedControl(), nullptr);
            EXPECT_EQ(switcher.menu()->count(), c.items.size());
        } else {
            ASSERT_NE(switcher.segmentedControl(), nullptr);
            EXPECT_EQ(switcher.segmentedControl()->segments().size(), c.items.size());
            EXPECT_EQ(switcher.segmentedControl()->accessibleName(), "Market");
        }
        // The tooltip is the same in both forms.
        EXPECT_EQ(switcher.toolTip(), "Which market the table shows and the actions work on");
    }
    // With flags allowed, a market's title gains a flag before its code. Index 1 is used because
    // index 0 is always the all-markets item.
    StorefrontText::overrideFlagSupport(true);
    EXPECT_EQ(MarketSwitcher::items(markets({"de"}), {})[1].title, QString::fromUtf8("\U0001F1E9\U0001F1EA DE"));
}

TEST_F(MarketSwitcherTest, ChoosingWritesTheCodeOrNothingForAllMarkets) {
    // Buttons are indexed like items: 0 is all markets, 1 is us and 2 is de. Clicking 2 and then 0
    // should write "de" and then nullopt.
    MarketSwitcher segmented(std::nullopt, markets({"us", "de"}));
    showWindow(segmented);
    QSignalSpy written(&segmented, &MarketSwitcher::selectionWritten);
    const auto buttons = segmented.segmentedControl()->segmentButtons();
    QTest::mouseClick(buttons[2], Qt::LeftButton);
    QTest::mouseClick(buttons[0], Qt::LeftButton);
    ASSERT_EQ(written.size(), 2);
    EXPECT_EQ(written[0][0].value<std::optional<QString>>(), "de");
    EXPECT_EQ(written[1][0].value<std::optional<QString>>(), std::nullopt);

    // The menu rows follow the same order, so the initial "de" sits at row 2, after all markets
    // and us.
    MarketSwitcher menu(QString("de"), markets({"us", "de", "gb", "fr"}));
    showWindow(menu);
    EXPECT_EQ(menu.menu()->currentIndex(), 2);
    QSignalSpy chosen(&menu, &MarketSwitcher::selectionWritten);
    // The activated signal is emitted directly to stand in for a user's pick. Row 4 is fr, and row
    // 0 writes nullopt.
    emit menu.menu()->activated(4);
    emit menu.menu()->activated(0);
    ASSERT_EQ(chosen.size(), 2);
    EXPECT_EQ(chosen[0][0].value<std::optional<QString>>(), "fr");
    EXPECT_EQ(chosen[1][0].value<std::optional<QString>>(), std::nullopt);
    // A code that is not offered is shown as no choice, and not corrected.
    menu.setSelection(QString("jp"));
    // setSelection is not a user choice, so the spy count stays at 2 even though the menu now
    // shows no row.
    EXPECT_EQ(menu.menu()->currentIndex(), -1);
    EXPECT_EQ(menu.selection(), "jp");
    EXPECT_EQ(chosen.size(), 2);
    // Fewer markets turn the menu into segments.
    menu.setMarkets(markets({"us"}));
    EXPECT_FALSE(menu.isMenu());
    EXPECT_EQ(menu.segmentedControl()->selection(), QVariant("jp"));
}

TEST_F(MarketSwitcherTest, Screenshots) {
    // Three markets with gb unresearched and de selected give the segment form. The prepare step
    // checks that the segmented control is shown and holds de before the picture is taken.
    AppsViewTest::screenshots("market-switcher-segments", [] {
        return new MarketSwitcher(QString("de"), markets({"us", "de", "gb"}), {"gb"});
    }, [](QWidget &widget) {
        auto &switcher = static_cast<MarketSwitcher &>(widget);
        EXPECT_FALSE(switcher.isMenu());
        EXPECT_TRUE(switcher.segmentedControl()->isVisibleTo(&switcher));
        EXPECT_EQ(switcher.segmentedControl()->selection(), QVariant("de"));
    });
    // Five markets give the menu form. The prepare step checks that the menu, rather than
    // segments, is the visible child.
    AppsViewTest::screenshots("market-switcher-menu", [] {
        return new MarketSwitcher(std::nullopt, markets({"us", "de", "gb", "fr", "jp"}));
    }, [](QWidget &widget) {
        auto &switcher = static_cast<MarketSwitcher &>(widget);
        EXPECT_TRUE(switcher.isMenu());
        EXPECT_TRUE(switcher.menu()->isVisibleTo(&switcher));
    });
}
