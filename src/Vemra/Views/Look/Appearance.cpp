/*
 * Keeps the scheme and reduce-motion values the windows use, each layered as override, then what
 * the desktop reports, then a fallback. Desktop values arrive three ways: asynchronous Read calls
 * to the settings portal, its SettingChanged signal, and parsing of kdeglobals files. All of them
 * end in the private setters. Each setter compares the value in force before and after storing its
 * input and emits only when it moved, so listeners get one signal per real change. Nothing is read
 * from the desktop until followDesktop runs; widgetPalette is a separate static mapping from
 * palette roles to a QPalette.
 */
#include "Vemra/Views/Look/Appearance.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QFile>
#include <QGuiApplication>
#include <QStandardPaths>

namespace Vemra {

namespace {

// The service, path and interface serve both the Read calls and the SettingChanged subscription;
// the namespace and key pairs below are compared exactly in applyDesktopSetting.
const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString portalInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceNamespace = QStringLiteral("org.freedesktop.appearance");
const QString colorSchemeKey = QStringLiteral("color-scheme");
const QString interfaceNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString animationsKey = QStringLiteral("enable-animations");
const QString kdeNamespace = QStringLiteral("org.kde.kdeglobals.KDE");
const QString kdeAnimationKey = QStringLiteral("AnimationDurationFactor");

// A factor of 0 switches KDE's animations off; any other number leaves them on.
std::optional<bool> reducesFromFactor(const QVariant &factor) {
    bool ok = false;
    // Going through text accepts a number or a string alike. For example, "0" or "0.0" gives true,
    // "1.5" gives false, and "fast" gives none, so the caller can tell a non-answer from
    // "animations on".
    const double value = factor.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return value <= 0.0;
}

// The portal wraps values in one or two variants, depending on its version.
QVariant unwrap(QVariant value) {
    // The exact type check keeps a value that merely converts from being unwrapped. A uint inside
    // two QDBusVariant layers comes out as the bare uint after two passes.
    while (value.canConvert<QDBusVariant>() && value.metaType() == QMetaType::fromType<QDBusVariant>())
        value = value.value<QDBusVariant>().variant();
    return value;
}

} // namespace

// The object is made on the first call, and nothing here ever deletes it.
Appearance &Appearance::shared() {
    static Appearance *instance = new Appearance();   // lives as long as the process
    return *instance;
}

Appearance::Appearance() {
    // The palette needs a GUI application, so under a plain QCoreApplication the fallback stays
    // light. A window lightness under 128 of 255 counts as dark; for example, a grey of 48 gives
    // dark.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        m_launchScheme = QGuiApplication::palette().color(QPalette::Window).lightness() < 128 ? ColorScheme::dark
                                                                                              : ColorScheme::light;
}

ColorScheme Appearance::scheme() const {
    // The order is override, then the portal's answer, then the start-up guess.
    if (m_schemeOverride)
        return *m_schemeOverride;
    return m_desktopScheme.value_or(m_launchScheme);
}

bool Appearance::reduceMotion() const {
    if (m_reduceMotionOverride)
        return *m_reduceMotionOverride;
    // The environment is read on every call, so a change to it applies at the next query but emits
    // no signal. Only an exact "1" or "0" after trimming counts.
    const QByteArray environment = qgetenv("VEMRA_REDUCE_MOTION").trimmed();
    if (environment == "1")
        return true;
    if (environment == "0")
        return false;
    // Either desktop asking is enough: GNOME saying false does not cancel KDE saying true.
    return m_desktopReduceMotion.value_or(false) || m_kdeReduceMotion.value_or(false);
}

void Appearance::setSchemeOverride(std::optional<ColorScheme> scheme) {
    // If an override of dark is in force, storing a desktop dark or light changes nothing visible
    // and emits nothing.
    const ColorScheme before = this->scheme();
    m_schemeOverride = scheme;
    if (this->scheme() != before)
        emit schemeChanged(this->scheme());
}

void Appearance::setReduceMotionOverride(std::optional<bool> reduce) {
    // Because reduceMotion() honours the environment variable, a forced value there keeps every
    // reduce-motion setter silent.
    const bool before = reduceMotion();
    m_reduceMotionOverride = reduce;
    if (reduceMotion() != before)
        emit reduceMotionChanged(reduceMotion());
}

void Appearance::setDesktopScheme(std::optional<ColorScheme> scheme) {
    const ColorScheme before = this->scheme();
    m_desktopScheme = scheme;
    if (this->scheme() != before)
        emit schemeChanged(this->scheme());
}

void Appearance::setDesktopReduceMotion(std::optional<bool> reduce) {
    const bool before = reduceMotion();
    m_desktopReduceMotion = reduce;
    if (reduceMotion() != before)
        emit reduceMotionChanged(reduceMotion());
}

void Appearance::setKdeReduceMotion(std::optional<bool> reduce) {
    const bool before = reduceMotion();
    m_kdeReduceMotion = reduce;
    if (reduceMotion() != before)
        emit reduceMotionChanged(reduceMotion());
}

std::optional<bool> Appearance::kdeReducesMotion(const QString &kdeglobals) {
    bool inGroup = false;
    std::optional<bool> result;
    for (const QString &rawLine : kdeglobals.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Only a header that is exactly "[KDE]" opens the group, and any later header closes
            // it again.
            inGroup = line == QLatin1String("[KDE]");
            continue;
        }
        if (!inGroup || line.startsWith(QLatin1Char('#')))
            continue;
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // This skips lines with no '=' and lines whose key would be empty.
        if (equals <= 0)
            continue;
        // "Key[$i]=value" marks an immutable entry; the key is the part before.
        QString key = line.left(equals).trimmed();
        // This drops the "[$i]" marker, so "AnimationDurationFactor[$i]=0" yields the key alone
        // and the value "0", which gives true.
        if (const qsizetype flags = key.indexOf(QLatin1Char('[')); flags > 0)
            key = key.left(flags).trimmed();
        // A later line in the group overwrites an earlier one, and an unreadable value resets the
        // result to none.
        if (key == kdeAnimationKey)
            result = reducesFromFactor(line.mid(equals + 1));
    }
    return result;
}

void Appearance::readKdeGlobals() {
    // The user's file first; a system-wide file speaks only where the user's says nothing.
    for (const QString &path : QStandardPaths::locateAll(QStandardPaths::GenericConfigLocation,
                                                         QStringLiteral("kdeglobals"))) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        // The first file that states a usable factor decides. A file without one leaves the search
        // going on to the next path.
        if (const auto reduce = kdeReducesMotion(QString::fromUtf8(file.readAll()))) {
            setKdeReduceMotion(reduce);
            return;
        }
    }
    // When no file says anything, any KDE value stored earlier is cleared, including one that came
    // through the portal.
    setKdeReduceMotion(std::nullopt);
}

void Appearance::kdeGlobalsChanged() { readKdeGlobals(); }

void Appearance::applyDesktopSetting(const QString &nameSpace, const QString &key, const QVariant &value) {
    // Both the Read reply and SettingChanged hand over values that may still be wrapped.
    const QVariant plain = unwrap(value);
    if (nameSpace == appearanceNamespace && key == colorSchemeKey) {
        bool ok = false;
        // 1 means dark and 2 means light. 0, any other number, or a value that is not numeric
        // clears the desktop scheme, so the start-up guess applies again.
        const uint preference = plain.toUInt(&ok);
        if (ok && preference == 1)
            setDesktopScheme(ColorScheme::dark);
        else if (ok && preference == 2)
            setDesktopScheme(ColorScheme::light);
        else
            setDesktopScheme(std::nullopt);
    } else if (nameSpace == interfaceNamespace && key == animationsKey) {
        // Only a real boolean counts. "enable-animations" false means reduce motion, so the value
        // is negated.
        if (plain.metaType() == QMetaType::fromType<bool>())
            setDesktopReduceMotion(!plain.toBool());
        else
            setDesktopReduceMotion(std::nullopt);
    } else if (nameSpace == kdeNamespace && key == kdeAnimationKey) {
        // This shares m_kdeReduceMotion with readKdeGlobals, so whichever of the two arrived last
        // stands.
        setKdeReduceMotion(plain.isValid() ? reducesFromFactor(plain) : std::nullopt);
    }
}

void Appearance::followDesktop() {
    // The flag is set before the bus check, so a session without a bus is not tried again on a
    // later call.
    if (m_following)
        return;
    m_following = true;
    // The files are read even when there is no session bus.
    readKdeGlobals();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Subscribing before the reads are sent means a change made while they are pending still
    // arrives.
    bus.connect(portalService, portalPath, portalInterface, QStringLiteral("SettingChanged"), this,
                SLOT(portalSettingChanged(QString, QString, QDBusVariant)));
    // KDE announces every change of kdeglobals on this path.
    bus.connect(QString(), QStringLiteral("/kdeglobals"), QStringLiteral("org.kde.kconfig.notify"),
                QStringLiteral("ConfigChanged"), this, SLOT(kdeGlobalsChanged()));
    readPortal(appearanceNamespace, colorSchemeKey);
    readPortal(interfaceNamespace, animationsKey);
    readPortal(kdeNamespace, kdeAnimationKey);
}

void Appearance::readPortal(const QString &nameSpace, const QString &key) {
    // The portal's Read takes the namespace and the key as its two arguments.
    QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, portalInterface, QStringLiteral("Read"));
    call << nameSpace << key;
    // Asked without waiting: the portal may first have to be started by the bus.
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call), this);
    // The lambda captures the namespace and the key by value because it runs after readPortal has
    // returned.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, nameSpace, key] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *watcher;
        // An error reply, such as a missing key or no portal at all, leaves the current value as
        // it was.
        if (!reply.isError())
            applyDesktopSetting(nameSpace, key, reply.value().variant());
    });
}

void Appearance::portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value) {
    applyDesktopSetting(nameSpace, key, value.variant());
}

QPalette Appearance::widgetPalette(ColorScheme scheme) {
    // This uses the scheme passed in, not the one in force, so either palette can be built at any
    // time.
    const auto c = [scheme](PaletteRole role) { return Palette::color(role, scheme); };
    QPalette palette;
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        palette.setColor(group, QPalette::Window, c(PaletteRole::Base));
        palette.setColor(group, QPalette::WindowText, c(PaletteRole::Ink));
        palette.setColor(group, QPalette::Base, c(PaletteRole::Surface));
        palette.setColor(group, QPalette::AlternateBase, c(PaletteRole::Base));
        palette.setColor(group, QPalette::Text, c(PaletteRole::Ink));
        palette.setColor(group, QPalette::PlaceholderText, c(PaletteRole::Muted));
        palette.setColor(group, QPalette::Button, c(PaletteRole::Surface));
        palette.setColor(group, QPalette::ButtonText, c(PaletteRole::Ink));
        palette.setColor(group, QPalette::BrightText, c(PaletteRole::ButtonPrimaryLabel));
        palette.setColor(group, QPalette::Highlight, c(PaletteRole::ButtonPrimaryFill));
        palette.setColor(group, QPalette::HighlightedText, c(PaletteRole::ButtonPrimaryLabel));
        palette.setColor(group, QPalette::Link, c(PaletteRole::ButtonPrimaryFill));
        palette.setColor(group, QPalette::LinkVisited, c(PaletteRole::ButtonPrimaryFill));
        palette.setColor(group, QPalette::ToolTipBase, c(PaletteRole::Surface));
        palette.setColor(group, QPalette::ToolTipText, c(PaletteRole::Ink));
        palette.setColor(group, QPalette::Light, c(PaletteRole::Surface));
        palette.setColor(group, QPalette::Midlight, c(PaletteRole::Border));
        palette.setColor(group, QPalette::Mid, c(PaletteRole::Border));
        palette.setColor(group, QPalette::Dark, c(PaletteRole::Muted));
        // The shadow is the same translucent black in both schemes.
        palette.setColor(group, QPalette::Shadow, QColor(0, 0, 0, 90));
    }
    // These run after the loop so that they overwrite the Disabled entries the loop set.
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        palette.setColor(QPalette::Disabled, role, c(PaletteRole::Muted));
    // An inactive window keeps its selection visible but softened.
    palette.setColor(QPalette::Inactive, QPalette::Highlight, c(PaletteRole::AccentSoft));
    palette.setColor(QPalette::Inactive, QPalette::HighlightedText, c(PaletteRole::Ink));
    return palette;
}

} // namespace Vemra
