// The cards of the insights tab as widgets: what they show, what their
// controls do.
#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Insights/AsoBasicsCard.h"
#include "Vemra/Views/Insights/InsightCard.h"
#include "Vemra/Views/Insights/InsightsRules.h"
#include "Vemra/Views/Insights/MetadataAuditCard.h"
#include "Vemra/Views/Insights/MetadataPlanCard.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

using namespace Vemra;
using Insights::MetadataPlan;
using ViewTest::child;

namespace {

// Widget fixture for the insights cards, with text lookup helpers, a US storefront and a virtual
// clock shared by the plan cards.
class InsightsCardTest : public ViewTest::ViewFixture {
protected:
    // Collects the text of every TextLabel below root that has the given object name, in
    // findChildren order.
    static QStringList texts(const QWidget &root, const QString &objectName) {
        QStringList result;
        for (const auto *label : root.findChildren<TextLabel *>(objectName))
            result << label->text();
        return result;
    }
    // Collects the text of every PillBadge below root, whatever its name; callers pass a container
    // found by name.
    static QStringList chipTexts(const QWidget *root) {
        QStringList result;
        for (const auto *chip : root->findChildren<PillBadge *>())
            result << chip->text();
        return result;
    }
    // A placement with a fixed middle value of 70, so the tests differ only by term and reason.
    static MetadataPlan::Placement placed(const QString &term, const QString &reason = "Strong and yours.") {
        return {term, 70, reason};
    }
    // Returns false for a null widget, so a child that was never created reads as not visible;
    // isVisibleTo also ignores whether the window itself is shown.
    static bool visible(const QWidget *widget) { return widget && widget->isVisibleTo(widget->window()); }

    AppStoreClient::Storefront us = InsightsRules::storefront("us");
    // A virtual clock, so nothing the plan card shows depends on the real time.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
};

} // namespace

// --- advice and basics ---------------------------------------------------------

TEST_F(InsightsCardTest, AnInsightCardAsksTheColumnToShowItsFirstTerm) {
    std::vector<std::pair<QString, std::optional<QString>>> shown;
    // Records every request the card makes, so the test can check which term and code it passed.
    const auto show = [&](const QString &term, const std::optional<QString> &code) { shown.emplace_back(term, code); };

    Insights::Insight easy{Insights::InsightKind::easyEntry, 80, "Easy way in", "Few strong apps.", {},
                           {"focus timer", "pomodoro"}, QString("de")};
    InsightCard card(easy, show);
    showWindow(card, {420, 140});
    // An easy-entry card always offers "Track it", with or without terms.
    EXPECT_EQ(card.actionButton()->text(), "Track it");
    EXPECT_EQ(child<TextLabel>(card, "insightCard.title")->text(), "Easy way in");
    // The storefront code "de" is displayed upper-cased.
    EXPECT_EQ(child<StorefrontLabel>(card, "insightCard.storefront")->displayedCode(), "DE");
    // A click passes only the first of the two terms, and the code as carried, in lower case.
    QTest::mouseClick(card.actionButton(), Qt::LeftButton);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, "focus timer");
    EXPECT_EQ(shown[0].second, "de");

    // Without terms or storefront: "Open tracking", the empty term, no label.
    Insights::Insight stale{Insights::InsightKind::staleData, 10, "Old numbers", "Refresh.", {}, {}, std::nullopt};
    InsightCard staleCard(stale, show);
    EXPECT_EQ(staleCard.actionButton()->text(), "Open tracking");
    // With no storefront the card creates no storefront label at all.
    EXPECT_EQ(staleCard.findChild<StorefrontLabel *>(), nullptr);
    staleCard.performAction();
    // A card without terms still calls back, with an empty term and no code.
    EXPECT_EQ(shown.back().first, "");
    EXPECT_EQ(shown.back().second, std::nullopt);

    // A code outside the table: its flag, the code as carried, the upper-cased code as its name.
    Insights::Insight foreign{Insights::InsightKind::marketGap, 10, "Elsewhere", "…", {}, {}, QString("xq")};
    // "xq" is not in the storefront table, yet the card still builds a label for it.
    InsightCard foreignCard(foreign, show);
    const auto *label = foreignCard.findChild<StorefrontLabel *>();
    ASSERT_NE(label, nullptr);
    // The flag is still produced from the unknown code.
    EXPECT_EQ(label->flag(), "\U0001F1FD\U0001F1F6");
    EXPECT_EQ(label->displayedCode(), "XQ");
    // With no country name to show, the tooltip falls back to the upper-cased code.
    EXPECT_EQ(label->toolTip(), "XQ");
}

TEST_F(InsightsCardTest, TheBasicsOpenOnAClickAndStartClosed) {
    AsoBasicsCard card;
    showWindow(card, {420, 400});
    EXPECT_FALSE(card.isExpanded());
    // Collapsed at start, the tips container is hidden.
    EXPECT_FALSE(card.tips()->isVisible());
    // A click on the header alone is enough to expand.
    QTest::mouseClick(card.header(), Qt::LeftButton);
    EXPECT_TRUE(card.isExpanded());
    EXPECT_TRUE(card.tips()->isVisible());
    QStringList shown;
    for (const auto *label : card.tips()->findChildren<TextLabel *>())
        shown << label->text();
    // The tips show exactly the rule list of basics, in the same order.
    EXPECT_EQ(shown, InsightsRules::basics());
    // The first tip states the 30-character title limit that limit(Field::name) also returns.
    EXPECT_TRUE(shown.first().startsWith("The title holds 30 characters."));
}

// --- the audit card --------------------------------------------------------------

TEST_F(InsightsCardTest, TheAuditCardCountsInvitesAndHints) {
    // Empty name, subtitle and keyword field, with no facts and no proposals.
    MetadataAuditCard card({"", "", ""}, us, {}, {}, {});
    showWindow(card, {520, 420});
    // Three empty fields: only the invitation below the divider.
    EXPECT_TRUE(visible(child(card, "auditCard.empty")));
    EXPECT_TRUE(card.findChildren<QWidget *>("auditCard.finding").isEmpty());
    EXPECT_TRUE(visible(child(card, "auditCard.hint")));
    // The header names the storefront's country, not its code.
    EXPECT_EQ(child<TextLabel>(card, "auditCard.header")->text(), "Your listing in United States");

    // A field of blanks counts as filled; the hint stays while the keyword field is blank.
    card.subtitleField()->setText("   ");
    // The invitation is checked only after the event queue has been processed; by then it is gone
    // entirely (findChild is null), not merely hidden.
    QCoreApplication::processEvents();
    EXPECT_EQ(card.findChild<QWidget *>("auditCard.empty"), nullptr);
    card.keywordField()->setPlainText(" \n ");
    // A keyword field holding only blanks and a line break still counts as empty for the hint.
    EXPECT_FALSE(card.findChild<TextLabel *>("auditCard.hint")->isHidden());
    card.keywordField()->setPlainText("habit");
    EXPECT_TRUE(card.findChild<TextLabel *>("auditCard.hint")->isHidden());

    const auto *nameCount = child<TextLabel>(card, "auditCard.name.count");
    card.nameField()->setText(QString(30, 'a'));
    // At exactly the limit the counter stays Muted; one character over turns it Danger.
    EXPECT_EQ(nameCount->text(), "30/30");
    EXPECT_EQ(nameCount->colorRole(), PaletteRole::Muted);
    card.nameField()->setText(QString(31, 'a'));
    EXPECT_EQ(nameCount->text(), "31/30");
    EXPECT_EQ(nameCount->colorRole(), PaletteRole::Danger);
    card.keywordField()->setPlainText(QString(101, 'k'));
    // The keyword field's limit is 100, so 101 characters turn its counter Danger.
    EXPECT_EQ(child<TextLabel>(card, "auditCard.keywords.count")->colorRole(), PaletteRole::Danger);
}

TEST_F(InsightsCardTest, TypingIsAnEditShowingAnOutsideChangeIsNot) {
    MetadataAuditCard card({"Tally", "", ""}, us, {}, {}, {});
    showWindow(card, {520, 420});
    QSignalSpy edited(&card, &MetadataAuditCard::edited);
    card.nameField()->setFocus();
    card.nameField()->end(false);
    // Four keystrokes (space, P, r, o) give four edited signals, one per change.
    QTest::keyClicks(card.nameField(), " Pro");
    EXPECT_EQ(edited.count(), 4);
    // The second signal argument carries the field's full new text.
    EXPECT_EQ(edited.last()[1].toString(), "Tally Pro");

    // An outside change that leaves the name as it is emits no edited signal, even though the
    // subtitle and keyword fields change.
    card.setListing({"Tally Pro", "Habits", "habit,streak"});   // the same name stays as it is
    EXPECT_EQ(edited.count(), 4);
    EXPECT_EQ(card.subtitleField()->text(), "Habits");
    EXPECT_EQ(card.keywordField()->toPlainText(), "habit,streak");
    // 9 is the length of "Tally Pro": the unchanged name was not reset, so the caret stayed at the
    // end.
    EXPECT_EQ(card.nameField()->cursorPosition(), 9);   // the caret was not moved
}

TEST_F(InsightsCardTest, ReturnAddsNoLineBreakToTheKeywordFieldWhichStillWraps) {
    MetadataAuditCard card({"Tally", "", ""}, us, {}, {}, {});
    showWindow(card, {520, 420});
    QSignalSpy edited(&card, &MetadataAuditCard::edited);
    QPlainTextEdit *field = card.keywordField();
    // The starting height of the keyword field, to compare against once a long text wraps.
    const int twoLines = field->height();
    field->setFocus();
    QTest::keyClicks(field, "habit,streak");
    // Return and Enter, each with and without Shift: four presses, none of which may add a line
    // break.
    for (const Qt::KeyboardModifiers modifiers : {Qt::KeyboardModifiers(), Qt::KeyboardModifiers(Qt::ShiftModifier)}) {
        QTest::keyClick(field, Qt::Key_Return, modifiers);
        QTest::keyClick(field, Qt::Key_Enter, modifiers);
    }
    QTest::keyClicks(field, ",goal");
    EXPECT_EQ(field->toPlainText(), "habit,streak,goal");
    EXPECT_EQ(edited.last()[1].toString(), "habit,streak,goal");
    // "habit,streak,goal" is 17 characters.
    EXPECT_EQ(child<TextLabel>(card, "auditCard.keywords.count")->text(), "17/100");
    // A long field still wraps onto more lines.
    QTest::keyClicks(field, QStringLiteral(",pomodoro,focus,timer,study,planner,routine,tracker,journal,meditation,sleep,water,reading,budget,fasting,running,yoga,steps"));
    // A taller field shows the text wrapped onto more lines, even though no line break was typed.
    EXPECT_GT(field->height(), twoLines);
}

TEST_F(InsightsCardTest, FindingsOfferChecksAndFillTheRoomLeft) {
    // "pomodoro" and "study" are unknown to the facts: one unchecked finding; the
    // field leaves room for the proposed words.
    MetadataAuditCard card({"Tally", "Habits", "pomodoro, study "}, us, {}, {}, {"timer", "focus"});
    showWindow(card, {560, 600});
    QSignalSpy checks(&card, &MetadataAuditCard::checkRequested);
    QSignalSpy edited(&card, &MetadataAuditCard::edited);

    const auto checkChips = card.findChildren<QAbstractButton *>("auditCard.checkChip");
    ASSERT_FALSE(checkChips.isEmpty());
    // Check chips are buttons, one per unknown term; the first names "pomodoro" in curly quotes.
    EXPECT_EQ(checkChips[0]->toolTip(), "Check \u2018pomodoro\u2019");
    QTest::mouseClick(checkChips[0], Qt::LeftButton);
    ASSERT_EQ(checks.count(), 1);
    // The click emits checkRequested with the term alone.
    EXPECT_EQ(checks[0][0].toString(), "pomodoro");

    auto *add = card.findChild<QAbstractButton *>("auditCard.addWords");
    ASSERT_NE(add, nullptr);
    // The button's title counts the proposals: two words.
    EXPECT_EQ(add->text(), "Add 2 words");
    QTest::mouseClick(add, Qt::LeftButton);
    // The trailing blank of the field is dropped, the inner one kept, and the words are appended
    // with bare commas.
    EXPECT_EQ(card.keywordField()->toPlainText(), "pomodoro, study,timer,focus");
    // Adding both words emits a single edited signal, not one per word.
    ASSERT_EQ(edited.count(), 1);
    EXPECT_EQ(edited[0][1].toString(), "pomodoro, study,timer,focus");
    QCoreApplication::processEvents();
    // The proposals are in the field now: no room-left finding offers them again.
    EXPECT_EQ(card.findChild<QAbstractButton *>("auditCard.addWords"), nullptr);
    // Chips of other kinds are not buttons.
    for (const auto *chip : card.findChildren<PillBadge *>("auditCard.chip"))
        EXPECT_EQ(qobject_cast<QAbstractButton *>(chip->parentWidget()), nullptr);
}

TEST_F(InsightsCardTest, AFilledListingWithoutFindingsIsAllClear) {
    // Fourteen distinct words the facts know, 97 characters: nothing wasted,
    // missing, unchecked or left over.
    Insights::AppFacts facts;
    facts.storefrontCodes = {"us"};
    QStringList words;
    // Letters a through n, fourteen in all, each known to the facts as a suggestion in "us".
    for (char c = 'a'; c < 'a' + 14; ++c) {
        words << QStringLiteral("word") + QChar(c) + QChar(c);
        facts.suggestions.append(Insights::KeywordFact::suggestion(words.last(), "us", 20, 40, 32));
    }
    MetadataAuditCard card({"Tally", "Daily", words.join(',')}, us, facts, {}, {});
    showWindow(card, {520, 400});
    EXPECT_TRUE(card.findings().isEmpty());
    // With no findings, the card shows the all-clear text instead.
    EXPECT_TRUE(visible(child(card, "auditCard.allClear")));
}

// --- the plan card -----------------------------------------------------------------

TEST_F(InsightsCardTest, TheEmptyPlanShowsOnlyItsHeaderAndText) {
    // The 30, 30 and 100 are the title, subtitle and keyword field limits used in the count labels
    // below.
    MetadataPlanCard card(MetadataPlan::empty(), "Tally", us, 30, 30, 100, clock);
    showWindow(card, {520, 200});
    EXPECT_EQ(child<TextLabel>(card, "planCard.header")->text(), "Metadata plan for United States");
    EXPECT_TRUE(visible(child(card, "planCard.empty")));
    // An empty plan offers no copy buttons at all.
    EXPECT_TRUE(card.findChildren<CopyButton *>().isEmpty());

    // Without a storefront, the header names no country and the card has no storefront label.
    MetadataPlanCard noMarket(MetadataPlan::empty(), "Tally", std::nullopt, 30, 30, 100, clock);
    EXPECT_EQ(child<TextLabel>(noMarket, "planCard.header")->text(), "Metadata plan");
    EXPECT_EQ(noMarket.findChild<StorefrontLabel *>(), nullptr);
}

TEST_F(InsightsCardTest, APlanWithOnlyLeftoversCountsTheBrandAndDisablesEmptyCopies) {
    MetadataPlan plan;
    for (const char *term : {"one", "two", "three", "four", "five", "six"})
        plan.leftovers.append(placed(term, QStringLiteral("Reason of %1.").arg(term)));
    MetadataPlanCard card(plan, "Tally", us, 30, 30, 100, clock);
    showWindow(card, {520, 600});
    // The brand alone counts: "Tally" is 5 of the 30, though no term is placed in the title.
    EXPECT_EQ(child<TextLabel>(card, "planCard.title.count")->text(), "5 / 30");
    EXPECT_EQ(child<CopyButton>(card, "planCard.title.copy")->copyText(), "Tally");
    // The title has no placed terms, so its "nothing placed" marker shows beside the brand.
    EXPECT_NE(card.findChild<QWidget *>("planCard.title.nothing"), nullptr);
    EXPECT_EQ(child<TextLabel>(card, "planCard.subtitle.count")->text(), "0 / 30");
    // Copy buttons with nothing to copy stay but are disabled.
    EXPECT_FALSE(child<CopyButton>(card, "planCard.subtitle.copy")->isEnabled());   // nothing to copy
    EXPECT_FALSE(child<CopyButton>(card, "planCard.keywords.copy")->isEnabled());
    EXPECT_NE(card.findChild<QWidget *>("planCard.keywords.nothing"), nullptr);
    EXPECT_EQ(chipTexts(child(card, "planCard.leftovers.chips")),
              (QStringList{"one", "two", "three", "four", "five"}));
    // The reason shown is the first leftover's.
    EXPECT_EQ(child<TextLabel>(card, "planCard.leftovers.reason")->text(), "Reason of one.");
}

TEST_F(InsightsCardTest, TheTitleCountsItsSeparatorsAsShown) {
    MetadataPlan plan;
    plan.title = {placed("habit tracker"), placed("daily goals")};
    plan.keywordField = {"timer", "focus"};
    plan.keywordFieldLength = 11;
    MetadataPlanCard card(plan, "Tally", us, 30, 30, 100, clock);
    showWindow(card, {520, 600});
    const auto *count = child<TextLabel>(card, "planCard.title.count");
    // "Tally – habit tracker – daily goals": 5 + 3 + 13 + 3 + 11 = 35, the separators counted as
    // shown.
    EXPECT_EQ(count->text(), "35 / 30");
    // An overrun in the plan is a Warning, where the audit counter shows Danger.
    EXPECT_EQ(count->colorRole(), PaletteRole::Warning);
    EXPECT_EQ(child<CopyButton>(card, "planCard.title.copy")->copyText(),
              "Tally \u2013 habit tracker \u2013 daily goals");
    EXPECT_EQ(chipTexts(child(card, "planCard.title.chips")), (QStringList{"habit tracker", "daily goals"}));
    // 11 is also the length of "timer,focus".
    EXPECT_EQ(child<TextLabel>(card, "planCard.keywords.count")->text(), "11 / 100");
    EXPECT_EQ(child<CopyButton>(card, "planCard.keywords.copy")->copyText(), "timer,focus");
    // With no leftovers, the leftovers section is not created at all.
    EXPECT_EQ(card.findChild<QWidget *>("planCard.leftovers"), nullptr);

    plan.title = {placed("habit tracker plus++ x")};   // "Tally – habit tracker plus++ x": 30
    MetadataPlanCard exact(plan, "Tally", us, 30, 30, 100, clock);
    EXPECT_EQ(child<TextLabel>(exact, "planCard.title.count")->text(), "30 / 30");
    // At exactly 30 of 30 the count stays Muted.
    EXPECT_EQ(child<TextLabel>(exact, "planCard.title.count")->colorRole(), PaletteRole::Muted);
}
