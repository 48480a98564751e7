/*
 * Tests for the container widgets Card, ErrorBanner, WarningBanner, DisclosureRow and
 * EmptyStateView. Each test builds a widget, shows it through the fixture's showWindow, and checks
 * child geometry, sampled pixel colours, signals and callbacks. Animated behaviour is stepped with
 * the fixture's animations->advance, so every transition is checked at fixed points in its motion
 * rather than waited on. The reduce-motion test flips a shared Appearance override, so what a
 * banner gets depends on the setting at the moment it is constructed.
 */
#include "Vemra/Views/Components/Banners.h"
#include "Vemra/Views/Components/Card.h"
#include "Vemra/Views/Components/DisclosureRow.h"
#include "Vemra/Views/Components/EmptyStateView.h"
#include "Vemra/Views/Look/SymbolImage.h"
#include "Vemra/Views/Look/TextLabel.h"

#include "../ViewTestSupport.h"

#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QPointer>
#include <QTest>
#include <QVBoxLayout>

using namespace Vemra;
using ViewTest::colorNear;
using ViewTest::pixel;

namespace {

// Adds nothing of its own: showWindow, pixel sampling and the animations clock all come from
// ViewFixture.
class ContainerTest : public ViewTest::ViewFixture {};

// Long enough to wrap at the 320 and 360 px widths used below; the empty-state test doubles it so
// that it passes two lines even when it is capped at 360 px.
const QString longText = QStringLiteral(
    "The App Store did not answer in time for several of your keywords, so their ranks are from yesterday and "
    "will be checked again at the next refresh of the day.");

} // namespace

TEST_F(ContainerTest, CardPadsItsContentInsideASurfaceWithABorder) {
    auto *content = new QLabel("x");
    content->setFixedSize(40, 20);
    Card card(content, 0);
    showWindow(card);
    // With padding 0 the card is exactly its content's fixed 40 by 20.
    EXPECT_EQ(card.size(), QSize(40, 20));   // padding 0: the outline lies on the content's edges
    // Built empty and given content through setContent. Padding 16 on each side gives 40 + 2·16 =
    // 72 by 20 + 2·16 = 52, with the content placed at (16, 16).
    Card padded(nullptr, 16);
    auto *inner = new QWidget;
    inner->setFixedSize(40, 20);
    padded.setContent(inner);
    showWindow(padded);
    EXPECT_EQ(padded.size(), QSize(72, 52));
    EXPECT_EQ(inner->geometry(), QRect(16, 16, 40, 20));
    // (36, 0) lies midway along the top edge, where the outline is drawn. (8, 26) lies inside the
    // left padding, beside the content, so it shows the surface fill.
    EXPECT_TRUE(colorNear(pixel(padded, {36, 0}), Palette::color(PaletteRole::Border)));
    EXPECT_TRUE(colorNear(pixel(padded, {8, 26}), Palette::color(PaletteRole::Surface)));
}

TEST_F(ContainerTest, ErrorBannerShowsTheMessageVerbatimAndDismisses) {
    int dismissed = 0;
    // The callback counts dismissals, so the test can check that one click runs it exactly once.
    ErrorBanner banner("Couldn't save: disk full", [&] { ++dismissed; });
    showWindow(banner, QSize(500, 40));
    EXPECT_EQ(banner.message(), "Couldn't save: disk full");
    EXPECT_EQ(banner.dismissButton()->accessibleName(), "Dismiss");
    QTest::mouseClick(banner.dismissButton(), Qt::LeftButton);
    EXPECT_EQ(dismissed, 1);
    // The background near the top-left corner should be the base colour mixed with 12% of the
    // warning colour.
    EXPECT_TRUE(colorNear(pixel(banner, {2, 2}),
                          ViewTest::blend(Palette::color(PaletteRole::Base), Palette::color(PaletteRole::Warning), 0.12)));

    // However long the message, it ends at least 8 px before "Dismiss".
    banner.setMessage(longText);
    // QWidget::heightForWidth returns -1 when a widget has no height-for-width, so 120 is used as
    // a fallback. adjustSize may change the width, which is why the width is set back to 360
    // afterwards while the computed height is kept.
    banner.resize(360, banner.heightForWidth(360) > 0 ? banner.heightForWidth(360) : 120);
    banner.adjustSize();
    banner.resize(360, banner.height());
    // Lets the layout apply the new size before child rectangles are read.
    QCoreApplication::processEvents();
    const QLabel *message = banner.findChild<TextLabel *>();
    // QRect::right() is left + width - 1, so a difference of 8 leaves 7 clear columns between the
    // text and the button.
    EXPECT_GE(banner.dismissButton()->geometry().left() - message->geometry().right(), 8);
    // Wrapped text is taller than one line of its own font.
    EXPECT_GT(message->height(), QFontMetrics(message->font()).height());   // wrapped
}

TEST_F(ContainerTest, BannerTransitionsFollowReduceMotionWhenBuilt) {
    // The override is read when a banner is built. calm, built while it is on, keeps scaleFrom at
    // 1.0. lively, built after it is switched off, starts at 0.98.
    Appearance::shared().setReduceMotionOverride(true);
    ErrorBanner calm("x", {});
    Appearance::shared().setReduceMotionOverride(false);
    ErrorBanner lively("x", {});
    EXPECT_EQ(calm.transition().scaleFrom, 1.0);
    EXPECT_EQ(lively.transition().scaleFrom, 0.98);

    // Played in, a banner fades (and grows) to full over the motion.
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *banner = new ErrorBanner("x", {});
    layout->addWidget(banner);
    // Hidden first, so that playInsertion is what shows it.
    banner->hide();
    showWindow(window, QSize(300, 60));
    // For the 250 ms ease-out, a TransitionEffect is installed as the banner's graphics effect.
    playInsertion(banner, banner->transition(), Motion::easeOut(250));
    auto *effect = qobject_cast<TransitionEffect *>(banner->graphicsEffect());
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->transition().scaleFrom, 0.98);
    // At 100 of 250 ms the progress lies strictly between 0 and 1.
    animations->advance(100);
    EXPECT_GT(effect->progress(), 0.0);
    EXPECT_LT(effect->progress(), 1.0);
    // At 300 ms in total the motion has ended: the effect is removed and the banner stays visible.
    animations->advance(200);
    EXPECT_EQ(banner->graphicsEffect(), nullptr);
    EXPECT_TRUE(banner->isVisible());
    bool removed = false;
    // The callback runs once the 250 ms removal ends, and the banner is left hidden.
    playRemoval(banner, banner->transition(), Motion::easeOut(250), [&] { removed = true; });
    animations->advance(300);
    EXPECT_TRUE(removed);
    EXPECT_FALSE(banner->isVisible());
}

TEST_F(ContainerTest, WarningBannerWrapsWithTheSymbolOnTheFirstLine) {
    // No dismiss callback is given; the last check confirms that the banner has no buttons at all.
    WarningBanner banner(longText, "exclamationmark.triangle.fill");
    showWindow(banner, QSize(320, 100));
    // The height is taken from heightForWidth at 320, so the message gets room for all of its
    // lines.
    banner.resize(320, banner.heightForWidth(320));
    QCoreApplication::processEvents();
    const QLabel *message = banner.findChild<TextLabel *>();
    const QWidget *symbol = banner.findChild<SymbolImage *>();
    EXPECT_GT(message->height(), 2 * QFontMetrics(message->font()).height());
    // The symbol's top matches the message's, and its height is one line of the message font, so
    // it sits on the first line instead of being centred over the block.
    EXPECT_EQ(symbol->geometry().top(), message->geometry().top());
    EXPECT_EQ(symbol->height(), QFontMetrics(message->font()).height());
    // Its background uses a 14% blend of the warning colour, against 12% for the error banner.
    EXPECT_TRUE(colorNear(pixel(banner, {2, 2}),
                          ViewTest::blend(Palette::color(PaletteRole::Base), Palette::color(PaletteRole::Warning), 0.14)));
    EXPECT_EQ(banner.findChildren<QAbstractButton *>().size(), 0);
}

TEST_F(ContainerTest, DisclosureRowOpensFromAnyPartOfItsHeader) {
    int built = 0;
    // The factory runs on every opening; built counts those calls.
    DisclosureRow row("Where it came from", false, [&] {
        ++built;
        return new QLabel("details");
    });
    // expandedChanged fires on every toggle by click and carries the new state; expanded fires
    // only when the row opens.
    QSignalSpy writes(&row, &DisclosureRow::expandedChanged);
    QSignalSpy opened(&row, &DisclosureRow::expanded);
    showWindow(row, QSize(400, 40));
    // Content is not built until the row first opens.
    EXPECT_EQ(row.content(), nullptr);
    // The header spans the full 400 px, so a click at x = 380, well past the title, still lands on
    // it.
    EXPECT_EQ(row.header()->geometry().width(), 400);

    // A click on the empty space right of the title toggles the row.
    QTest::mouseClick(row.header(), Qt::LeftButton, {}, QPoint(380, row.header()->height() / 2));
    EXPECT_TRUE(row.isExpanded());
    ASSERT_EQ(writes.count(), 1);
    EXPECT_EQ(writes.at(0).at(0).toBool(), true);
    EXPECT_EQ(opened.count(), 1);
    ASSERT_NE(row.content(), nullptr);
    // 600 ms is past the chevron's turn, which rests at 90 degrees once the row is open.
    animations->advance(600);
    EXPECT_DOUBLE_EQ(row.chevronRotation(), 90);

    // Closing emits expandedChanged but not expanded, and drops the content, so reopening runs the
    // factory again (built becomes 2).
    QTest::mouseClick(row.header(), Qt::LeftButton);   // closing calls nothing
    EXPECT_EQ(opened.count(), 1);
    EXPECT_EQ(writes.count(), 2);
    EXPECT_EQ(row.content(), nullptr);
    QTest::mouseClick(row.header(), Qt::LeftButton);   // opening again calls again
    EXPECT_EQ(opened.count(), 2);
    EXPECT_EQ(built, 2);

    // The caller's own write shows the content without either signal.
    DisclosureRow bound("Bound", false, [] { return new QLabel("x"); });
    QSignalSpy boundOpened(&bound, &DisclosureRow::expanded);
    QSignalSpy boundWrites(&bound, &DisclosureRow::expandedChanged);
    bound.setExpanded(true);
    animations->advance(600);
    EXPECT_NE(bound.content(), nullptr);
    EXPECT_DOUBLE_EQ(bound.chevronRotation(), 90);
    EXPECT_EQ(boundOpened.count() + boundWrites.count(), 0);
}

// The content slides open and closed with the chevron's motion: what lies
// below the row moves with it, and closed content goes once the slide ends.
TEST_F(ContainerTest, DisclosureRowContentSlidesWithWhatLiesBelow) {
    QWidget window;
    auto *column = new QVBoxLayout(&window);
    // With spacing 0, the label below moves by exactly the content's fixed 60 px.
    column->setSpacing(0);
    auto *row = new DisclosureRow("Where it came from", false, [] {
        auto *content = new QLabel("details");
        content->setFixedHeight(60);
        return content;
    });
    auto *below = new QLabel("below");
    column->addWidget(row);
    column->addWidget(below);
    // The stretch takes up the leftover height, so the label's position depends only on the row's
    // height.
    column->addStretch(1);
    showWindow(window, QSize(400, 300));
    // The label's y while the row is closed, the baseline for both slides.
    const int closed = below->y();

    QTest::mouseClick(row->header(), Qt::LeftButton);
    // 80 ms into the opening slide, the label is partway down: below closed + 60 but past closed.
    animations->advance(80);
    EXPECT_GT(below->y(), closed);
    EXPECT_LT(below->y(), closed + 60);
    animations->advance(600);
    EXPECT_EQ(below->y(), closed + 60);

    // The QPointer goes null once the old content is destroyed.
    QPointer<QWidget> content = row->content();
    QTest::mouseClick(row->header(), Qt::LeftButton);
    // content() is null as soon as closing starts, while the widget is still sliding.
    EXPECT_EQ(row->content(), nullptr);
    animations->advance(80);
    EXPECT_GT(below->y(), closed);
    EXPECT_LT(below->y(), closed + 60);
    animations->advance(600);
    // Flushes deferred deletions, so the closed content released at the end of the slide is
    // actually destroyed before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(below->y(), closed);
    EXPECT_FALSE(content);
}

TEST_F(ContainerTest, EmptyStateShowsItsButtonOnlyWithTitleAndAction) {
    // Each case gives a button title (or none), whether an action is passed, and whether a button
    // is expected.
    struct Case { std::optional<QString> title; bool action; bool button; };
    // Only a title together with an action yields a button; either one alone yields none.
    const Case cases[] = {{"Add App", true, true}, {"Add App", false, false}, {std::nullopt, true, false},
                          {std::nullopt, false, false}};
    for (const Case &c : cases) {
        int pressed = 0;
        EmptyStateView view("No apps yet", "Add an app to start tracking.", "square.stack.3d.up.slash", c.title,
                            c.action ? std::function<void()>([&] { ++pressed; }) : std::function<void()>());
        EXPECT_EQ(view.actionButton() != nullptr, c.button);
        if (view.actionButton()) {
            EXPECT_EQ(view.actionButton()->text(), "Add App");
            // pressed is declared inside the loop, so each case starts from 0 and one click must
            // bring it to 1.
            QTest::mouseClick(view.actionButton(), Qt::LeftButton);
            EXPECT_EQ(pressed, 1);
        }
    }
}

TEST_F(ContainerTest, EmptyStateMessageWrapsWithin360) {
    // Twice the long text in a 900 px window: the message is capped at 360 px wide and still wraps
    // past two lines.
    EmptyStateView view("Nothing to report yet.", longText + " " + longText, "lightbulb");
    showWindow(view, QSize(900, 600));
    const QLabel *message = view.messageLabel();
    EXPECT_LE(message->width(), 360);
    EXPECT_GT(message->height(), 2 * QFontMetrics(message->font()).height());
    EXPECT_EQ(message->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    // The message is centred within 2 px of the view's middle, which allows for rounding.
    EXPECT_NEAR(message->geometry().center().x(), view.width() / 2, 2);
    EXPECT_TRUE(view.titleLabel()->font().italic());
}
