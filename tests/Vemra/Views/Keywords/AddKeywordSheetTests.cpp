/*
 * Tests the sheet that adds many keywords at once. It covers the static text rules, the add
 * button's count for the chosen country, saving through the store (a held write lock makes the
 * save fail), and the App Store hints shown as chips under the editor. AddKeywordSheetTest seeds
 * an app with two markets and one tracked term in each. SheetSuggestionTest builds the fixture in
 * scripted mode so hints can be set, held, released or failed. It advances virtual time past the
 * typing pause before the sheet asks for hints.
 */
#include "Vemra/Views/Keywords/AddKeywordSheet.h"

#include "Vemra/Views/Components/ActivitySpinner.h"
#include "Vemra/Views/Components/StorefrontText.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/Appearance.h"

#include "KeywordViewFixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSet>
#include <QTest>
#include <QTextDocumentFragment>

using namespace Vemra;
using KeywordViewTests::KeywordViewFixture;
using Sheet = AddKeywordSheet;
using Op = TestSupport::FakeAppStoreSearching::Operation;

namespace {

class AddKeywordSheetTest : public KeywordViewFixture {
protected:
    // The flag goes to the base fixture; only SheetSuggestionTest passes true, and its tests then
    // script hints through `scripted`.
    explicit AddKeywordSheetTest(bool scripted = false) : KeywordViewFixture(scripted) {}
    // Market "us" is listed first and "de" second. Each market already tracks one term: "photo
    // editor" in us, "collage" in de. The tests count on this to show that entries are filtered
    // per country.
    void SetUp() override {
        KeywordViewFixture::SetUp();
        app = addApp(11, "Lumen", {"us", "de"});
        addKeyword(app, "photo editor", "us");
        addKeyword(app, "collage", "de");
    }
    // Lists the stored keywords as "code:term" in the order the store reads them back, so
    // expectations name the seeded pair first and then the added terms.
    QStringList keywordsOf() {
        QStringList result;
        for (const Keyword &keyword : StoreTest::read(app.keywords(context())))
            result << keyword.storefrontCode + ":" + keyword.term;
        return result;
    }
    TrackedApp app;
};

class SheetSuggestionTest : public AddKeywordSheetTest {
protected:
    SheetSuggestionTest() : AddKeywordSheetTest(true) {}
    // Virtual time passes the typing pause only through this step. Setting text alone sends no
    // hint request until the clock advances and the queued events run.
    void wait(double seconds = 0.35) {
        clock->advance(seconds);
        TestSupport::drainEvents();
    }
};

} // namespace

TEST(AddKeywordSheetRules, CurrentLineAndNewEntries) {
    struct Line {
        QString text;
        QString line;
    };
    // Each text is paired with its current line, after the last separator; the cases cover \n,
    // \r\n, U+2028 and the vertical tab. Comparing trimmed values lets a line of blanks match an
    // empty expectation.
    const Line lines[] = {
        {"", ""},
        {"photo\n", "photo"},
        {"photo\r\n  Habit Tracker \t", "Habit Tracker"},
        {"a\u2028b", "b"},
        {"a\n \n", " "},   // a line of blanks is the current line (it trims to nothing)
        {"one\x0bTwo  words", "Two  words"},
    };
    for (const Line &l : lines)
        EXPECT_EQ(Sheet::currentLine(l.text).trimmed(), l.line.trimmed()) << l.text.toStdString();
    // The result itself comes back trimmed of tabs and spaces at both ends, not only in the
    // trimmed comparison above.
    EXPECT_EQ(Sheet::currentLine("x\n\t y z \t"), "y z");

    const QSet<QString> tracked{"photo editor"};
    // Entries split on commas and newlines. Case and runs of spaces fold, so "Habit  Tracker" and
    // "HABIT TRACKER" collapse to one "habit tracker". A term already tracked ("Photo  Editor"
    // against "photo editor") is dropped, and empty text gives no entries.
    EXPECT_EQ(Sheet::newEntries("", tracked), QStringList{});
    EXPECT_EQ(Sheet::newEntries("habit, tracker", tracked), (QStringList{"habit", "tracker"}));
    EXPECT_EQ(Sheet::newEntries("Habit  Tracker\nhabit tracker\nHABIT TRACKER", tracked), QStringList{"habit tracker"});
    EXPECT_EQ(Sheet::newEntries("photo editor\nPhoto  Editor", tracked), QStringList{});

    // A hint goes on a line of its own, always followed by a newline. An unfinished line such as
    // "hab" stays, and the hint goes below it.
    EXPECT_EQ(Sheet::appendedSuggestion("", "photo"), "photo\n");
    EXPECT_EQ(Sheet::appendedSuggestion("habit\n", "photo"), "habit\nphoto\n");
    EXPECT_EQ(Sheet::appendedSuggestion("hab", "photo"), "hab\nphoto\n");
    // Only the hint spelled exactly as the typed line is dropped: "Photo" differs in case from
    // "photo" and is kept.
    EXPECT_EQ(Sheet::suggestionsShown({"photo", "Photo", "photo editor"}, "photo"), (QStringList{"Photo", "photo editor"}));
}

// The add button counts new entries for the chosen country only. In us, "photo editor" is tracked,
// so collage, habit and tracker give 3. In de, collage is tracked and photo editor is new, again
// 3. With text "collage" alone in de the count is 0 and the button is disabled.
TEST_F(AddKeywordSheetTest, TheButtonCountsTheNewEntriesOfTheChosenCountry) {
    Sheet sheet(environment, app.persistentID, clock);
    EXPECT_EQ(sheet.storefront().code(), "us");   // the app's primary market
    EXPECT_EQ(sheet.addButton()->text(), "Add 0 keywords");
    EXPECT_FALSE(sheet.addButton()->isEnabled());
    sheet.setText("photo editor\ncollage\nhabit, tracker");
    EXPECT_EQ(sheet.entries(), (QStringList{"collage", "habit", "tracker"}));
    EXPECT_EQ(sheet.addButton()->text(), "Add 3 keywords");
    sheet.setStorefront(*AppStoreClient::Storefronts::storefront("de"));
    EXPECT_EQ(sheet.entries(), (QStringList{"photo editor", "habit", "tracker"}));
    sheet.setText("collage");
    EXPECT_FALSE(sheet.addButton()->isEnabled());   // every line already tracked there
}

// The picker lists the app's markets in the order they were added, so Key_Down moves from index 0
// (us) to 1 (de). Of "collage, photo editor" only one term is new in de, which gives the singular
// title. After the add, the new keyword is checked once in its own market.
TEST_F(AddKeywordSheetTest, TheCountryPickedInTheSheetReceivesTheKeywords) {
    Sheet sheet(environment, app.persistentID, clock);
    showWindow(sheet);
    // "Country" under the title: the app's markets first, its primary one chosen.
    auto *country = sheet.findChild<QComboBox *>("storefrontPicker.menu");
    ASSERT_NE(country, nullptr);
    EXPECT_TRUE(country->isVisible());
    EXPECT_EQ(country->accessibleName(), "Country");
    EXPECT_EQ(country->currentIndex(), 0);
    EXPECT_EQ(country->itemText(0), StorefrontText::flagAndCountry(*AppStoreClient::Storefronts::storefront("us")));
    EXPECT_EQ(country->itemText(1), StorefrontText::flagAndCountry(*AppStoreClient::Storefronts::storefront("de")));

    country->setFocus();
    QTest::keyClick(country, Qt::Key_Down);   // Germany
    sheet.editor()->setFocus();
    QTest::keyClicks(sheet.editor(), "collage, photo editor");
    EXPECT_EQ(sheet.addButton()->text(), "Add 1 keyword");   // collage is tracked in Germany already
    sheet.addButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(keywordsOf(), (QStringList{"us:photo editor", "de:collage", "de:photo editor"}));
    settle();
    EXPECT_EQ(searches(), QStringList{"photo editor@de"});
}

// Three entries come from two lines, but "photo editor" is tracked in us and skipped. Terms are
// stored in lower case and the trailing newline adds no empty entry. The add produces one buffered
// event for both keywords, and each new keyword gets one search once the queue settles.
TEST_F(AddKeywordSheetTest, AddingCreatesReportsChecksAndCloses) {
    Sheet sheet(environment, app.persistentID, clock);
    showWindow(sheet);
    const int events = bufferedEvents();
    sheet.setText("Habit Tracker\nsleep sounds, photo editor\n");
    sheet.addButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(keywordsOf(), (QStringList{"us:photo editor", "de:collage", "us:habit tracker", "us:sleep sounds"}));
    EXPECT_EQ(bufferedEvents(), events + 1);
    settle();
    EXPECT_EQ(searches(), (QStringList{"habit tracker@us", "sleep sounds@us"}));
}

// While the lock is held the save fails. The sheet stays open with the typed text untouched,
// nothing is stored, no event is buffered, the runner records an error message and no search
// starts.
TEST_F(AddKeywordSheetTest, AFailedSaveKeepsTheSheetOpenWithWhatWasTyped) {
    Sheet sheet(environment, app.persistentID, clock);
    showWindow(sheet);
    const int events = bufferedEvents();
    sheet.setText("habit tracker\nsleep sounds");
    {
        StoreTest::WriteLockHolder lock(context(), storePath);
        sheet.addButton()->click();
    }
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_EQ(sheet.text(), "habit tracker\nsleep sounds");
    EXPECT_EQ(keywordsOf(), (QStringList{"us:photo editor", "de:collage"}));
    EXPECT_EQ(bufferedEvents(), events);
    EXPECT_TRUE(runner->lastErrorMessage());
    settle();
    EXPECT_TRUE(searches().isEmpty());
    // The lock gone, the same press adds.
    sheet.addButton()->click();
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    EXPECT_EQ(keywordsOf().size(), 4);
}

// Escape rejects the dialog and the store keeps only the two seeded keywords.
TEST_F(AddKeywordSheetTest, EscapeCancelsWithoutAChange) {
    Sheet sheet(environment, app.persistentID, clock);
    showWindow(sheet);
    sheet.setText("habit tracker");
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(sheet.result(), QDialog::Rejected);
    EXPECT_EQ(keywordsOf().size(), 2);
}

// The singular title appears only for exactly one entry; zero and two both use the plural.
TEST_F(AddKeywordSheetTest, TheButtonSaysKeywordForOne) {
    Sheet sheet(environment, app.persistentID, clock);
    const std::pair<const char *, const char *> cases[] = {
        {"", "Add 0 keywords"}, {"habit", "Add 1 keyword"}, {"habit\ntracker", "Add 2 keywords"}};
    for (const auto &[text, title] : cases) {
        sheet.setText(text);
        EXPECT_EQ(sheet.addButton()->text(), title) << text;
    }
}

// The App Store's hints may name a term twice, also in other letter case or
// spacing: each term is offered once, in its first spelling.
TEST_F(SheetSuggestionTest, ATermTheHintsRepeatIsOfferedOnce) {
    // Repeats are folded by case and spacing, and the first spelling wins. "hab" is also dropped
    // because it equals the typed line.
    EXPECT_EQ(Sheet::suggestionsShown({"habit tracker", "habitica", "habit tracker", "Habit  Tracker", "hab"}, "hab"),
              (QStringList{"habit tracker", "habitica"}));

    // The scripted reply for ("hab", "us") holds duplicates and a markup-like hint. Two chips
    // named "suggestion.0" and "suggestion.1" remain.
    scripted->setHints("hab", "us", {"habit tracker", "habit tracker", "<b>habit</b> & <img src=x>", "Habit Tracker"});
    Sheet sheet(environment, app.persistentID, clock);
    sheet.setText("hab");
    wait();
    EXPECT_EQ(sheet.suggestions(), (QStringList{"habit tracker", "<b>habit</b> & <img src=x>"}));
    EXPECT_EQ(sheet.findChildren<QAbstractButton *>(QRegularExpression("^suggestion\\.")).size(), 2);
    // A hint that looks like markup shows as it is written.
    auto *chip = sheet.findChild<QAbstractButton *>("suggestion.1");
    ASSERT_TRUE(chip);
    // If Qt would read the tooltip as rich text, it is turned to plain text before the comparison.
    // Either escaped or plain rendering passes, as long as the visible text is the hint as
    // written.
    const QString tip = chip->toolTip();
    EXPECT_EQ(Qt::mightBeRichText(tip) ? QTextDocumentFragment::fromHtml(tip).toPlainText() : tip,
              QStringLiteral("Add \u2018<b>habit</b> & <img src=x>\u2019 to the list"));
}

TEST_F(SheetSuggestionTest, SuggestionsFollowTheLineBeingTyped) {
    scripted->setHints("Hab", "us", {"habit tracker", "Hab", "habitica"});
    scripted->setHints("Hab", "de", {"haben"});
    Sheet sheet(environment, app.persistentID, clock);
    // A single character sends no request even after the pause.
    sheet.setText("x");
    wait();
    EXPECT_EQ(scripted->callCount(Op::hints), 0);   // one character asks nothing
    sheet.setText("photo\nHab");
    EXPECT_EQ(scripted->callCount(Op::hints), 0);   // the pause first
    wait();
    ASSERT_EQ(scripted->callCount(Op::hints), 1);
    // The request carries the line as typed ("Hab"), not folded. The reply's own "Hab" is then
    // dropped because it equals the line.
    EXPECT_EQ(scripted->calls(Op::hints).at(0).term, "Hab");   // as typed
    EXPECT_EQ(sheet.suggestions(), (QStringList{"habit tracker", "habitica"}));
    EXPECT_FALSE(sheet.isLoadingSuggestions());

    // Changing the country with the same line sends a new request for de after the pause, and its
    // hints replace the us ones.
    sheet.setStorefront(*AppStoreClient::Storefronts::storefront("de"));   // the same line in another country
    wait();
    EXPECT_EQ(sheet.suggestions(), QStringList{"haben"});

    // A click appends the hint below the unfinished line; both become entries.
    auto *chip = sheet.findChild<QAbstractButton *>("suggestion.0");
    ASSERT_TRUE(chip);
    EXPECT_EQ(chip->toolTip(), "Add ‘haben’ to the list");
    // The click keeps "Hab" as an unfinished line and appends "haben" with a newline. Both lines
    // then count as entries, folded to lower case.
    chip->click();
    EXPECT_EQ(sheet.text(), "photo\nHab\nhaben\n");
    EXPECT_EQ(sheet.entries(), (QStringList{"photo", "hab", "haben"}));
}

// An ampersand in button text would normally mark a mnemonic. The chip has no shortcut, and its
// accessible name and appended text keep the hint unchanged.
TEST_F(SheetSuggestionTest, AHintWithAnAmpersandGrabsNoShortcut) {
    scripted->setHints("tom", "us", {"tom & jerry"});
    Sheet sheet(environment, app.persistentID, clock);
    sheet.setText("tom");
    wait();
    auto *chip = sheet.findChild<QAbstractButton *>("suggestion.0");
    ASSERT_TRUE(chip);
    EXPECT_TRUE(chip->shortcut().isEmpty());
    EXPECT_EQ(chip->accessibleName(), "tom & jerry");
    chip->click();
    EXPECT_EQ(sheet.text(), "tom\ntom & jerry\n");
    // The factory builds a fresh sheet with the hint showing, so the screenshot holds one chip.
    screenshots("bulk-sheet-ampersand", {}, [&] {
        auto shown = std::make_unique<Sheet>(environment, app.persistentID, clock);
        shown->setText("tom");
        wait();
        return shown;
    });
}

// The held request leaves the sheet loading. Shortening the line to one character cancels it, so
// releasing the held reply afterwards shows nothing and ends the loading state.
TEST_F(SheetSuggestionTest, ASupersededOrFailedRequestChangesNothing) {
    scripted->setHints("fi", "us", {"fitness"});
    Sheet sheet(environment, app.persistentID, clock);
    scripted->hold();
    sheet.setText("fi");
    wait();
    EXPECT_TRUE(sheet.isLoadingSuggestions());
    sheet.setText("f");   // the line changes: the held request is cancelled
    scripted->releaseHeld();
    TestSupport::drainEvents();
    EXPECT_TRUE(sheet.suggestions().isEmpty());
    EXPECT_FALSE(sheet.isLoadingSuggestions());

    // An HTTP 503 failure for hints leaves the list empty and ends loading. It sets no error on
    // the runner, unlike the failed save above.
    scripted->fail(Op::hints, AppStoreClient::AppStoreClientError::httpStatus(503));
    sheet.setText("sleep");
    wait();
    EXPECT_TRUE(sheet.suggestions().isEmpty());
    EXPECT_FALSE(sheet.isLoadingSuggestions());
    EXPECT_FALSE(runner->lastErrorMessage());   // no error shown
}

// While the hints load, the sheet shows the application's spinner, which
// stands still under reduce motion and turns without it.
TEST_F(SheetSuggestionTest, TheLoadingSpinnerFollowsReduceMotion) {
    scripted->setHints("fi", "us", {"fitness"});
    // Each pass builds its own sheet under one override value. releaseHeld at the end of the pass
    // keeps the held request from reaching the next sheet, and the override is reset afterwards so
    // later tests see the default.
    for (const bool reduce : {true, false}) {
        Appearance::shared().setReduceMotionOverride(reduce);
        Sheet sheet(environment, app.persistentID, clock);
        sheet.show();
        scripted->hold();
        sheet.setText("fi");
        wait();
        ASSERT_TRUE(sheet.isLoadingSuggestions());
        auto *spinner = sheet.findChild<ActivitySpinner *>();
        ASSERT_TRUE(spinner) << reduce;
        EXPECT_TRUE(spinner->isVisible()) << reduce;
        EXPECT_EQ(spinner->isSpinning(), !reduce);
        scripted->releaseHeld();
    }
    Appearance::shared().setReduceMotionOverride(std::nullopt);
}

// Hints that do not fit on one line go on to the next, inside the sheet; a
// hint wider than the whole row takes the row and elides.
TEST_F(SheetSuggestionTest, ChipsWrapAndAChipWiderThanTheRowElides) {
    // "sleep " plus eight copies of "soundscapes" is 6 + 88 = 94 characters with no break point,
    // so it can neither wrap inside nor fit beside another chip.
    const QString wide = QStringLiteral("sleep ") + QString("soundscapes").repeated(8);   // one unbroken word
    scripted->setHints("sleep", "us",
                       {"sleep sounds", "sleep tracker", "sleep cycle", "sleep timer", "sleep stories",
                        "sleep aid for adults", "sleep meditation", wide});
    // The check asserts several layout facts. The sheet is 480 wide. The chip row starts more than
    // 12 px below the editor's frame. The sheet's height equals its size hint, so wrapped lines
    // grow the sheet. Every chip stays within 24 px margins and inside the row, and chips fall on
    // at least three distinct rows. The wide chip spans the row but is narrower than its size
    // hint, so it elides. The add button stays below the last chip.
    screenshots("bulk-sheet-wrapped-hints", {}, [&] {
        auto sheet = std::make_unique<Sheet>(environment, app.persistentID, clock);
        sheet->setText("sleep");
        wait();
        return sheet;
    }, [&](QWidget &widget) {
        auto &sheet = static_cast<Sheet &>(widget);
        EXPECT_EQ(sheet.width(), 480);
        const QList<QAbstractButton *> chips = sheet.findChildren<QAbstractButton *>(QRegularExpression("^suggestion\\."));
        ASSERT_EQ(chips.size(), 8);
        const QWidget *row = sheet.findChild<QWidget *>("suggestionChips");
        ASSERT_TRUE(row);
        // The lines of chips lie below the editor, none over it or its caption.
        const QWidget *frame = sheet.findChild<QPlainTextEdit *>("keywordList")->parentWidget();
        EXPECT_GT(row->mapTo(&sheet, QPoint(0, 0)).y(), frame->mapTo(&sheet, QPoint(0, frame->height())).y() + 12);
        EXPECT_EQ(sheet.height(), sheet.sizeHint().height());
        QSet<int> lines;
        for (const QAbstractButton *chip : chips) {
            EXPECT_TRUE(chip->isVisibleTo(&sheet)) << chip->accessibleName().toStdString();
            const QRect inSheet(chip->mapTo(&sheet, QPoint(0, 0)), chip->size());
            EXPECT_GE(inSheet.left(), 24) << chip->accessibleName().toStdString();
            EXPECT_LE(inSheet.right(), sheet.width() - 24) << chip->accessibleName().toStdString();
            EXPECT_LE(chip->y() + chip->height(), row->height()) << chip->accessibleName().toStdString();
            lines.insert(chip->y());
        }
        EXPECT_GE(lines.size(), 3);   // the short hints on two lines at least, the wide one on its own
        const QAbstractButton *last = chips.last();
        EXPECT_EQ(last->accessibleName(), wide);
        EXPECT_EQ(last->width(), row->width());
        EXPECT_LT(last->width(), last->sizeHint().width());
        // The buttons stay below the chips.
        EXPECT_GT(sheet.addButton()->mapTo(&sheet, QPoint(0, 0)).y(), last->mapTo(&sheet, QPoint(0, last->height())).y());
    }, {wide});
}

// Only the last line, "sleep", drives the hints. The other lines are new entries, so the add
// button is enabled in the shot.
TEST_F(SheetSuggestionTest, Screenshot) {
    scripted->setHints("sleep", "us", {"sleep sounds", "sleep tracker", "sleep cycle", "sleep timer"});
    screenshots("bulk-sheet", {}, [&] {
        auto sheet = std::make_unique<Sheet>(environment, app.persistentID, clock);
        sheet->setText("habit tracker\nphoto editor\nmood journal, gratitude\nsleep");
        wait();
        return sheet;
    }, [](QWidget &widget) {
        auto &sheet = static_cast<Sheet &>(widget);
        EXPECT_FALSE(sheet.suggestions().isEmpty());
        EXPECT_TRUE(sheet.addButton()->isEnabled());
    });
}
