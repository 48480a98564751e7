/*
 * Checks how the styled controls draw and respond: the primary and secondary fills when at rest,
 * pressed and disabled, the primary label's colour, button padding, the focus outline of
 * FieldChrome and where MenuButton draws its chevron. Buttons are placed in a laid-out window and
 * read by pixels at fixed points. The fixture's animation driver is advanced in milliseconds, so
 * fades can be checked partway through and at their end.
 */
#include "Vemra/Views/Components/FieldChrome.h"
#include "Vemra/Views/Components/MenuButton.h"
#include "Vemra/Views/Components/StyledButton.h"
#include "Vemra/Views/Look/TypeScale.h"

#include "../ViewTestSupport.h"

#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

using namespace Vemra;
using ViewTest::blend;
using ViewTest::colorNear;
using ViewTest::pixel;

namespace {

class ButtonStyleTest : public ViewTest::ViewFixture {};

// The window's background, used as the colour beneath a partly opaque fill.
QColor base() { return Palette::color(PaletteRole::Base); }

// A point on the fill, left of the label and clear of the corners.
QPoint onFill(const QWidget &button) { return {5, button.height() / 2}; }

} // namespace

TEST_F(ButtonStyleTest, PrimaryFillAtRestPressedAndDisabled) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new StyledButton("Share", ButtonStyle::primary);
    layout->addWidget(button);
    showWindow(window);
    const QPoint at = button->mapTo(&window, onFill(*button));
    const QColor fill = Palette::color(PaletteRole::ButtonPrimaryFill);
    EXPECT_TRUE(colorNear(pixel(window, at), fill));

    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    animations->advance(300);
    // Holding the press for 300 ms settles the fill at 85 % opacity over Base.
    EXPECT_DOUBLE_EQ(button->fillOpacity(), 0.85);
    EXPECT_TRUE(colorNear(pixel(window, at), blend(base(), fill, 0.85)));

    // Releasing recovers over 0.25 s (ease-out), not at once.
    QSignalSpy clicked(button, &QAbstractButton::clicked);
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    EXPECT_EQ(clicked.count(), 1);
    animations->advance(100);
    // 100 ms after release the fill is partway back, between 0.85 and 1.0. By 300 ms it is fully
    // opaque.
    EXPECT_GT(button->fillOpacity(), 0.85);
    EXPECT_LT(button->fillOpacity(), 1.0);
    animations->advance(200);
    EXPECT_DOUBLE_EQ(button->fillOpacity(), 1.0);

    // A disabled container draws the button at half opacity, although the
    // button itself was never disabled.
    window.setEnabled(false);
    // Disabling the window sets WA_Disabled on the button, which then reports itself disabled.
    EXPECT_TRUE(button->isEnabled() == false && button->testAttribute(Qt::WA_Disabled));
    EXPECT_TRUE(colorNear(pixel(window, at), blend(base(), fill, 0.5)));
    QTest::mouseClick(button, Qt::LeftButton);
    // The click on the disabled button adds nothing; the count stays at the earlier 1.
    EXPECT_EQ(clicked.count(), 1);
}

TEST_F(ButtonStyleTest, PrimaryLabelKeepsItsColourWhilePressed) {
    StyledButton button("Share", ButtonStyle::primary);
    showWindow(button);
    const auto labelPixels = [&] {
        // The label's colour: the pixel of the image nearest to ButtonPrimaryLabel.
        const QImage image = ViewTest::grabImage(button);
        const QColor label = Palette::color(PaletteRole::ButtonPrimaryLabel);
        // Holds the smallest sum of red, green and blue differences to the label colour. A result
        // of 6 or less means some pixel carries the label colour almost exactly.
        int best = 1000;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 16; x < image.width() - 16; ++x) {
                const QColor c = image.pixelColor(x, y);
                best = std::min(best, std::abs(c.red() - label.red()) + std::abs(c.green() - label.green()) +
                                          std::abs(c.blue() - label.blue()));
            }
        return best;
    };
    EXPECT_LE(labelPixels(), 6);
    QTest::mousePress(&button, Qt::LeftButton, {}, button.rect().center());
    animations->advance(300);
    EXPECT_LE(labelPixels(), 6);
    // Releases the press so the button is not left held down.
    QTest::mouseRelease(&button, Qt::LeftButton, {}, button.rect().center());
}

TEST_F(ButtonStyleTest, SecondaryDimsOnlyItsFillAndIsHalfOpaqueWhenDisabled) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new StyledButton("No thanks", ButtonStyle::secondary);
    layout->addWidget(button);
    showWindow(window);
    const QPoint fillPoint = button->mapTo(&window, onFill(*button));
    const QPoint outlinePoint = button->mapTo(&window, QPoint(button->width() / 2, 0));
    const QColor surface = Palette::color(PaletteRole::Surface);
    const QColor edge = Palette::color(PaletteRole::ControlEdge);
    EXPECT_TRUE(colorNear(pixel(window, fillPoint), surface));
    EXPECT_TRUE(colorNear(pixel(window, outlinePoint), edge));

    QTest::mousePress(button, Qt::LeftButton, {}, button->rect().center());
    animations->advance(300);
    // When pressed, only the fill drops to 70 % over Base. The outline stays ControlEdge within a
    // tolerance of 4.
    EXPECT_TRUE(colorNear(pixel(window, fillPoint), blend(base(), surface, 0.7)));
    EXPECT_TRUE(colorNear(pixel(window, outlinePoint), edge, 4));
    QTest::mouseRelease(button, Qt::LeftButton, {}, button->rect().center());
    animations->advance(300);

    button->setEnabled(false);
    EXPECT_TRUE(colorNear(pixel(window, fillPoint), blend(base(), surface, 0.5)));
    // Disabled, the fill and the outline are both at half opacity over Base.
    EXPECT_TRUE(colorNear(pixel(window, outlinePoint), blend(base(), edge, 0.5), 4));
}

TEST_F(ButtonStyleTest, PaddingAndFontDoNotDependOnTheControlSize) {
    StyledButton button("Copy", ButtonStyle::secondary);
    const QFontMetrics metrics(TypeScale::bodyEmphasis());
    EXPECT_EQ(button.font(), TypeScale::bodyEmphasis());
    // The size hint is the advance plus 32 and the height plus 16 in bodyEmphasis.
    EXPECT_EQ(button.sizeHint(), QSize(metrics.horizontalAdvance("Copy") + 32, metrics.height() + 16));
    button.setAttribute(Qt::WA_MacSmallSize);
    // The small-size attribute leaves the hint unchanged.
    EXPECT_EQ(button.sizeHint(), QSize(metrics.horizontalAdvance("Copy") + 32, metrics.height() + 16));
}

// A field's outline is the edge of a control at rest and strengthens to Muted
// while the field has keyboard focus.
TEST_F(ButtonStyleTest, FieldOutlineStrengthensWhileFocused) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new QLineEdit;
    auto *second = new QLineEdit;
    // Each chrome wraps its line edit. The edit draws no frame of its own (checked below), so the
    // chrome's outline is the only one.
    auto *firstChrome = new FieldChrome(first);
    auto *secondChrome = new FieldChrome(second);
    layout->addWidget(firstChrome);
    layout->addWidget(secondChrome);
    showWindow(window, QSize(240, 100));
    // Activates the window so the focus calls below take effect.
    window.activateWindow();

    const auto outline = [&](FieldChrome *chrome) {
        // The outline is read at the middle of the chrome's top edge, and the fill 3 pixels in
        // from the left at mid-height.
        return pixel(window, chrome->mapTo(&window, QPoint(chrome->width() / 2, 0)));
    };
    const auto insideFill = [&](FieldChrome *chrome) {
        return pixel(window, chrome->mapTo(&window, QPoint(3, chrome->height() / 2)));
    };
    const QColor surface = Palette::color(PaletteRole::Surface);
    const QColor edge = Palette::color(PaletteRole::ControlEdge);
    const QColor muted = Palette::color(PaletteRole::Muted);
    EXPECT_TRUE(colorNear(insideFill(firstChrome), surface));
    EXPECT_TRUE(colorNear(outline(firstChrome), edge));
    EXPECT_TRUE(colorNear(outline(secondChrome), edge));
    EXPECT_FALSE(first->hasFrame());

    first->setFocus(Qt::TabFocusReason);
    animations->advance(120);
    // 120 ms into the 0.25 s ease, the strength is between 0 and 1. After a further 200 ms the
    // outline is Muted.
    EXPECT_GT(firstChrome->outlineStrength(), 0.0);   // easing towards Muted over 0.25 s
    EXPECT_LT(firstChrome->outlineStrength(), 1.0);
    animations->advance(200);
    EXPECT_TRUE(firstChrome->isFocused());
    EXPECT_TRUE(colorNear(outline(firstChrome), muted));
    EXPECT_TRUE(colorNear(outline(secondChrome), edge));

    second->setFocus(Qt::TabFocusReason);
    // Moving focus to the second field returns the first outline to ControlEdge and strengthens
    // the second.
    animations->advance(300);
    EXPECT_TRUE(colorNear(outline(firstChrome), edge));
    EXPECT_TRUE(colorNear(outline(secondChrome), muted));
}

// A menu button (the toolbar's app switcher, the research "More") draws its
// chevron after the title on the title's line, centred on the lowercase
// letters, and nothing below the baseline where a style's menu arrow would go.
TEST_F(ButtonStyleTest, AMenuButtonsChevronSitsOnTheTitlesLine) {
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *button = new MenuButton;
    button->setFont(TypeScale::bodyEmphasis());
    button->setText("More");
    button->setMenu(new QMenu(button));
    layout->addWidget(button);
    showWindow(window);

    const QFontMetricsF metrics(button->font());
    const QRectF chevron = button->chevronRect();
    const qreal baseline = button->titleBaseline();
    // The content is centred, so it starts at (width − hint width) / 2. The chevron lies past that
    // start, plus 8 pixels of padding and the title's advance.
    EXPECT_GE(chevron.left(), (button->width() - button->sizeHint().width()) / 2.0 + 8 + metrics.horizontalAdvance("More"));
    // The chevron's centre is at half the x-height above the baseline, within half a pixel.
    EXPECT_NEAR(chevron.center().y(), baseline - metrics.xHeight() / 2, 0.5);
    EXPECT_LE(chevron.right(), button->width() - 8 + 0.5);

    const QImage image = ViewTest::grabImage(*button);
    const QColor background = image.pixelColor(1, 1);
    int inkInChevron = 0, inkBelowBaseline = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = int(chevron.left()); x < int(chevron.right()) + 4 && x < image.width(); ++x) {
            const bool ink = !colorNear(image.pixelColor(x, y), background, 24);
            inkInChevron += ink && chevron.contains(QPointF(x + 0.5, y + 0.5));
            // Ink more than 2 pixels below the baseline would be a menu arrow drawn by the style.
            inkBelowBaseline += ink && y > baseline + 2;
        }
    EXPECT_GT(inkInChevron, 4);
    EXPECT_EQ(inkBelowBaseline, 0);

    // "&&" in a button's text is one ampersand.
    const QFontMetrics whole(button->font());
    const int more = button->sizeHint().width();
    button->setText("Tom && Jerry");
    // The hint grows by the difference between the widths of "Tom & Jerry" and "More", so "&&" is
    // measured as a single ampersand.
    EXPECT_EQ(button->sizeHint().width() - more, whole.horizontalAdvance("Tom & Jerry") - whole.horizontalAdvance("More"));
}
