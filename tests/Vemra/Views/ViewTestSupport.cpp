/*
 * Helpers for widget tests. The fixture fixes the application style, fonts, light scheme, full
 * motion and US English, and installs an animation clock that tests step by hand. ScreenSize
 * resizes the offscreen platform's screen for one scope. The pixel, colour and contrast helpers
 * measure rendered images. laidOutWhole lists cut text, widgets outside the window or clipped by
 * their parent, and sideways scroll bars. saveScreenshot steps the current clock, checks the
 * layout of the widget and of any popup it opened, draws both into one image and writes it as a
 * PNG.
 */
#include "ViewTestSupport.h"

#include "Vemra/Views/Components/ElidedLabel.h"
#include "Vemra/Views/Look/ApplicationStyle.h"
#include "Vemra/Views/Look/Fonts.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QDir>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

namespace ViewTest {

namespace {
// The most recently constructed clock. An older clock's destructor leaves a newer one in place,
// and saveScreenshot steps whichever is current, if any.
AnimationClock *currentClock = nullptr;

// QPlatformNativeInterface as far as its first virtual function (its QPA
// header is not installed). The offscreen platform hands out, under
// "configuration" and "setConfiguration", the functions that read and change
// its screens.
class PlatformNativeInterface : public QObject {
public:
    virtual void *nativeResourceForIntegration(const QByteArray &resource) = 0;
};
} // namespace

// The platform's object is not of the declared type: only its first function is alike.
__attribute__((no_sanitize("vptr"))) bool setScreenSize(QSize size) {
    // Only the offscreen platform provides the configuration functions. On any other platform
    // nothing changes and false is returned.
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return false;
    auto *native = QGuiApplication::platformNativeInterface();
    auto *platform = reinterpret_cast<PlatformNativeInterface *>(native);
    using Read = QJsonObject (*)(QPlatformNativeInterface *);
    using Write = void (*)(const QJsonObject &, QPlatformNativeInterface *);
    const auto read = reinterpret_cast<Read>(platform->nativeResourceForIntegration("configuration"));
    const auto write = reinterpret_cast<Write>(platform->nativeResourceForIntegration("setConfiguration"));
    if (!read || !write)
        return false;
    QJsonObject configuration = read(native);
    QJsonArray screens = configuration.value(QLatin1String("screens")).toArray();
    if (screens.isEmpty())
        return false;
    // Only the first screen's width and height are replaced; its other fields and any further
    // screens are written back as they were read.
    QJsonObject screen = screens.first().toObject();
    screen.insert(QLatin1String("width"), size.width());
    screen.insert(QLatin1String("height"), size.height());
    screens.replace(0, screen);
    configuration.insert(QLatin1String("screens"), screens);
    write(configuration, native);
    // The new size reaches the screen through events, so success is judged by the primary screen's
    // size once they have run. A platform that ignores the change gives false.
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->geometry().size() == size;
}

// Records the primary screen's size before the change. The destructor restores it only if the
// change took, so a refused change leaves nothing to undo.
ScreenSize::ScreenSize(QSize size)
    : m_previous(QGuiApplication::primaryScreen()->geometry().size()), m_applied(setScreenSize(size)) {}

ScreenSize::~ScreenSize() {
    if (m_applied)
        setScreenSize(m_previous);
}

AnimationClock *AnimationClock::current() {
    return currentClock;
}

AnimationClock::AnimationClock() {
    // Installing makes this object the driver that moves Qt's animations, so they advance when
    // advance() steps it.
    install();
    currentClock = this;
    // With a loop count of -1 this animation never ends, so at least one animation runs for the
    // clock's whole life.
    m_keepAlive = std::make_unique<QVariantAnimation>();
    m_keepAlive->setStartValue(0.0);
    m_keepAlive->setEndValue(1.0);
    m_keepAlive->setDuration(1000);
    m_keepAlive->setLoopCount(-1);
    m_keepAlive->start();
    QCoreApplication::processEvents();
}

AnimationClock::~AnimationClock() {
    // A newer clock stays current. The keep-alive animation is stopped and its events run before
    // the driver is uninstalled.
    if (currentClock == this)
        currentClock = nullptr;
    m_keepAlive.reset();
    QCoreApplication::processEvents();
    uninstall();
}

void AnimationClock::advance(int ms) {
    QCoreApplication::processEvents();
    // Time moves in steps of at most 10 ms, and events run after each step: 25 ms gives steps of
    // 10, 10 and 5. Zero or a negative amount only runs the pending events once.
    while (ms > 0) {
        const int step = std::min(ms, 10);
        m_now += step;
        ms -= step;
        QAnimationDriver::advance();
        QCoreApplication::processEvents();
    }
}

void ViewFixture::SetUp() {
    Vemra::installApplicationStyle();   // the menus and scroll bars as the application draws them
    Vemra::registerAppFonts();
    // Every test starts in the light scheme with motion on, whatever the machine's own settings
    // are, so texts and pictures come out the same on each run.
    Vemra::Appearance::shared().setSchemeOverride(Vemra::ColorScheme::light);
    Vemra::Appearance::shared().setReduceMotionOverride(false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    animations.emplace();
}

void ViewFixture::TearDown() {
    // The clock goes first, which hands animations back to Qt's own driver. The overrides are then
    // cleared so the system's appearance applies again.
    animations.reset();
    Vemra::Appearance::shared().setSchemeOverride(std::nullopt);
    Vemra::Appearance::shared().setReduceMotionOverride(std::nullopt);
}

void ViewFixture::showWindow(QWidget &widget, QSize size) {
    widget.setAttribute(Qt::WA_DontShowOnScreen, false);
    // An empty size means the widget takes its own size hint.
    if (size.isEmpty()) {
        widget.adjustSize();
    } else {
        widget.resize(size);
    }
    widget.show();
    QCoreApplication::processEvents();
    // Showing the widget and running its first events can change its size, so a requested size is
    // applied a second time and the events run again.
    if (!size.isEmpty())
        widget.resize(size);
    QCoreApplication::processEvents();
}

QImage grabImage(QWidget &widget) {
    // The image is filled with the palette's base colour first. DrawWindowBackground is not among
    // the flags, so the widget's own background is not painted and the fill shows wherever nothing
    // draws.
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Vemra::Palette::color(Vemra::PaletteRole::Base));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor pixel(QWidget &widget, QPoint point) {
    return grabImage(widget).pixelColor(point);
}

QColor blend(const QColor &under, const QColor &over, qreal alpha) {
    // Each channel moves from under towards over by alpha: red 0 under red 255 at 0.5 gives 127.5,
    // which rounds to 128. The result is always opaque.
    const auto mix = [alpha](int a, int b) { return int(std::lround(a * (1 - alpha) + b * alpha)); };
    return QColor(mix(under.red(), over.red()), mix(under.green(), over.green()), mix(under.blue(), over.blue()));
}

::testing::AssertionResult colorNear(const QColor &actual, const QColor &expected, int tolerance) {
    if (std::abs(actual.red() - expected.red()) <= tolerance && std::abs(actual.green() - expected.green()) <= tolerance &&
        std::abs(actual.blue() - expected.blue()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << actual.name().toStdString() << " is not near "
                                         << expected.name().toStdString();
}

// Each colour's luminance is taken after linearising its channels, and the ratio puts the brighter
// over the darker with 0.05 added to both. It runs from 1 for equal colours to 21 for white
// against black ((1 + 0.05) / (0 + 0.05)), and the order of the arguments does not matter.
double contrast(const QColor &a, const QColor &b) {
    const auto luminance = [](const QColor &color) {
        const auto linear = [](double channel) {
            return channel <= 0.03928 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * linear(color.redF()) + 0.7152 * linear(color.greenF()) + 0.0722 * linear(color.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

double markContrast(const QImage &image, QPoint surround, QPoint from, QPoint to) {
    const QColor back = image.pixelColor(surround);
    // One sample is taken per pixel along the longer axis. From (0,0) to (4,2) gives 4 steps and
    // the points (0,0), (1,1), (2,1), (3,2) and (4,2), with halves rounding up. Equal end points
    // give a single sample at from.
    const int steps = std::max(std::abs(to.x() - from.x()), std::abs(to.y() - from.y()));
    // Starting from 1, the lowest possible ratio, means a line in the surround's own colour
    // returns 1.
    double best = 1;
    for (int i = 0; i <= steps; ++i) {
        const double t = steps == 0 ? 0 : double(i) / steps;
        const QPoint point(int(std::lround(from.x() + (to.x() - from.x()) * t)),
                           int(std::lround(from.y() + (to.y() - from.y()) * t)));
        best = std::max(best, contrast(image.pixelColor(point), back));
    }
    return best;
}

namespace {
// The open popup (a menu, a combo box's list) that `widget` or one of its
// children opened, if any: a window of its own whose parent chain leads back.
QWidget *openPopupOf(const QWidget &widget) {
    // Only the single active popup is checked, and the widget itself never counts as its own
    // popup.
    QWidget *popup = QApplication::activePopupWidget();
    if (!popup || popup == &widget)
        return nullptr;
    for (const QWidget *w = popup->parentWidget(); w; w = w->parentWidget())
        if (w == &widget)
            return popup;
    return nullptr;
}
} // namespace

void saveScreenshot(QWidget &widget, const QString &name, const QStringList &mayCut,
                    const QStringList &mayScrollSideways) {
    const QString folder = QStringLiteral(VEMRA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    // If a clock is installed, running animations are stepped one second forward before the
    // picture is taken.
    if (AnimationClock *clock = AnimationClock::current())
        clock->advance(1000);
    EXPECT_TRUE(laidOutWhole(widget, mayCut, mayScrollSideways)) << name.toStdString();
    QImage image = grabImage(widget);
    if (QWidget *popup = openPopupOf(widget)) {
        EXPECT_TRUE(laidOutWhole(*popup)) << name.toStdString();
        // The popup's offset from the widget may be negative, and the canvas covers both. A 100x50
        // popup at (-20, 300) beside a 460x640 widget gives a 480x640 canvas, with the widget
        // drawn at (20, 0) and the popup at (0, 300).
        const QPoint at = popup->mapToGlobal(QPoint(0, 0)) - widget.mapToGlobal(QPoint(0, 0));
        const QRect area = widget.rect().united(QRect(at, popup->size()));
        QImage whole(area.size(), QImage::Format_ARGB32_Premultiplied);
        whole.fill(Vemra::Palette::color(Vemra::PaletteRole::Base));
        QPainter painter(&whole);
        painter.drawImage(-area.topLeft(), image);
        painter.drawImage(at - area.topLeft(), grabImage(*popup));
        painter.end();
        image = whole;
    }
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

namespace {

QString describe(const QWidget *widget, const QWidget &window) {
    const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
    // The result holds the class, the object name, the first 60 characters of a label's or
    // button's text, and the widget's place and size in window coordinates.
    QString text;
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        text = label->text();
    else if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        text = button->text();
    return QStringLiteral("%1 \"%2\" (%3) at %4,%5 %6x%7")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text.left(60))
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

// Inside the viewport of a scroll area below `window`: placed in scrolled content.
bool scrolled(const QWidget *widget, const QWidget &window) {
    // A widget anywhere inside a scroll area's viewport below the window counts as scrolled, which
    // exempts it from the outside-the-window check.
    for (const QWidget *w = widget->parentWidget(); w && w != &window; w = w->parentWidget())
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(w->parentWidget()); area && area->viewport() == w)
            return true;
    return false;
}

// A window of its own (a popup, a dialog) or inside one: not part of `window`'s picture.
bool inAnotherWindow(const QWidget *widget, const QWidget &window) {
    // The widget itself is checked first, so a popup counts. The walk stops at the window, which
    // is never counted.
    for (const QWidget *w = widget; w && w != &window; w = w->parentWidget())
        if (w->isWindow())
            return true;
    return false;
}

// The content a scroll area moves inside its viewport, which may be larger than it.
bool contentOfViewport(const QWidget *widget) {
    const QWidget *parent = widget->parentWidget();
    const auto *area = parent ? qobject_cast<const QAbstractScrollArea *>(parent->parentWidget()) : nullptr;
    return area && area->viewport() == parent;
}

// What keeps a text from showing whole, or empty when it fits.
QString cutText(const QWidget *widget, const QStringList &mayCut) {
    if (const auto *elided = qobject_cast<const Vemra::ElidedLabel *>(widget)) {
        // An elided label counts as cut unless its full text is in mayCut. It returns in both
        // cases, so the QLabel branch below never judges it.
        if (elided->isElided() && !mayCut.contains(elided->text()))
            return QStringLiteral("shows \"%1\"").arg(elided->shownText());
        return {};
    }
    if (const auto *label = qobject_cast<const QLabel *>(widget)) {
        if (label->text().isEmpty())
            return {};
        if (label->wordWrap()) {
            // A wrapping label only has to fit the height its text needs at its current width,
            // with one pixel of slack.
            const int needed = label->heightForWidth(label->width());
            if (needed > label->height() + 1)
                return QStringLiteral("needs a height of %1").arg(needed);
            return {};
        }
        // A label without wrapping must fit its minimum size hint in both directions, one pixel of
        // slack aside: a hint 122 wide fails in a width of 120, and 121 passes.
        const QSize needed = label->minimumSizeHint();
        if (needed.width() > label->width() + 1 || needed.height() > label->height() + 1)
            return QStringLiteral("needs %1x%2").arg(needed.width()).arg(needed.height());
        return {};
    }
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget)) {
        if (button->text().isEmpty())
            return {};
        // Buttons are judged on width only. An invalid hint is skipped, and a text listed in
        // mayCut exempts the button.
        const QSize needed = button->sizeHint();
        if (needed.isValid() && needed.width() > button->width() + 1 && !mayCut.contains(button->text()))
            return QStringLiteral("needs a width of %1").arg(needed.width());
    }
    return {};
}

} // namespace

// Only labels and buttons visible relative to the window count, and the text must match exactly.
bool showsText(const QWidget &window, const QString &text) {
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(&window))
            continue;
        if (const auto *label = qobject_cast<const QLabel *>(widget); label && label->text() == text)
            return true;
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget); button && button->text() == text)
            return true;
    }
    return false;
}

::testing::AssertionResult laidOutWhole(const QWidget &window, const QStringList &mayCut,
                                        const QStringList &mayScrollSideways) {
    // Faults are gathered over all widgets, so a single failure lists every one of them. Widgets
    // hidden from the window or inside a window of their own are skipped.
    QStringList faults;
    const QRect bounds = window.rect();
    for (const QWidget *widget : window.findChildren<QWidget *>()) {
        if (inAnotherWindow(widget, window) || !widget->isVisibleTo(&window))
            continue;
        if (const QString cut = cutText(widget, mayCut); !cut.isEmpty())
            faults << QStringLiteral("cut text: %1 %2").arg(describe(widget, window), cut);
        const QRect rect(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        // Each widget reports at most one of these two place faults. Empty rectangles and scrolled
        // widgets skip the window check, and the content of a viewport, which may be larger than
        // it, skips the parent check.
        if (!rect.isEmpty() && !scrolled(widget, window) && !bounds.contains(rect))
            faults << QStringLiteral("outside the window: %1").arg(describe(widget, window));
        else if (const QWidget *parent = widget->parentWidget();
                 parent && parent != &window && !widget->geometry().isEmpty() && !contentOfViewport(widget) &&
                 !parent->rect().contains(widget->geometry()))
            faults << QStringLiteral("clipped by its parent %1: %2").arg(describe(parent, window), describe(widget, window));
        // A scroll area whose object name is in mayScrollSideways may show its horizontal scroll
        // bar.
        if (const auto *area = qobject_cast<const QAbstractScrollArea *>(widget);
            area && area->horizontalScrollBar()->isVisibleTo(&window) &&
            !mayScrollSideways.contains(area->objectName()))
            faults << QStringLiteral("sideways scroll bar: %1").arg(describe(widget, window));
    }
    if (faults.isEmpty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << window.metaObject()->className() << " at "
                                         << window.width() << "x" << window.height() << ":\n  "
                                         << faults.join(QStringLiteral("\n  ")).toStdString();
}

} // namespace ViewTest
