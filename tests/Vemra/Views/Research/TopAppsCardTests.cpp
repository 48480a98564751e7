// The top apps card: five results, then all of them; the own app outlined.
#include "Vemra/Views/Research/TopAppsCard.h"

#include "Vemra/Tracking/TopAppsWriter.h"

#include "../ViewTestSupport.h"

#include "Platform/Clock.h"

#include <QLabel>
#include <QAbstractButton>
#include <QApplication>
#include <QVBoxLayout>
#include <QTest>

using namespace Vemra;

namespace {

// Entry i gets id 700 + i, the name "App number i" and the maker "Maker i". Its rating count is
// 1000 * i, except when i is a multiple of 3, where it has none.
std::vector<TopAppEntry> entries(int count) {
    std::vector<TopAppEntry> result;
    for (int i = 1; i <= count; ++i)
        result.push_back({700 + i, QStringLiteral("App number %1").arg(i), QStringLiteral("Maker %1").arg(i),
                          std::nullopt, i % 3 ? std::optional<qint64>(1000 * i) : std::nullopt});
    return result;
}

// The top apps of "photo editor" as the app keeps them (TopAppsWriter) from
// an App Store answer of 250 results: the user's app, Lumen Photo (703), third;
// one new app with no ratings yet.
std::vector<TopAppEntry> storedTopApps(const QDateTime &fetchedAt) {
    // Ids run from 701 to 950 in rank order. The ten named apps take the first ten places, and the
    // rest get generic names with 40 + i ratings.
    AppStoreClient::SearchRanking ranking;
    ranking.term = "photo editor";
    ranking.storefront = AppStoreClient::Storefronts::unitedStates();
    ranking.fetchedAt = fetchedAt;
    const struct {
        const char *name, *developer;
        std::optional<qint64> ratings;
    } top[] = {{"Pixa Photo Editor", "Pixa Labs", 184'233}, {"Glow Camera & Filters", "Glow Labs", 96'120},
               {"Lumen Photo", "Lumen Works", 2'310},       {"Vivid Photo Editor", "Vivid Labs", 41'877},
               {"Prism Photo Lab", "Prism Labs", 12'044},   {"Mosaic Collage Maker", "Mosaic Labs", 7'415},
               {"Nova Retouch", "Nova Labs", std::nullopt}, {"Canvas Pic Art", "Canvas Labs", 3'902},
               {"Focus Photo Studio", "Focus Labs", 1'268}, {"Aura Effects", "Aura Labs", 655}};
    for (qint64 i = 0; i < 250; ++i) {
        AppStoreClient::AppSummary listing;
        listing.id = 701 + i;
        listing.name = i < 10 ? QString::fromUtf8(top[i].name) : QStringLiteral("Photo app %1").arg(i + 1);
        listing.developer = i < 10 ? QString::fromUtf8(top[i].developer) : QStringLiteral("Maker %1").arg(i + 1);
        listing.ratingCount = i < 10 ? top[i].ratings : std::optional<qint64>(40 + i);
        ranking.appIDs << listing.id;
        ranking.apps.insert(listing.id, listing);
    }
    ranking.totalCount = 250;
    // The entries come out through TopAppsWriter, so the card sees the list as it is stored.
    return TopAppsWriter::entries(ranking);
}

class TopAppsCardTest : public ViewTest::ViewFixture {
protected:
    // The cards share this clock, and age texts are measured against its now.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
};

} // namespace

// Zero entries give the generic title, no rows and the empty placeholder. One to five show every
// entry with no button. Above five the title stays "Top 5", five rows show, and the button reads
// "Show all N". Clicking shows every entry, and the button turns to "Show top 5"; a second click
// returns to five.
TEST_F(TopAppsCardTest, ShowsFiveThenAllWithTitleAndButton) {
    const struct {
        int count;
        QString title;
        int rows;
        QString button;   // empty: no button
    } cases[] = {
        {0, "Top apps for this keyword", 0, {}},
        {1, "Top 1 for this keyword", 1, {}},
        {5, "Top 5 for this keyword", 5, {}},
        {6, "Top 5 for this keyword", 5, "Show all 6"},
        {10, "Top 5 for this keyword", 5, "Show all 10"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.count);
        TopAppsCard card(entries(c.count), 0, std::nullopt, clock);
        EXPECT_EQ(card.titleText(), c.title);
        EXPECT_EQ(card.resultRows().size(), c.rows);
        const QWidget *empty = card.findChild<QWidget *>("topAppsCard.empty");
        // The placeholder is found by object name and is visible only for an empty list.
        EXPECT_EQ(empty && !empty->isHidden(), c.count == 0);
        ASSERT_EQ(card.toggleButton() != nullptr, !c.button.isEmpty());
        // Without a button there is nothing to toggle, so the case ends here.
        if (!card.toggleButton())
            continue;
        EXPECT_EQ(card.toggleButton()->text(), c.button);
        QTest::mouseClick(card.toggleButton(), Qt::LeftButton);
        EXPECT_EQ(card.resultRows().size(), c.count);
        EXPECT_EQ(card.titleText(), c.title);   // the count stays at most 5
        EXPECT_EQ(card.toggleButton()->text(), "Show top 5");
        QTest::mouseClick(card.toggleButton(), Qt::LeftButton);
        EXPECT_EQ(card.resultRows().size(), 5);
    }
}

// A list stored again reaches the same card: "Show all" stays while there is more than five.
TEST_F(TopAppsCardTest, NewInputsKeepShowAll) {
    TopAppsCard card(entries(10), 0, std::nullopt, clock);
    QAbstractButton *toggle = card.toggleButton();
    ASSERT_TRUE(toggle);
    // The card is switched to show all before new content arrives.
    toggle->click();
    const struct {
        int count;
        int rows;
        bool button;
        QString empty;   // "shown" or "hidden"
    } steps[] = {
        {8, 8, true, "hidden"},   // still all of them
        {3, 3, false, "hidden"},
        {0, 0, false, "shown"},
        {10, 10, true, "hidden"},   // all again: the user asked for all
    };
    for (const auto &step : steps) {
        SCOPED_TRACE(step.count);
        // Own id 702 is the second entry, so index 1 should be outlined.
        card.setContent(entries(step.count), 702, clock->now());
        EXPECT_EQ(card.resultRows().size(), step.rows);
        EXPECT_EQ(card.toggleButton() != nullptr, step.button);
        EXPECT_EQ(card.findChild<QWidget *>("topAppsCard.empty")->isHidden(), step.empty == "hidden");
        EXPECT_TRUE(card.showsAll());
    }
    // The same button object comes back once the list grows past five again.
    EXPECT_EQ(card.toggleButton(), toggle);
    EXPECT_EQ(card.toggleButton()->text(), "Show top 5");
    EXPECT_TRUE(TopAppsCard::isOutlined(card.resultRows().at(1)));
}

// Exactly 1 takes the singular "rating"; 0 and 2 take the plural.
TEST_F(TopAppsCardTest, RatingCountsReadAsEnglish) {
    std::vector<TopAppEntry> list;
    for (qint64 n : {0, 1, 2})
        list.push_back({800 + n, QStringLiteral("App"), QStringLiteral("Maker"), std::nullopt, n});
    TopAppsCard card(list, 0, std::nullopt, clock);
    const char *expected[] = {"0 ratings", "1 rating", "2 ratings"};
    ASSERT_EQ(card.resultRows().size(), 3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(card.resultRows()[i]->findChild<QLabel *>("topAppsCard.ratings")->text(), expected[i]);
}

TEST_F(TopAppsCardTest, OutlinesTheOwnAppWhereverItRanksAndShowsAgeAndRatingsOnlyWhenKnown) {
    // Own app 707 ranks seventh, so none of the first five is outlined. After setShowsAll exactly
    // one row, index 6, is. The fetch time two days before now reads "2 days ago".
    TopAppsCard card(entries(10), 707, clock->now().addDays(-2), clock);
    for (QWidget *row : card.resultRows())
        EXPECT_FALSE(TopAppsCard::isOutlined(row));   // seventh: not shown yet
    card.setShowsAll(true);
    QList<bool> outlined;
    for (QWidget *row : card.resultRows())
        outlined << TopAppsCard::isOutlined(row);
    EXPECT_EQ(outlined.indexOf(true), 6);
    EXPECT_EQ(outlined.count(true), 1);
    EXPECT_EQ(card.ageText(), "2 days ago");
    // Entries 3, 6 and 9 carry no rating count.
    EXPECT_EQ(card.resultRows()[2]->findChild<QWidget *>("topAppsCard.ratings"), nullptr);
    EXPECT_NE(card.resultRows()[3]->findChild<QWidget *>("topAppsCard.ratings"), nullptr);

    // Without a fetch time the age text is empty and its label is hidden. Own id 0 outlines
    // nothing.
    TopAppsCard noOwn(entries(3), 0, std::nullopt, clock);
    EXPECT_TRUE(noOwn.ageText().isEmpty());
    EXPECT_FALSE(noOwn.findChild<QWidget *>("topAppsCard.age")->isVisibleTo(&noOwn));
    for (QWidget *row : noOwn.resultRows())
        EXPECT_FALSE(TopAppsCard::isOutlined(row));
}

// Each scheme sets both the appearance override and the widget palette before building the cards.
// The ten-app card uses the stored list with own app 703; the empty card has no entries and no
// fetch time.
TEST_F(TopAppsCardTest, Screenshots) {
    for (auto scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        const QString suffix = scheme == ColorScheme::light ? "light" : "dark";
        // Ten stored three hours ago, and no stored list at all (no fetch time either).
        const QDateTime fetchedAt = clock->now().addSecs(-3 * 3600);
        for (const auto &[name, count, own] : {std::tuple{"ten", 10, 703}, std::tuple{"empty", 0, 0}}) {
            QWidget frame;
            frame.setAutoFillBackground(true);
            auto *layout = new QVBoxLayout(&frame);
            auto *card = new TopAppsCard(count ? storedTopApps(fetchedAt) : std::vector<TopAppEntry>{}, own,
                                         count ? std::optional<QDateTime>(fetchedAt) : std::nullopt, clock);
            layout->addWidget(card);
            layout->addStretch(1);
            // The shorter frame fits the empty card's placeholder.
            showWindow(frame, {420, count ? 360 : 160});
            EXPECT_TRUE(ViewTest::laidOutWhole(frame)) << name;
            // The card starts collapsed, so at most five rows show.
            EXPECT_EQ(card->resultRows().size(), std::min(count, 5));
            EXPECT_TRUE(ViewTest::showsText(frame, card->titleText())) << name;
            EXPECT_EQ(card->ageText(), count ? "3 hours ago" : "");
            ViewTest::saveScreenshot(frame, QStringLiteral("research-topAppsCard-%1-%2").arg(name, suffix));
        }
    }
    // Light is restored afterwards so later tests do not inherit the dark scheme.
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));
}
