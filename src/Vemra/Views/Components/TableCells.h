#pragma once
// Painting helpers for the cells of the row tables (drawn by their
// delegates, without a widget per row).
#include "Vemra/Views/Look/Palette.h"

#include <QPainter>
#include <QRect>
#include <QString>
#include <QStyleOptionViewItem>

#include <optional>

namespace Vemra::TableCells {

// The metric columns, in the order the tables show them.
enum class Metric { popularity, difficulty, opportunity };

// The tint of a metric's bar: Brass, Warning, Success.
PaletteRole tint(Metric metric);

template <class Row>
std::optional<qint64> value(const Row &row, Metric metric) {
    switch (metric) {
    case Metric::popularity: return row.popularity;
    case Metric::difficulty: return row.difficulty;
    case Metric::opportunity: return row.opportunity;
    }
    return std::nullopt;
}

// A selected row's cell in AccentSoft.
void paintSelection(QPainter &painter, const QStyleOptionViewItem &option);

// The term in the body font at the leading edge of `content`, vertically
// centred and elided to leave room for the badge (a neutral pill, none for an
// empty text) that follows it `gap` px on; the badge's picture is cached as `badgeKey`.
void paintTerm(QPainter &painter, const QRect &content, const QString &term, PaletteRole ink,
               const QString &badge = {}, const QString &badgeKey = {}, int gap = 0);

// The storefront's flag and code, centred in the cell (cached as `key`).
void paintMarket(QPainter &painter, const QString &key, const QRect &cell, const QString &flag, const QString &code,
                 const QString &name);

// A metric's bar centred in the cell, `barWidth` wide, with its spinner while
// `loading` (cached under `keyPrefix`).
void paintMetric(QPainter &painter, const QString &keyPrefix, const QRect &cell, Metric metric,
                 std::optional<int> value, qreal barWidth, bool loading);

} // namespace Vemra::TableCells
