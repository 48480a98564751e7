/*
 * Paints the term, market and metric cells of the row tables straight onto a delegate's painter.
 * The term is drawn as text. The badge, market label and metric bar are handed to
 * ComponentPicture::paint together with a key and a factory that builds the widget, so every input
 * that changes the picture has to appear in its key.
 */
#include "Vemra/Views/Components/TableCells.h"

#include "Vemra/Views/Components/Badges.h"
#include "Vemra/Views/Components/ComponentPicture.h"
#include "Vemra/Views/Look/TypeScale.h"

#include <QFontMetrics>

#include <algorithm>

namespace Vemra::TableCells {

// Opportunity breaks out of the switch to Success, as does any value outside the enum.
PaletteRole tint(Metric metric) {
    switch (metric) {
    case Metric::popularity: return PaletteRole::Brass;
    case Metric::difficulty: return PaletteRole::Warning;
    case Metric::opportunity: break;
    }
    return PaletteRole::Success;
}

void paintSelection(QPainter &painter, const QStyleOptionViewItem &option) {
    if (option.state & QStyle::State_Selected)
        painter.fillRect(option.rect, Palette::color(PaletteRole::AccentSoft));
}

void paintTerm(QPainter &painter, const QRect &content, const QString &term, PaletteRole ink, const QString &badge,
               const QString &badgeKey, int gap) {
    // The badge's room is a neutral PillBadge's hinted width plus the gap; it is 0 when there is
    // no badge text.
    const int badgeWidth = badge.isEmpty() ? 0 : PillBadge(badge, PillBadge::Tone::neutral).sizeHint().width() + gap;
    const QFontMetrics metrics(TypeScale::body());
    // The term is elided to what the badge leaves, clamped at 0 so a narrow cell never gives a
    // negative width.
    const QString shown = metrics.elidedText(term, Qt::ElideRight, std::max(0, content.width() - badgeWidth));
    // The rect is only as wide as the elided text, so the badge follows the text, not the cell's
    // far edge.
    const QRect termRect(content.left(), content.top(), metrics.horizontalAdvance(shown), content.height());
    painter.setFont(TypeScale::body());
    painter.setPen(Palette::color(ink));
    painter.drawText(termRect, Qt::AlignLeft | Qt::AlignVCenter, shown);
    if (!badge.isEmpty())
        ComponentPicture::paint(painter, badgeKey,
                                QRect(termRect.right() + 1 + gap, content.top(), badgeWidth, content.height()),
                                Qt::AlignLeft,
                                [&badge] { return std::make_unique<PillBadge>(badge, PillBadge::Tone::neutral); });
}

void paintMarket(QPainter &painter, const QString &key, const QRect &cell, const QString &flag, const QString &code,
                 const QString &name) {
    ComponentPicture::paint(painter, key, cell, Qt::AlignHCenter,
                            [&] { return std::make_unique<StorefrontLabel>(flag, code, name); });
}

void paintMetric(QPainter &painter, const QString &keyPrefix, const QRect &cell, Metric metric,
                 std::optional<int> value, qreal barWidth, bool loading) {
    // The key encodes the metric's index, the value (empty when missing) and the loading flag, so
    // a change in any of these makes a new key.
    const QString key = keyPrefix + QStringLiteral("metric.%1.%2.%3")
                                        .arg(int(metric))
                                        .arg(value ? QString::number(*value) : QString())
                                        .arg(loading);
    // The factory captures by value, so it holds no references into the caller's frame.
    ComponentPicture::paint(painter, key, cell, Qt::AlignHCenter, [value, metric, barWidth, loading] {
        return std::make_unique<MetricBar>(value, tint(metric), barWidth, loading);
    });
}

} // namespace Vemra::TableCells
