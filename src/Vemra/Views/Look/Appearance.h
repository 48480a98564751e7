#pragma once
// The desktop's appearance as the windows follow it: the colour scheme (light
// or dark) and the reduce-motion setting.
//
// Scheme: the settings portal's "org.freedesktop.appearance" "color-scheme"
// (1 prefers dark, 2 prefers light); without a portal answer, or with "no
// preference", the lightness of the desktop palette's window colour at start.
// Reduce motion: VEMRA_REDUCE_MOTION=1 (or 0) in the environment wins; else on
// when either desktop asks for it: GNOME's "org.gnome.desktop.interface"
// "enable-animations" false (through the portal), or KDE's
// "AnimationDurationFactor" 0 in the [KDE] group of kdeglobals (the user's
// file, else the system's; or through the portal's "org.kde.kdeglobals.KDE");
// else off. Both follow the portal's SettingChanged signal while running, and
// kdeglobals is read again when KDE announces a change of it.
#include "Vemra/Views/Look/Palette.h"

#include <QObject>
#include <QPalette>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace Vemra {

class Appearance final : public QObject {
    Q_OBJECT
public:
    // The instance of the process (created on first use, on the main thread).
    static Appearance &shared();

    ColorScheme scheme() const;
    // Read when an animation or transition is built, so a change applies to the next one.
    bool reduceMotion() const;

    // Fixes the scheme whatever the desktop says (screenshots, tests); nothing
    // follows the desktop again.
    void setSchemeOverride(std::optional<ColorScheme> scheme);
    // Fixes reduce motion whatever the environment and the desktop say (tests).
    void setReduceMotionOverride(std::optional<bool> reduce);

    // Asks the settings portal on the session bus for both settings and listens
    // to its changes. Without a bus or portal nothing happens. Once per process.
    void followDesktop();
    // One setting as the portal reports it (namespace, key, value).
    void applyDesktopSetting(const QString &nameSpace, const QString &key, const QVariant &value);
    // Reads KDE's AnimationDurationFactor from the kdeglobals files of the
    // configuration folders (nothing found: KDE says nothing).
    void readKdeGlobals();
    // Whether a kdeglobals text asks for no animation; none when it does not say.
    static std::optional<bool> kdeReducesMotion(const QString &kdeglobals);

    // A widget palette made of the colour palette in the scheme in force, for
    // the standard widgets of the views (text, fields, tables, tool tips).
    static QPalette widgetPalette(ColorScheme scheme);

signals:
    void schemeChanged(Vemra::ColorScheme scheme);
    void reduceMotionChanged(bool reduce);

private slots:
    void portalSettingChanged(const QString &nameSpace, const QString &key, const QDBusVariant &value);
    void kdeGlobalsChanged();

private:
    Appearance();
    void setDesktopScheme(std::optional<ColorScheme> scheme);
    void setDesktopReduceMotion(std::optional<bool> reduce);
    void setKdeReduceMotion(std::optional<bool> reduce);
    void readPortal(const QString &nameSpace, const QString &key);

    ColorScheme m_launchScheme = ColorScheme::light;       // from the desktop palette at start
    std::optional<ColorScheme> m_desktopScheme;            // from the portal
    std::optional<ColorScheme> m_schemeOverride;
    std::optional<bool> m_desktopReduceMotion;             // GNOME's, from the portal
    std::optional<bool> m_kdeReduceMotion;                 // KDE's, from kdeglobals or the portal
    std::optional<bool> m_reduceMotionOverride;
    bool m_following = false;
};

} // namespace Vemra
