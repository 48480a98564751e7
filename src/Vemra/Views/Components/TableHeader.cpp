/*
 * Paints the horizontal header's sections by hand. Each section gets a Base fill, a one-pixel
 * Border rule, its title and, for the sorted column, a chevron. paintSection measures and elides
 * the title first, then asks titleLeft where the title and chevron start together.
 */
#include "Vemra/Views/Components/TableHeader.h"

#include "Vemra/Views/Look/Appearance.h"
#include "Vemra/Views/Look/Palette.h"
#include "Vemra/Views/Look/Symbols.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QPainter>

#include <algorithm>

namespace Vemra {

namespace {

constexpr int leadingInset = 8;     // the cells' text inset
constexpr int chevronGap = 4;

// The chevron's side comes from Symbols' pixel size for 9.
int chevronSide() { return Symbols::pixelSize(9); }

} // namespace

TableHeader::TableHeader(QWidget *parent) : QHeaderView(Qt::Horizontal, parent) {
    setFont(TypeScale::caption());
    setSectionsClickable(true);   // a click on a title sorts by its column
    setHighlightSections(false);
    setFixedHeight(26);
    // The header paints into its viewport, so it is the viewport that must repaint on a scheme
    // change.
    connect(&Appearance::shared(), &Appearance::schemeChanged, viewport(), qOverload<>(&QWidget::update));
}

int TableHeader::titleLeft(int section, const QRect &rect, int width) const {
    // Without a model the variant is invalid, and the header's default alignment is used.
    const QVariant given = model() ? model()->headerData(section, orientation(), Qt::TextAlignmentRole) : QVariant();
    Qt::Alignment alignment = defaultAlignment();
    // The model may return the alignment as Qt::Alignment or as a plain int; both are accepted.
    if (given.metaType() == QMetaType::fromType<Qt::Alignment>())
        alignment = given.value<Qt::Alignment>();
    else if (given.isValid())
        alignment = Qt::Alignment(given.toInt());
    const Qt::Alignment horizontal = alignment & Qt::AlignHorizontal_Mask;
    // Only left or leading alignment gets the 8-px inset; right and centre both centre the group.
    // For a 100-px section and a 40-px group, the group starts 30 px in; a group wider than the
    // section starts at the left edge.
    if (horizontal & (Qt::AlignLeft | Qt::AlignLeading))
        return rect.left() + leadingInset;
    return rect.left() + std::max(0, (rect.width() - width) / 2);
}

void TableHeader::paintSection(QPainter *painter, const QRect &rect, int section) const {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->fillRect(rect, Palette::color(PaletteRole::Base));
    // rect.bottom() is the section's last pixel row, so the rule is drawn inside the section.
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), Palette::color(PaletteRole::Border));
    const bool sorted = isSortIndicatorShown() && sortIndicatorSection() == section;
    const QString title = model() ? model()->headerData(section, orientation()).toString() : QString();
    painter->setFont(TypeScale::caption());
    const QFontMetrics metrics = painter->fontMetrics();
    // Room for the chevron and its gap is kept only on the sorted column.
    const int chevron = sorted ? chevronSide() + chevronGap : 0;
    const int room = std::max(0, rect.width() - leadingInset - chevron);
    // The extra pixel keeps a title that only just fits from being elided; the width never exceeds
    // the room left after the inset and chevron.
    const int width = std::min(metrics.horizontalAdvance(title) + 1, room);
    // titleLeft is given the title and chevron width together, so a centred title and its chevron
    // are centred as one group.
    const QRect text(titleLeft(section, rect, width + chevron), rect.top(), width, rect.height());
    painter->setPen(Palette::color(sorted ? PaletteRole::Ink : PaletteRole::Muted));
    painter->drawText(text, Qt::AlignLeft | Qt::AlignVCenter, metrics.elidedText(title, Qt::ElideRight, width));
    if (sorted) {
        const int side = chevronSide();
        const QRectF symbol(text.right() + 1 + chevronGap, rect.center().y() + 0.5 - side / 2.0, side, side);
        // The painter is moved to the symbol's centre, rotated and moved back, so the down chevron
        // turns in place.
        painter->translate(symbol.center());
        if (sortIndicatorOrder() == Qt::AscendingOrder)
            painter->rotate(180);   // up: smallest first
        painter->translate(-symbol.center());
        Symbols::paint(*painter, symbol, QStringLiteral("chevron.down"), Palette::color(PaletteRole::Muted),
                       SymbolWeight::semibold);
    }
    // Restoring undoes the rotation, translation, font and pen before the next section is painted.
    painter->restore();
}

} // namespace Vemra
