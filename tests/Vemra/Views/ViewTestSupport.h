#pragma once
// Support for the tests of the look and the views: animations on virtual time,
// a fixed colour scheme, pixel samples and screenshots.
#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"

#include <QAnimationDriver>
#include <QVariantAnimation>
#include <QColor>
#include <QImage>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace ViewTest {

// Drives every Qt animation of the thread on virtual time while it lives. A
// looping animation keeps the animation timer running throughout, so that Qt
// never mixes the virtual time with the wall clock when it restarts the timer.
class AnimationClock final : public QAnimationDriver {
public:
    AnimationClock();
    ~AnimationClock() override;
    // Moves animation time forward in frames of at most 10 ms.
    void advance(int ms);
    // Time since the animation system last started the driver.
    qint64 elapsed() const override { return m_now - m_startedAt; }
    // The clock that drives the animations now, if any.
    static AnimationClock *current();

protected:
    void start() override {
        m_startedAt = m_now;
        QAnimationDriver::start();
    }

private:
    qint64 m_now = 0;
    qint64 m_startedAt = 0;
    std::unique_ptr<QVariantAnimation> m_keepAlive;
};

// Light scheme, reduce motion off, US English, animations on virtual time.
class ViewFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    // Shows a widget as a window of `size` (its size hint when empty) and lets it lay out.
    void showWindow(QWidget &widget, QSize size = {});

    std::optional<AnimationClock> animations;
};

// Gives the test screen (the offscreen platform's only one) a width and a
// height; the screen keeps them until the next call. Returns false where the
// platform cannot be reconfigured.
bool setScreenSize(QSize size);
// Puts the test screen back to its size when it goes out of scope.
class ScreenSize {
public:
    explicit ScreenSize(QSize size);
    ~ScreenSize();
    bool applied() const { return m_applied; }

private:
    QSize m_previous;
    bool m_applied;
};

// The grab of a widget as an image at device pixel ratio 1.
QImage grabImage(QWidget &widget);
QColor pixel(QWidget &widget, QPoint point);

// `over` at `alpha` composed over `under` (both opaque).
QColor blend(const QColor &under, const QColor &over, qreal alpha);
// Channels within `tolerance` of each other (alpha ignored).
::testing::AssertionResult colorNear(const QColor &actual, const QColor &expected, int tolerance = 3);
// The contrast ratio of two opaque colours (relative luminance, 1 to 21).
double contrast(const QColor &a, const QColor &b);
// How far a mark stands out from what surrounds it, measured from the pixels of
// a picture: the greatest contrast between the pixel at `surround` and a pixel
// on the line from `from` to `to` (so a 1-px edge counts wherever it falls on
// the line, and an antialiased one by its strongest pixel).
double markContrast(const QImage &image, QPoint surround, QPoint from, QPoint to);

// Writes the widget's grab to <build>/screenshots/<name>.png, once motion has
// settled: a second of animation time runs first when animations are on
// virtual time. The widget must be laid out whole (laidOutWhole, with the
// same exceptions) for the picture to pass. A popup the widget has open (a
// menu, a combo box's list) is drawn over it where it opens, the picture
// growing to hold it.
void saveScreenshot(QWidget &widget, const QString &name, const QStringList &mayCut = {},
                    const QStringList &mayScrollSideways = {});

// What a picture of a laid-out window must show: every visible label and
// button has room for its whole text (an ElidedLabel or a button shows its
// text uncut, unless that text is in `mayCut`; a wrapping label is as tall as its text at
// its width), every visible widget outside a scrolled viewport lies within the
// window, no visible widget reaches past its parent (the content a scroll area
// moves may), and no scroll area shows a sideways scroll bar (except those
// whose object names are in `mayScrollSideways`).
::testing::AssertionResult laidOutWhole(const QWidget &window, const QStringList &mayCut = {},
                                        const QStringList &mayScrollSideways = {});

// Whether a visible label or button of `window` reads `text`.
bool showsText(const QWidget &window, const QString &text);

// The child of `root` with that object name (fails the test when none).
template <class T = QWidget>
T *child(const QWidget &root, const QString &objectName) {
    T *found = root.findChild<T *>(objectName);
    EXPECT_NE(found, nullptr) << objectName.toStdString();
    return found;
}

} // namespace ViewTest
