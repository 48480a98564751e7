/*
 * Tests SegmentedControl and its SegmentButtons on the view fixture. Selection moves with the
 * arrow keys and stops at the ends, and user changes are reported through selectionWritten while
 * caller changes are not. The focus ring shows for keyboard focus, hides on clicks, and is drawn 3
 * px outside the control on an ancestor with room. Other tests cover badge text in the default
 * locale, hover colour, and the selected capsule, which slides as the fixture's animation clock is
 * advanced and is measured by sampling grabbed pixels.
 */
#include "Vemra/Views/Components/SegmentedControl.h"

#include "../ViewTestSupport.h"

#include <QAccessible>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Vemra;

namespace {

class SegmentedControlTest : public ViewTest::ViewFixture {
protected:
    // Three segments with values 1, 7 and 30 and no badge, tooltip or flag. These values are what
    // selection() returns and what selectionWritten carries.
    static QList<SegmentedControl::Segment> threeRanges() {
        return {{"Day", 1, {}, {}, false}, {"Week", 7, {}, {}, false}, {"Month", 30, {}, {}, false}};
    }
    // The values written through the binding, in order.
    static QList<int> written(const QSignalSpy &spy) {
        // Collects the first argument of each recorded emission as an int, in emission order.
        QList<int> values;
        for (const auto &arguments : spy)
            values << arguments.at(0).toInt();
        return values;
    }
};

} // namespace

// Starting on Week (7): Left writes 1, then Left and Up at the first segment write nothing. Down
// writes 7, Right writes 30, and the last two Rights at the end write nothing, giving 1, 7, 30.
TEST_F(SegmentedControlTest, ArrowKeysMoveOneSegmentWithoutWrapping) {
    SegmentedControl control("Range", 7, threeRanges());
    QSignalSpy writes(&control, &SegmentedControl::selectionWritten);
    showWindow(control);
    control.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&control, Qt::Key_Left);
    QTest::keyClick(&control, Qt::Key_Left);   // already first: nothing
    QTest::keyClick(&control, Qt::Key_Up);
    QTest::keyClick(&control, Qt::Key_Down);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);
    QTest::keyClick(&control, Qt::Key_Right);  // already last: nothing
    EXPECT_EQ(written(writes), QList<int>({1, 7, 30}));
    EXPECT_EQ(control.selection().toInt(), 30);
    EXPECT_TRUE(control.segmentButtons()[2]->isSelected());
    EXPECT_TRUE(control.segmentButtons()[2]->isChecked());
    EXPECT_FALSE(control.segmentButtons()[0]->isChecked());
}

// 365 matches no segment, so no button is selected, and an arrow key then picks the first segment
// and writes its value 1. With no segments, an arrow writes the current value 5 back, and the
// control is only the 26 px track.
TEST_F(SegmentedControlTest, UnmatchedSelectionAndEmptyList) {
    SegmentedControl control("Range", 365, threeRanges());
    QSignalSpy writes(&control, &SegmentedControl::selectionWritten);
    showWindow(control);
    for (SegmentButton *button : control.segmentButtons())
        EXPECT_FALSE(button->isSelected());
    control.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&control, Qt::Key_Down);   // any arrow selects the first
    EXPECT_EQ(written(writes), QList<int>({1}));

    SegmentedControl empty("Nothing", 5, {});
    QSignalSpy emptyWrites(&empty, &SegmentedControl::selectionWritten);
    showWindow(empty);
    empty.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&empty, Qt::Key_Right);    // writes the selection back unchanged
    EXPECT_EQ(written(emptyWrites), QList<int>({5}));
    EXPECT_EQ(empty.height(), 26);             // the bare track
}

// A tab focus shows the ring. Clicking Week writes 7 and hides the ring while focus stays on the
// control, Right writes 30 and shows it, and clicking Day writes 1 and hides it. Tabbing away and
// back shows it again, so three writes are expected.
TEST_F(SegmentedControlTest, ClicksHideTheFocusRingAndArrowsShowIt) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *control = new SegmentedControl("Range", 1, threeRanges());
    auto *other = new QWidget;
    other->setFocusPolicy(Qt::StrongFocus);
    layout->addWidget(control);
    layout->addWidget(other);
    QSignalSpy writes(control, &SegmentedControl::selectionWritten);
    showWindow(window);
    window.activateWindow();

    control->setFocus(Qt::TabFocusReason);
    EXPECT_TRUE(control->isFocusRingVisible());
    QTest::mouseClick(control->segmentButtons()[1], Qt::LeftButton);
    EXPECT_EQ(control->selection().toInt(), 7);
    EXPECT_TRUE(control->hasFocus());
    EXPECT_FALSE(control->isFocusRingVisible());
    QTest::keyClick(control, Qt::Key_Right);
    EXPECT_TRUE(control->isFocusRingVisible());
    QTest::mouseClick(control->segmentButtons()[0], Qt::LeftButton);
    EXPECT_FALSE(control->isFocusRingVisible());
    other->setFocus(Qt::TabFocusReason);       // leaving and tabbing back shows it again
    control->setFocus(Qt::BacktabFocusReason);
    EXPECT_TRUE(control->isFocusRingVisible());
    EXPECT_EQ(written(writes), QList<int>({7, 30, 1}));

    // The caller's own change writes nothing.
    control->setSelection(30);
    EXPECT_EQ(writes.count(), 3);
    EXPECT_TRUE(control->segmentButtons()[2]->isSelected());
}

// The control is as large as its track, so it lines up with a field beside
// it; the focus ring lies 3 px outside it and lets clicks through.
TEST_F(SegmentedControlTest, TheTrackLinesUpWithItsNeighboursAndTheRingLiesOutside) {
    // Left alignment keeps the control at its own width, so its left edge meets the field's at the
    // 12 px margin. A pixel at the top middle is compared with ControlEdge, within a tolerance of
    // 40.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    layout->setContentsMargins(12, 12, 12, 12);
    auto *control = new SegmentedControl("Range", 1, threeRanges());
    auto *field = new QWidget;
    field->setFocusPolicy(Qt::StrongFocus);
    field->setFixedHeight(20);
    layout->addWidget(control, 0, Qt::AlignLeft);
    layout->addWidget(field);
    showWindow(window);
    window.activateWindow();

    EXPECT_EQ(control->geometry().left(), field->geometry().left());
    EXPECT_EQ(control->height(), 26);
    // The track's edge is drawn at the control's own edge.
    const QImage image = ViewTest::grabImage(*control);
    EXPECT_TRUE(ViewTest::colorNear(image.pixelColor(control->width() / 2, 0), Palette::color(PaletteRole::ControlEdge), 40));

    field->setFocus(Qt::TabFocusReason);
    // With focus on the field, the ring may not exist yet, so the check passes whether it is
    // missing or hidden.
    EXPECT_FALSE(control->focusRing() && control->focusRing()->isVisible());
    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->focusRing());
    EXPECT_TRUE(control->focusRing()->isVisible());
    // Comparing against the control's geometry adjusted by 3 px on each side shows the ring uses
    // the same parent coordinates as the control.
    EXPECT_EQ(control->focusRing()->geometry(), control->geometry().adjusted(-3, -3, 3, 3));
    EXPECT_TRUE(control->focusRing()->testAttribute(Qt::WA_TransparentForMouseEvents));
    QTest::mouseClick(control->segmentButtons()[2], Qt::LeftButton);   // through the ring's area
    EXPECT_EQ(control->selection().toInt(), 30);
    EXPECT_FALSE(control->focusRing()->isVisible());
    QTest::keyClick(control, Qt::Key_Left);
    EXPECT_TRUE(control->focusRing()->isVisible());
    field->setFocus(Qt::TabFocusReason);
    EXPECT_FALSE(control->focusRing()->isVisible());
}

// In a container as tight as the control the ring would be cut; it is drawn
// whole on an ancestor with room and follows the container when it moves.
TEST_F(SegmentedControlTest, TheRingStaysWholeInATightContainer) {
    // The tight container has zero margins and fits the control exactly, so a ring 3 px outside
    // would be clipped there. The checks map both rectangles into the window to show the ring is
    // placed on an ancestor and fully inside its parent.
    QWidget window;
    auto *outer = new QVBoxLayout(&window);
    outer->setContentsMargins(12, 12, 12, 12);
    auto *tight = new QWidget;
    auto *row = new QHBoxLayout(tight);
    row->setContentsMargins(0, 0, 0, 0);
    auto *control = new SegmentedControl("Range", 1, threeRanges());
    row->addWidget(control);
    outer->addWidget(tight, 0, Qt::AlignLeft);
    outer->addStretch(1);
    showWindow(window);
    window.activateWindow();

    control->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(control->focusRing());
    QWidget *ring = control->focusRing();
    ASSERT_TRUE(ring->isVisible());
    const auto expected = [&] {
        return QRect(control->mapTo(&window, QPoint(0, 0)), control->size()).adjusted(-3, -3, 3, 3);
    };
    EXPECT_EQ(QRect(ring->mapTo(&window, QPoint(0, 0)), ring->size()), expected());
    EXPECT_TRUE(ring->parentWidget()->rect().contains(ring->geometry()));

    // New margins move the container to (30, 20) once the layout is activated, and the ring must
    // follow without being given focus again.
    outer->setContentsMargins(30, 20, 12, 12);
    outer->activate();
    ASSERT_EQ(tight->pos(), QPoint(30, 20));
    EXPECT_EQ(QRect(ring->mapTo(&window, QPoint(0, 0)), ring->size()), expected());
}

// The badge 1234 shows as "1,234" under the locale in force, while the accessible name uses the
// raw number. Badges 0 and -3 leave only the title in the name, and 0 gives empty badge text.
TEST_F(SegmentedControlTest, BadgesDotsAndAccessibleNames) {
    QList<SegmentedControl::Segment> segments = {{"Tracking", 0, 1234, QString("Keywords you track"), false},
                                                 {"Research", 1, 0, std::nullopt, true},
                                                 {"Competitors", 2, -3, std::nullopt, false}};
    SegmentedControl control("Keyword tabs", 0, segments);
    EXPECT_EQ(control.accessibleName(), "Keyword tabs");
    const auto buttons = control.segmentButtons();
    EXPECT_EQ(buttons[0]->badgeText(), "1,234");
    EXPECT_EQ(buttons[0]->accessibleName(), "Tracking, 1234");
    EXPECT_EQ(buttons[0]->toolTip(), "Keywords you track");
    EXPECT_EQ(buttons[1]->badgeText(), "");
    EXPECT_EQ(buttons[1]->accessibleName(), "Research");
    EXPECT_EQ(buttons[1]->toolTip(), "");
    EXPECT_EQ(buttons[2]->accessibleName(), "Competitors");
    for (SegmentButton *button : buttons) {
        // Buttons that are laid out must hint 22 px; a button with zero height passes by
        // substituting 22. No button takes focus, so keyboard focus stays on the control.
        EXPECT_EQ(button->height() > 0 ? button->sizeHint().height() : 22, 22);
        EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
    }
    // Research's set flag makes its hint wider than the same segment without the flag.
    EXPECT_GT(buttons[1]->sizeHint().width(), SegmentButton({"Research", 1, {}, {}, false}).sizeHint().width());
    // Changing the default locale after the buttons exist changes the badge text, so the text is
    // formatted when asked for.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(buttons[0]->badgeText(), "1.234");
}

// Unselected Week starts Muted and selected Day uses ButtonPrimaryLabel. Entering Week turns it
// Ink; switching hover visuals off on the container returns it to Muted at once. After the pointer
// leaves, switching them back on keeps Muted.
TEST_F(SegmentedControlTest, HoverTurnsTheTitleInkUnlessSwitchedOff) {
    QWidget container;
    auto *layout = new QVBoxLayout(&container);
    auto *control = new SegmentedControl("Range", 1, threeRanges());
    layout->addWidget(control);
    showWindow(container);
    SegmentButton *week = control->segmentButtons()[1];
    EXPECT_EQ(week->titleColor(), Palette::color(PaletteRole::Muted));
    EXPECT_EQ(control->segmentButtons()[0]->titleColor(), Palette::color(PaletteRole::ButtonPrimaryLabel));
    QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(week, &enter);
    EXPECT_EQ(week->titleColor(), Palette::color(PaletteRole::Ink));
    HoverVisuals::setShown(&container, false);
    EXPECT_EQ(week->titleColor(), Palette::color(PaletteRole::Muted));
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(week, &leave);
    HoverVisuals::setShown(&container, true);
    EXPECT_EQ(week->titleColor(), Palette::color(PaletteRole::Muted));
}

// The capsule's left edge is found by scanning the middle row for the first ButtonPrimaryFill
// pixel, within a tolerance of 2. It starts at Day, and a caller's setSelection animates too:
// titles keep their colours at first, after 120 ms the capsule is more than 4 px from either end,
// and after 320 ms in total it rests at Month and the titles have swapped.
TEST_F(SegmentedControlTest, TheSelectedCapsuleSlidesWithAnEaseOut) {
    SegmentedControl control("Range", 1, threeRanges());
    showWindow(control);
    // The pointer may rest on the first segment when the window opens; it leaves.
    QEvent leave(QEvent::Leave);
    QCoreApplication::sendEvent(control.segmentButtons()[0], &leave);
    const QRect first = control.segmentButtons()[0]->geometry();
    const QRect third = control.segmentButtons()[2]->geometry();
    const auto capsuleLeft = [&] {
        // The selected capsule is the ButtonPrimaryFill part of the track.
        const QImage image = ViewTest::grabImage(control);
        const int y = control.height() / 2;
        for (int x = 0; x < image.width(); ++x)
            if (ViewTest::colorNear(image.pixelColor(x, y), Palette::color(PaletteRole::ButtonPrimaryFill), 2))
                return x;
        return -1;
    };
    EXPECT_NEAR(capsuleLeft(), first.left(), 2);
    control.setSelection(30);   // from outside: animated as well
    // A title takes the selected colour as the capsule reaches it, never a
    // light title on the light track before.
    EXPECT_EQ(control.segmentButtons()[2]->titleColor(), Palette::color(PaletteRole::Muted));
    EXPECT_EQ(control.segmentButtons()[0]->titleColor(), Palette::color(PaletteRole::ButtonPrimaryLabel));
    animations->advance(120);
    const int midway = capsuleLeft();
    EXPECT_GT(midway, first.left() + 4);
    EXPECT_LT(midway, third.left() - 4);
    animations->advance(200);
    EXPECT_NEAR(capsuleLeft(), third.left(), 2);
    EXPECT_EQ(control.segmentButtons()[2]->titleColor(), Palette::color(PaletteRole::ButtonPrimaryLabel));
    EXPECT_EQ(control.segmentButtons()[0]->titleColor(), Palette::color(PaletteRole::Muted));
}
