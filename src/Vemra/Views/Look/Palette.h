#pragma once
// The fourteen named colours every window is drawn with. Views name a role;
// the value comes from the resource table ":/vemra/palette.json" for the colour
// scheme in force (Appearance), so no view spells a colour.
#include <QColor>
#include <QString>

#include <array>
#include <optional>

namespace Vemra {

enum class PaletteRole {
    AccentSoft,          // soft accent fill: accent badges, highlights, the celebration disc
    Base,                // background of window columns, sheets, tabs, details
    Border,              // hairlines, dividers and card outlines: a quiet line
    Brass,               // highlight accent; the celebration ring and burst
    ButtonPrimaryFill,   // primary buttons; the accent tint of every window
    ButtonPrimaryLabel,  // label of primary buttons
    ControlEdge,         // the edge of a control: fields, buttons, check boxes, switches, segmented tracks
    ControlTrack,        // track of the segmented control
    Danger,              // failing or destructive states
    Ink,                 // primary text and glyphs
    Muted,               // secondary text and glyphs
    Success,             // success tone; improving rank events
    Surface,             // raised surfaces: cards, fields, secondary buttons
    Warning,             // warning tone; banners; worsening rank events
};

enum class ColorScheme { light, dark };

namespace Palette {

// Every role, in declaration order.
inline constexpr std::array<PaletteRole, 14> allRoles = {
    PaletteRole::AccentSoft, PaletteRole::Base,    PaletteRole::Border,  PaletteRole::Brass,
    PaletteRole::ButtonPrimaryFill, PaletteRole::ButtonPrimaryLabel, PaletteRole::ControlEdge,
    PaletteRole::ControlTrack, PaletteRole::Danger, PaletteRole::Ink,   PaletteRole::Muted,
    PaletteRole::Success,    PaletteRole::Surface, PaletteRole::Warning};

// The asset name of a role ("Ink").
QString name(PaletteRole role);
// The role of an asset name; nothing for an unknown name (case-sensitive).
std::optional<PaletteRole> role(const QString &name);

// The colour of a role in the scheme in force.
QColor color(PaletteRole role);
// The colour of a role in a given scheme. A role the resource table lacks is
// drawn magenta (the palette test keeps that from happening).
QColor color(PaletteRole role, ColorScheme scheme);
// Whether the resource table holds both values of a role.
bool isDefined(PaletteRole role);

} // namespace Palette

// `color` with its alpha multiplied by `opacity` (0...1).
QColor withOpacity(QColor color, qreal opacity);
// The opaque colour `amount` (0...1) of the way from `from` to `to`.
QColor mixed(const QColor &from, const QColor &to, qreal amount);

} // namespace Vemra
