/*
 * Maps each palette role to a colour loaded from a JSON resource, with separate light and dark
 * values. The resource is parsed once, on the first call that needs a colour, into two arrays
 * indexed by the role's enum value. name() and role() translate between roles and the names used
 * as JSON keys. Two free helpers derive colours: one scales alpha, the other blends RGB channels.
 */
#include "Vemra/Views/Look/Palette.h"

#include "Vemra/Views/Look/Appearance.h"

#include <QFile>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <QJsonDocument>
#include <QJsonObject>

namespace Vemra {

namespace {

// Indexed by the enum value of a role, so this order must match PaletteRole's declaration order;
// the same strings are the keys looked up under "colors" in the resource.
constexpr std::array<const char *, Palette::allRoles.size()> roleNames = {
    "AccentSoft", "Base", "Border", "Brass", "ButtonPrimaryFill", "ButtonPrimaryLabel", "ControlEdge",
    "ControlTrack", "Danger", "Ink", "Muted", "Success", "Surface", "Warning"};

// An empty optional marks a role whose value was absent from the resource or was not a valid
// colour.
struct SchemeColors {
    std::array<std::optional<QColor>, Palette::allRoles.size()> light;
    std::array<std::optional<QColor>, Palette::allRoles.size()> dark;
};

// The resource table, read once on first use.
const SchemeColors &table() {
    // A function-local static, so the file is read and parsed on the first call only, and the
    // lambda's result is kept for the rest of the process.
    static const SchemeColors colors = [] {
        SchemeColors result;
        QFile file(QStringLiteral(":/vemra/palette.json"));
        // If the resource can't be opened, every slot stays empty, so color() gives magenta and
        // isDefined() gives false for every role.
        if (!file.open(QIODevice::ReadOnly))
            return result;
        // A malformed document or a missing "colors" object yields an empty object, and each
        // lookup below then gives an empty entry.
        const QJsonObject entries = QJsonDocument::fromJson(file.readAll()).object().value(QLatin1String("colors")).toObject();
        for (std::size_t i = 0; i < roleNames.size(); ++i) {
            const QJsonObject entry = entries.value(QLatin1String(roleNames[i])).toObject();
            const QColor light(entry.value(QLatin1String("light")).toString());
            const QColor dark(entry.value(QLatin1String("dark")).toString());
            // An absent or unparsable string makes an invalid QColor, which leaves that slot empty
            // rather than storing a bad colour.
            if (light.isValid())
                result.light[i] = light;
            if (dark.isValid())
                result.dark[i] = dark;
        }
        return result;
    }();
    return colors;
}

} // namespace

QString Palette::name(PaletteRole role) {
    return QLatin1String(roleNames[std::size_t(role)]);
}

// Linear scan over the fourteen names with an exact, case-sensitive comparison.
std::optional<PaletteRole> Palette::role(const QString &name) {
    for (PaletteRole role : allRoles)
        if (name == QLatin1String(roleNames[std::size_t(role)]))
            return role;
    return std::nullopt;
}

QColor Palette::color(PaletteRole role) {
    return color(role, Appearance::shared().scheme());
}

QColor Palette::color(PaletteRole role, ColorScheme scheme) {
    // Any scheme other than dark reads the light values.
    const auto &values = scheme == ColorScheme::dark ? table().dark : table().light;
    return values[std::size_t(role)].value_or(QColor(Qt::magenta));
}

bool Palette::isDefined(PaletteRole role) {
    return table().light[std::size_t(role)].has_value() && table().dark[std::size_t(role)].has_value();
}

QColor withOpacity(QColor color, qreal opacity) {
    // Multiplies the existing alpha instead of replacing it: a colour at alpha 0.8 with opacity
    // 0.5 ends at 0.4. An opacity outside 0...1 is clamped first.
    color.setAlphaF(float(color.alphaF() * std::clamp(opacity, 0.0, 1.0)));
    return color;
}

QColor mixed(const QColor &from, const QColor &to, qreal amount) {
    amount = std::clamp(amount, 0.0, 1.0);
    // Linear blend per channel, rounded to nearest: red 0 to 255 at amount 0.5 gives lround(127.5)
    // = 128. The alpha of both inputs is ignored, so the result is opaque.
    const auto mix = [amount](int a, int b) { return int(std::lround(a + (b - a) * amount)); };
    return QColor(mix(from.red(), to.red()), mix(from.green(), to.green()), mix(from.blue(), to.blue()));
}

} // namespace Vemra
