/*
 * Tests the keyword filter bar, first through its static rules and then as a widget. The static
 * rules cover how number text is parsed into a filter, how many criteria the badge counts, what
 * reset keeps and how the count reads. FilterBarTest's makeBar connects filterEdited back into
 * setFilter and copies each edit into owned. This imitates an owner that takes every edit back.
 * Tests read owned for what the bar sent and read the fields for what the bar shows afterwards.
 */
#include "Vemra/Views/Keywords/KeywordFilterBar.h"

#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Motion.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Vemra;
using NumberField = KeywordFilterBar::NumberField;

namespace {

class FilterBarTest : public ViewTest::ViewFixture {
protected:
    // A bar whose owner takes every edit back, as the keyword column does.
    std::unique_ptr<KeywordFilterBar> makeBar(KeywordFilterBar::Mode mode, KeywordFilter initial = {}) {
        // owned starts equal to the bar's initial filter so reset and edit checks compare against
        // the right start.
        owned = initial;
        // The two 12s are the shown and total counts, and the last 0 is the focus token the bar
        // starts with, which FocusTokenAndReturn relies on.
        auto bar = std::make_unique<KeywordFilterBar>(initial, 12, 12, mode,
                                                      KeywordFilterBar::CountLabel{"keyword", "keywords"}, 0);
        // The bar itself is the connection's context, so the lambda is dropped with the bar.
        // setFilter shows the stored value, so "12a" reads back as "12".
        QObject::connect(bar.get(), &KeywordFilterBar::filterEdited, bar.get(), [this, b = bar.get()](const KeywordFilter &f) {
            owned = f;
            ++edits;
            b->setFilter(f);
        });
        return bar;
    }
    // Selecting all and pressing Backspace clears the line through real key events before the new
    // text is typed a key at a time. An empty text therefore only clears the field.
    void type(QLineEdit *line, const QString &text) {
        line->setFocus();
        line->selectAll();
        QTest::keyClick(line, Qt::Key_Backspace);
        QTest::keyClicks(line, text);
    }

    KeywordFilter owned;
    int edits = 0;
};

} // namespace

// Characters other than ASCII digits are dropped, so "12a" gives 12, "-5" gives 5 and "1 000"
// gives 1000. Text with no ASCII digits, or a number beyond qint64, gives no bound, while the
// largest qint64 is kept.
TEST(KeywordFilterBarRules, NumberFieldsKeepOnlyTheNumbersTyped) {
    struct Case {
        QString typed;
        std::optional<qint64> stored;
    };
    const Case cases[] = {
        {"12a", 12},  {"-5", 5},   {"", std::nullopt},     {"abc", std::nullopt}, {" 7 ", 7},
        {"0", 0},     {"1 000", 1000},
        {"٣", std::nullopt},                       // an Arabic-Indic numeral is a number but no ASCII digit
        {"99999999999999999999", std::nullopt},     // beyond 64 bits
        {"9223372036854775807", std::numeric_limits<qint64>::max()},
    };
    // Every case is tried on every number field.
    for (const Case &c : cases)
        for (NumberField field : KeywordFilterBar::allNumberFields) {
            KeywordFilter start;
            // For the maxDifficulty field, typing replaces the existing 3 or removes it when
            // nothing is kept.
            start.maxDifficulty = 3;   // an existing bound is replaced or removed
            const KeywordFilter edited = KeywordFilterBar::withNumberText(start, field, c.typed);
            // The start filter with only this field cleared.
            const KeywordFilter expected = KeywordFilterBar::withNumberText(start, field, QString());
            EXPECT_EQ(KeywordFilterBar::numberText(edited, field),
                      c.stored ? QString::number(*c.stored) : QString()) << c.typed.toStdString();
            // Nothing but that one field changes.
            KeywordFilter other = edited;
            // Clearing the edited field must give back exactly the start with that field cleared,
            // so no other member was touched.
            other = KeywordFilterBar::withNumberText(other, field, QString());
            EXPECT_EQ(other, expected);
        }
    // Each field writes its own member.
    EXPECT_EQ(KeywordFilterBar::withNumberText({}, NumberField::minOpportunity, "40").minOpportunity, 40);
    EXPECT_EQ(KeywordFilterBar::withNumberText({}, NumberField::maxRank, "40").maxRank, 40);
}

// Search text and market add nothing to the badge, but search text alone still makes the filter
// active. minPopularity and includesUnranked = false count 2. Both rank bounds together count as
// one, giving 3. The six criteria after that bring the count to 9.
TEST(KeywordFilterBarRules, BadgeCountsCriteriaButNotTextOrMarket) {
    KeywordFilter filter;
    filter.text = "photo";
    filter.marketCode = "de";
    EXPECT_EQ(KeywordFilterBar::activeFilterCount(filter), 0);
    EXPECT_TRUE(filter.isActive());
    filter.minPopularity = 20;
    filter.includesUnranked = false;
    EXPECT_EQ(KeywordFilterBar::activeFilterCount(filter), 2);
    filter.minRank = 1;
    filter.maxRank = 10;   // one for both bounds
    EXPECT_EQ(KeywordFilterBar::activeFilterCount(filter), 3);
    filter.wordCount = KeywordFilter::WordCount::two;
    filter.source = KeywordDiscovery::CandidateSource::title;
    filter.maxDifficulty = 50;
    filter.minOpportunity = 10;
    filter.includesBrandLike = true;
    filter.onlyCompetitorGaps = true;
    EXPECT_EQ(KeywordFilterBar::activeFilterCount(filter), 9);

    // Reset keeps the market and returns every other member to its default.
    const KeywordFilter cleared = KeywordFilterBar::reset(filter);
    KeywordFilter expected;
    expected.marketCode = "de";
    EXPECT_EQ(cleared, expected);
}

// Equal counts read "N nouns". Otherwise the text reads "shown of total". The noun is singular
// when the total is 1, whatever the shown count.
TEST(KeywordFilterBarRules, CountText) {
    const KeywordFilterBar::CountLabel keywords{"keyword", "keywords"}, suggestions{"suggestion", "suggestions"};
    EXPECT_EQ(KeywordFilterBar::countText(12, 12, keywords), "12 keywords");
    EXPECT_EQ(KeywordFilterBar::countText(5, 12, keywords), "5 of 12 keywords");
    EXPECT_EQ(KeywordFilterBar::countText(0, 0, suggestions), "0 suggestions");
    EXPECT_EQ(KeywordFilterBar::countText(0, 3, keywords), "0 of 3 keywords");
    // The noun agrees with the total.
    EXPECT_EQ(KeywordFilterBar::countText(1, 1, suggestions), "1 suggestion");
    EXPECT_EQ(KeywordFilterBar::countText(0, 1, keywords), "0 of 1 keyword");
    EXPECT_EQ(KeywordFilterBar::countText(1, 2, keywords), "1 of 2 keywords");
}

// Each keystroke goes through the owner and back, so the fields show the stored numbers, not the
// typed text.
TEST_F(FilterBarTest, TypingWritesTheFilterAndShowsWhatWasStored) {
    auto bar = makeBar(KeywordFilterBar::Mode::tracking);
    showWindow(*bar, {760, 140});
    QTest::mouseClick(bar->filterButton(), Qt::LeftButton);
    animations->advance(300);
    ASSERT_TRUE(bar->panel()->isVisible());

    type(bar->numberField(NumberField::minRank), "12a");
    EXPECT_EQ(owned.minRank, 12);
    EXPECT_EQ(bar->numberField(NumberField::minRank)->text(), "12");
    type(bar->numberField(NumberField::maxPopularity), "-5");
    EXPECT_EQ(owned.maxPopularity, 5);
    EXPECT_EQ(bar->numberField(NumberField::maxPopularity)->text(), "5");
    // The badge counts the rank criterion once and the popularity criterion once.
    EXPECT_EQ(bar->badgeText(), "2");
    type(bar->numberField(NumberField::minRank), "");
    EXPECT_EQ(owned.minRank, std::nullopt);
    EXPECT_EQ(bar->badgeText(), "1");

    // The bar stores the search text untrimmed; trimming is left to the filter's matching.
    type(bar->searchField(), " fit");
    EXPECT_EQ(owned.text, " fit");   // untrimmed, as typed
    EXPECT_EQ(bar->numberField(NumberField::minDifficulty)->accessibleName(), "Minimum");
    EXPECT_EQ(bar->numberField(NumberField::maxDifficulty)->accessibleName(), "Maximum");
}

// The initial filter has search text, research switches and a rank bound in the "de" market; reset
// must clear all but the market.
TEST_F(FilterBarTest, ResetKeepsTheMarketAndClearsTheRest) {
    KeywordFilter initial;
    initial.marketCode = "de";
    initial.text = "photo";
    initial.includesBrandLike = true;
    initial.onlyCompetitorGaps = true;
    initial.minRank = 3;
    auto bar = makeBar(KeywordFilterBar::Mode::research, initial);
    bar->setCounts(3, 12);
    showWindow(*bar, {760, 140});
    EXPECT_EQ(bar->countLabel()->text(), "3 of 12 keywords");
    ASSERT_TRUE(bar->resetButton()->isVisible());

    QTest::mouseClick(bar->resetButton(), Qt::LeftButton);
    KeywordFilter expected;
    expected.marketCode = "de";
    EXPECT_EQ(owned, expected);
    EXPECT_EQ(bar->searchField()->text(), "");
    animations->advance(300);
    EXPECT_FALSE(bar->resetButton()->isVisible());
    // The panel was never opened in this test, and reset does not open it.
    EXPECT_FALSE(bar->panel()->isVisible());   // the panel stays as it was

    // A filter with only a search text is active: "Reset" but no badge.
    type(bar->searchField(), "x");
    animations->advance(300);
    EXPECT_TRUE(bar->resetButton()->isVisible());
    EXPECT_EQ(bar->badgeText(), "");
}

// Tracking mode has rank fields and the unranked switch; research mode has neither, but has the
// gaps switch, a wider search field and its own placeholder.
TEST_F(FilterBarTest, EachModeOffersItsOwnControls) {
    auto tracking = makeBar(KeywordFilterBar::Mode::tracking);
    EXPECT_EQ(tracking->searchField()->placeholderText(), "Search");
    EXPECT_EQ(tracking->searchField()->width(), 170);
    EXPECT_TRUE(tracking->numberField(NumberField::minRank));
    EXPECT_TRUE(tracking->findChild<QCheckBox *>("showUnranked"));
    EXPECT_FALSE(tracking->findChild<QCheckBox *>("gapsOnly"));

    auto research = makeBar(KeywordFilterBar::Mode::research);
    EXPECT_EQ(research->searchField()->placeholderText(), "Search or check a keyword");
    EXPECT_EQ(research->searchField()->width(), 230);
    EXPECT_FALSE(research->numberField(NumberField::minRank));
    EXPECT_FALSE(research->numberField(NumberField::maxRank));
    EXPECT_FALSE(research->findChild<QCheckBox *>("showUnranked"));
    auto *gaps = research->findChild<QCheckBox *>("gapsOnly");
    ASSERT_TRUE(gaps);
    showWindow(*research, {760, 140});
    // Opens the panel before the click, so the checkbox is shown and takes the click.
    research->setExpanded(true);
    animations->advance(300);
    gaps->click();
    EXPECT_TRUE(owned.onlyCompetitorGaps);

    auto *words = research->findChild<QComboBox *>("wordCountPicker");
    ASSERT_TRUE(words);
    EXPECT_EQ(words->itemText(3), "3+ words");
    EXPECT_EQ(words->accessibleName(), "Words");
}

// The source picker exists only in research mode.
TEST_F(FilterBarTest, ResearchModePicksTheSource) {
    EXPECT_EQ(makeBar(KeywordFilterBar::Mode::tracking)->findChild<QComboBox *>("sourcePicker"), nullptr);
    auto bar = makeBar(KeywordFilterBar::Mode::research);
    showWindow(*bar, {760, 140});
    bar->setExpanded(true);
    animations->advance(300);
    auto *source = bar->findChild<QComboBox *>("sourcePicker");
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->isVisible());
    EXPECT_EQ(source->accessibleName(), "Source");
    QStringList items;
    for (int i = 0; i < source->count(); ++i)
        items << source->itemText(i);
    EXPECT_EQ(items, (QStringList{"Any source", "Title", "Description", "Popular search", "Competitors"}));
    EXPECT_EQ(source->currentIndex(), 0);

    // Three presses of Down from index 0 reach "Popular search", which is stored as the
    // autocomplete source and counts as one badge criterion.
    source->setFocus();
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(source, Qt::Key_Down);
    EXPECT_EQ(owned.source, KeywordDiscovery::CandidateSource::autocomplete);
    EXPECT_EQ(bar->badgeText(), "1");
    EXPECT_TRUE(bar->resetButton()->isVisibleTo(bar.get()));
    // Appearance and the palette are shared by the whole application, so after the screenshots
    // they are set back to light for the tests that follow.
    for (const ColorScheme scheme : {ColorScheme::light, ColorScheme::dark}) {
        Appearance::shared().setSchemeOverride(scheme);
        QApplication::setPalette(Appearance::widgetPalette(scheme));
        animations->advance(300);
        ViewTest::saveScreenshot(*bar, QStringLiteral("keywords-research-filter-source-") +
                                           (scheme == ColorScheme::light ? "light" : "dark"));
    }
    Appearance::shared().setSchemeOverride(ColorScheme::light);
    QApplication::setPalette(Appearance::widgetPalette(ColorScheme::light));

    // The owner's filter shows; "Reset" clears the source with the rest.
    KeywordFilter competitors = owned;
    competitors.source = KeywordDiscovery::CandidateSource::competitorTitle;
    // A filter pushed by the owner moves the picker, and reset then sends a filter with no source,
    // which the owner writes back so the picker returns to index 0.
    bar->setFilter(competitors);
    EXPECT_EQ(source->currentText(), "Competitors");
    bar->resetButton()->click();
    EXPECT_FALSE(owned.source);
    EXPECT_EQ(source->currentIndex(), 0);
}

TEST_F(FilterBarTest, FocusTokenAndReturn) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new QLineEdit;
    layout->addWidget(other);
    // The window's layout takes the bar over, so the unique_ptr gives up ownership and the window
    // deletes the bar.
    auto *bar = makeBar(KeywordFilterBar::Mode::tracking).release();
    layout->addWidget(bar);
    showWindow(window, {760, 200});
    window.activateWindow();
    other->setFocus();
    // Only a token that differs from the last one moves the focus to the search field.
    bar->setFocusToken(0);   // the value it was made with: nothing
    EXPECT_FALSE(bar->searchField()->hasFocus());
    bar->setFocusToken(1);
    EXPECT_TRUE(bar->searchField()->hasFocus());

    QSignalSpy submitted(bar, &KeywordFilterBar::submitted);
    // Return in the search field emits submitted exactly once.
    QTest::keyClick(bar->searchField(), Qt::Key_Return);
    EXPECT_EQ(submitted.count(), 1);
}

// The panel opens with a scale from 0.98 normally and from 1.0 under reduce motion, so it only
// fades. The button's tooltip follows whether the panel is shown.
TEST_F(FilterBarTest, PanelAndResetFadeWithoutScaleUnderReduceMotion) {
    for (bool reduce : {false, true}) {
        Appearance::shared().setReduceMotionOverride(reduce);
        auto bar = makeBar(KeywordFilterBar::Mode::tracking);
        showWindow(*bar, {760, 140});
        QTest::mouseClick(bar->filterButton(), Qt::LeftButton);
        auto *effect = qobject_cast<TransitionEffect *>(bar->panel()->graphicsEffect());
        ASSERT_TRUE(effect);
        EXPECT_EQ(effect->transition().scaleFrom, reduce ? 1.0 : 0.98);
        EXPECT_EQ(bar->filterButton()->toolTip(), "Hide the filters");
        animations->advance(300);
        EXPECT_TRUE(bar->panel()->isVisible());
        QTest::mouseClick(bar->filterButton(), Qt::LeftButton);
        animations->advance(300);
        EXPECT_FALSE(bar->panel()->isVisible());
        EXPECT_EQ(bar->filterButton()->toolTip(), "Show the filters");
    }
}
