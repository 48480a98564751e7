#include "ViewTestSupport.h"

#include "Vemra/Views/Look/Fonts.h"

#include <QApplication>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <QScreen>
#include <QDir>
#include <QLocale>
#include <QPainter>

namespace ViewTest {

namespace {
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
    QJsonObject screen = screens.first().toObject();
    screen.insert(QLatin1String("width"), size.width());
    screen.insert(QLatin1String("height"), size.height());
    screens.replace(0, screen);
    configuration.insert(QLatin1String("screens"), screens);
    write(configuration, native);
    QCoreApplication::processEvents();
    return QGuiApplication::primaryScreen()->geometry().size() == size;
}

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
    install();
    currentClock = this;
    m_keepAlive = std::make_unique<QVariantAnimation>();
    m_keepAlive->setStartValue(0.0);
    m_keepAlive->setEndValue(1.0);
    m_keepAlive->setDuration(1000);
    m_keepAlive->setLoopCount(-1);
    m_keepAlive->start();
    QCoreApplication::processEvents();
}

AnimationClock::~AnimationClock() {
    if (currentClock == this)
        currentClock = nullptr;
    m_keepAlive.reset();
    QCoreApplication::processEvents();
    uninstall();
}

void AnimationClock::advance(int ms) {
    QCoreApplication::processEvents();
    while (ms > 0) {
        const int step = std::min(ms, 10);
        m_now += step;
        ms -= step;
        QAnimationDriver::advance();
        QCoreApplication::processEvents();
    }
}

void ViewFixture::SetUp() {
    Vemra::registerAppFonts();
    Vemra::Appearance::shared().setSchemeOverride(Vemra::ColorScheme::light);
    Vemra::Appearance::shared().setReduceMotionOverride(false);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    animations.emplace();
}

void ViewFixture::TearDown() {
    animations.reset();
    Vemra::Appearance::shared().setSchemeOverride(std::nullopt);
    Vemra::Appearance::shared().setReduceMotionOverride(std::nullopt);
}

void ViewFixture::showWindow(QWidget &widget, QSize size) {
    widget.setAttribute(Qt::WA_DontShowOnScreen, false);
    if (size.isEmpty()) {
        widget.adjustSize();
    } else {
        widget.resize(size);
    }
    widget.show();
    QCoreApplication::processEvents();
    if (!size.isEmpty())
        widget.resize(size);
    QCoreApplication::processEvents();
}

QImage grabImage(QWidget &widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Vemra::Palette::color(Vemra::PaletteRole::Base));
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

QColor pixel(QWidget &widget, QPoint point) {
    return grabImage(widget).pixelColor(point);
}

QColor blend(const QColor &under, const QColor &over, qreal alpha) {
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

void saveScreenshot(QWidget &widget, const QString &name) {
    const QString folder = QStringLiteral(VEMRA_SCREENSHOT_DIR);
    QDir().mkpath(folder);
    if (AnimationClock *clock = AnimationClock::current())
        clock->advance(1000);
    const QImage image = grabImage(widget);
    EXPECT_TRUE(image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"))) << name.toStdString();
}

} // namespace ViewTest
