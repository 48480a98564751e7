#pragma once
// The fixed type scale: every text of the windows takes its font from here.
// Sizes are in device-independent pixels (the layout's points). Fraunces is the
// display serif, Inter the text face, IBM Plex Mono the code face (shipped with
// the others: the machine's own fixed-width font may be missing or proportional).
//
// Qt 6.4 cannot switch OpenType features, so the monospaced-digit styles
// (numeric, largeNumeric, numeric(size)) use "Inter Tabular": a cut of Inter
// semibold whose default digits are its tabular ones (made by
// scripts/make-tabular-inter.py), falling back to Inter.
#include <QFont>

namespace Vemra::TypeScale {

const QFont &display();       // Fraunces 26 medium: empty-state titles, largest headings
const QFont &title();         // Fraunces 20 medium: sheet titles
const QFont &heading();       // Inter 20 semibold: subject of a detail view, onboarding steps
const QFont &headline();      // Inter 15 semibold: card and section headings
const QFont &body();          // Inter 13 regular: running text
const QFont &bodyEmphasis();  // Inter 13 semibold: emphasis, button labels, row titles
const QFont &callout();       // Inter 12 regular: banners, disclosure rows, storefront labels
const QFont &caption();       // Inter 11 regular: captions, small secondary labels
const QFont &numeric();       // Inter 13 semibold: numbers in rows
const QFont &largeNumeric();  // Inter 28 semibold: a keyword's current rank
const QFont &code();          // IBM Plex Mono 12 regular: term lists offered for copying

// Off-scale sizes (pill badges at 11 semibold, the panel's wordmark, ...).
QFont inter(qreal size, QFont::Weight weight);
QFont fraunces(qreal size, QFont::Weight weight);
QFont numeric(qreal size);    // Inter Tabular semibold (monospaced digits) at `size`
// `font` with the italic face.
QFont italic(QFont font);

} // namespace Vemra::TypeScale
