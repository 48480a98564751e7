// How each kind of rank event is presented: weight and importance, title,
// notification sentence, symbol and palette tint. Widget-free, so the tracking
// service and the views share it.
#include "RankingEngine/RankEventKind.h"

#include <QCoreApplication>

#include <algorithm>
#include <limits>

namespace RankingEngine {

namespace {

// The depth the application tracks; an absent position counts as this.
constexpr qint64 untrackedPosition = 250;
constexpr qint64 maximumPlacesMoved = 99;

// Weights by declaration order of the kinds.
constexpr std::array<qint64, 7> weights = {400, 500, 500, 300, 300, 100, 400};

// A moved event improved when it ends ranked and better than it started.
bool improved(std::optional<qint64> from, std::optional<qint64> to)
{
    if (!to)
        return false;
    if (!from)
        return true;
    return *from > *to;
}

QString tr(const char *text)
{
    return QCoreApplication::translate("RankEventKind", text);
}

} // namespace

qint64 RankEventKind::weight() const
{
    return weights[m_value];
}

qint64 RankEventKind::importance(std::optional<qint64> from, std::optional<qint64> to) const
{
    const qint64 f = from.value_or(untrackedPosition);
    const qint64 t = to.value_or(untrackedPosition);
    // Positions read from a damaged store may be anything; an overflowing
    // difference is simply more than the cap.
    qint64 difference = 0;
    qint64 places = maximumPlacesMoved;
    if (!__builtin_sub_overflow(f, t, &difference) && difference != std::numeric_limits<qint64>::min())
        places = std::min(difference < 0 ? -difference : difference, maximumPlacesMoved);
    return places + weight();
}

QString RankEventKind::sentence(const QString &keyword) const
{
    switch (m_value) {
    case firstRanked: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 is ranking")).arg(keyword);
    case enteredTop10: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 entered the top 10")).arg(keyword);
    case leftTop10: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 left the top 10")).arg(keyword);
    case enteredTop50: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 entered the top 50")).arg(keyword);
    case leftTop50: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 left the top 50")).arg(keyword);
    case moved: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 moved in the ranking")).arg(keyword);
    case droppedOut: return tr(QT_TRANSLATE_NOOP("RankEventKind", "%1 dropped out of the top 250")).arg(keyword);
    }
    return {};
}

QString RankEventKind::title() const
{
    switch (m_value) {
    case firstRanked: return tr(QT_TRANSLATE_NOOP("RankEventKind", "First ranked"));
    case enteredTop10: return tr(QT_TRANSLATE_NOOP("RankEventKind", "Entered the top 10"));
    case leftTop10: return tr(QT_TRANSLATE_NOOP("RankEventKind", "Left the top 10"));
    case enteredTop50: return tr(QT_TRANSLATE_NOOP("RankEventKind", "Entered the top 50"));
    case leftTop50: return tr(QT_TRANSLATE_NOOP("RankEventKind", "Left the top 50"));
    case moved: return tr(QT_TRANSLATE_NOOP("RankEventKind", "Moved"));
    case droppedOut: return tr(QT_TRANSLATE_NOOP("RankEventKind", "Dropped out of the top 250"));
    }
    return {};
}

QString RankEventKind::symbolName(std::optional<qint64> from, std::optional<qint64> to) const
{
    switch (m_value) {
    case firstRanked: return QStringLiteral("sparkles");
    case enteredTop10: return QStringLiteral("star.fill");
    case leftTop10: return QStringLiteral("star.slash");
    case enteredTop50: return QStringLiteral("arrow.up");
    case leftTop50: return QStringLiteral("arrow.down");
    case moved: return improved(from, to) ? QStringLiteral("arrow.up") : QStringLiteral("arrow.down");
    case droppedOut: return QStringLiteral("minus.circle");
    }
    return {};
}

QString RankEventKind::tint(std::optional<qint64> from, std::optional<qint64> to) const
{
    static const QString success = QStringLiteral("Success");
    static const QString warning = QStringLiteral("Warning");
    switch (m_value) {
    case firstRanked:
    case enteredTop10:
    case enteredTop50:
        return success;
    case leftTop10:
    case leftTop50:
    case droppedOut:
        return warning;
    case moved:
        return improved(from, to) ? success : warning;
    }
    return {};
}

} // namespace RankingEngine
