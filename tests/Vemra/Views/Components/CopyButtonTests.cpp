/*
 * Tests for CopyButton and CloseDetailButton. CopyButton puts its text on the system clipboard as
 * plain text, reads "Copied" for two seconds measured on an injected VirtualClock, then shows its
 * label again. Because the clock is the fixture's, each test advances time by hand and can count
 * the waits still pending on it. The last test checks that CloseDetailButton calls back on both a
 * click and Space.
 */
#include "Vemra/Views/Components/CopyButton.h"
#include "Vemra/Views/Look/Symbols.h"

#include "../ViewTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

using namespace Vemra;

namespace {

class CopyButtonTest : public ViewTest::ViewFixture {
protected:
    // Each test gets its own virtual clock and hands it to the buttons, so the two-second reset
    // moves only with advance.
    std::shared_ptr<Platform::VirtualClock> clock = std::make_shared<Platform::VirtualClock>();
};

} // namespace

TEST_F(CopyButtonTest, CopiesAndConfirmsForTwoSeconds) {
    // The clipboard starts with both HTML and text, so the test can show that a copy replaces
    // every format and leaves no HTML.
    auto *held = new QMimeData;
    held->setHtml("<b>old</b>");
    held->setText("old");
    QGuiApplication::clipboard()->setMimeData(held);

    CopyButton button("photo editor,collage", "Copy keywords", clock);
    showWindow(button);
    EXPECT_TRUE(button.isEnabled());
    // The tooltip stays the same before and during the confirmation.
    EXPECT_EQ(button.toolTip(), "Copy to the clipboard");
    EXPECT_EQ(button.text(), "Copy keywords");
    QTest::mouseClick(&button, Qt::LeftButton);
    const QMimeData *now = QGuiApplication::clipboard()->mimeData();
    EXPECT_EQ(now->text(), "photo editor,collage");
    EXPECT_FALSE(now->hasHtml());
    EXPECT_EQ(button.text(), "Copied");
    EXPECT_EQ(button.toolTip(), "Copy to the clipboard");
    // At 1.9 s the button is still confirming; at exactly 2.0 s the confirmation ends.
    clock->advance(1.9);
    EXPECT_TRUE(button.didCopy());
    clock->advance(0.1);
    EXPECT_FALSE(button.didCopy());
    EXPECT_EQ(button.text(), "Copy keywords");
}

TEST_F(CopyButtonTest, TheEarliestPressEndsTheConfirmation) {
    CopyButton button("abc", "Copy", clock);
    showWindow(button);
    QTest::mouseClick(&button, Qt::LeftButton);
    clock->advance(1.5);
    // The clipboard changes between presses; the second press must write "abc" again.
    QGuiApplication::clipboard()->setText("changed meanwhile");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "abc");
    EXPECT_EQ(button.text(), "Copied");
    // The label returns two seconds after the first press; the second press does not extend the
    // confirmation.
    clock->advance(0.5);   // two seconds after the first press
    EXPECT_EQ(button.text(), "Copy");
    clock->advance(1.5);   // the second press's reset changes nothing visible
    EXPECT_EQ(button.text(), "Copy");
    // No waits remain on the clock once both resets have passed.
    EXPECT_EQ(clock->sleeperCount(), 0);
}

TEST_F(CopyButtonTest, EmptyTextDisablesTheButton) {
    CopyButton button("", "Copy command", clock);
    showWindow(button);
    // Set after construction, so the click on the disabled button can be shown to write nothing.
    QGuiApplication::clipboard()->setText("keep");
    EXPECT_FALSE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), "Nothing to copy yet");
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "keep");
    EXPECT_FALSE(button.didCopy());
    // Non-empty text enables the button again and restores the normal tooltip.
    button.setCopyText("claude mcp add");
    EXPECT_TRUE(button.isEnabled());
    EXPECT_EQ(button.toolTip(), "Copy to the clipboard");
}

TEST_F(CopyButtonTest, AButtonGoneBeforeItsResetIsLeftAlone) {
    // Never shown and without a parent; it is deleted while its reset is still pending.
    auto *button = new CopyButton("abc", "Copy", clock);
    QTest::mouseClick(button, Qt::LeftButton);
    delete button;
    clock->advance(2.5);
    // After the reset time has passed, the deleted button leaves no wait on the clock.
    EXPECT_EQ(clock->sleeperCount(), 0);
}

TEST_F(CopyButtonTest, CloseDetailButton) {
    int closed = 0;
    CloseDetailButton button([&] { ++closed; });
    showWindow(button);
    EXPECT_EQ(button.toolTip(), "Close the detail column");
    EXPECT_EQ(button.accessibleName(), "Close detail");
    // A square 8 px larger in each dimension than Symbols::pixelSize(11).
    EXPECT_EQ(button.sizeHint(), QSize(Symbols::pixelSize(11) + 8, Symbols::pixelSize(11) + 8));
    QTest::mouseClick(&button, Qt::LeftButton);
    EXPECT_EQ(closed, 1);
    // With keyboard focus, Space activates the button just as a click does.
    button.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&button, Qt::Key_Space);
    EXPECT_EQ(closed, 2);
}
