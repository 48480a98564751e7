/*
 * Builds the application's fonts. One helper makes every QFont named by family at a pixel size.
 * Each named style of the scale is built once, on its first call, into a function-local static
 * whose reference callers keep. numeric and code adjust the helper's result, one with a family
 * fallback list and the other with a monospace hint.
 */
#include "Vemra/Views/Look/TypeScale.h"

#include "Vemra/Views/Look/Fonts.h"

namespace Vemra::TypeScale {

namespace {

// registerAppFonts() runs before the QFont is built. The size is rounded to whole pixels and kept
// at least 1: 12.6 gives 13, and 0.3 gives 0 and so 1.
QFont family(const QString &name, qreal size, QFont::Weight weight) {
    registerAppFonts();
    QFont font(name);
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(weight);
    font.setStyleStrategy(QFont::PreferAntialias);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

QFont inter(qreal size, QFont::Weight weight) {
    return family(QStringLiteral("Inter"), size, weight);
}

QFont fraunces(qreal size, QFont::Weight weight) {
    return family(QStringLiteral("Fraunces"), size, weight);
}

QFont numeric(qreal size) {
    QFont font = inter(size, QFont::DemiBold);
    // Families are tried in order: Inter Tabular first, then plain Inter where it is missing.
    font.setFamilies({QStringLiteral("Inter Tabular"), QStringLiteral("Inter")});
    return font;
}

QFont italic(QFont font) {
    font.setItalic(true);
    return font;
}

const QFont &display() { static const QFont font = fraunces(26, QFont::Medium); return font; }
const QFont &title() { static const QFont font = fraunces(20, QFont::Medium); return font; }
const QFont &heading() { static const QFont font = inter(20, QFont::DemiBold); return font; }
const QFont &headline() { static const QFont font = inter(15, QFont::DemiBold); return font; }
const QFont &body() { static const QFont font = inter(13, QFont::Normal); return font; }
const QFont &bodyEmphasis() { static const QFont font = inter(13, QFont::DemiBold); return font; }
const QFont &callout() { static const QFont font = inter(12, QFont::Normal); return font; }
const QFont &caption() { static const QFont font = inter(11, QFont::Normal); return font; }
const QFont &numeric() { static const QFont font = numeric(13); return font; }
const QFont &largeNumeric() { static const QFont font = numeric(28); return font; }

const QFont &code() {
    // Built once by an immediately called lambda, because this face needs two more settings after
    // family().
    static const QFont font = [] {
        QFont fixed = family(QStringLiteral("IBM Plex Mono"), 12, QFont::Normal);
        // Should the shipped face be missing, the fallback is still fixed-width.
        fixed.setStyleHint(QFont::Monospace, QFont::PreferAntialias);
        fixed.setFixedPitch(true);
        return fixed;
    }();
    return font;
}

} // namespace Vemra::TypeScale
