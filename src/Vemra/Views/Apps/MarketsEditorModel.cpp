/*
 * Holds the pure rules behind the markets editor: text folding, matching a market against a search
 * query, ordering the visible markets, and the save plan. Every list is built from
 * Storefronts::all(), so the order comes from that table. Nothing here touches widgets or the
 * store. The editor view calls these functions with its query and its selected-code set.
 */
#include "Vemra/Views/Apps/MarketsEditorModel.h"

#include <QLocale>

#include <algorithm>

namespace Vemra::MarketsEditorModel {

using AppStoreClient::Storefront;

// Example: "é" decomposes under NFD into "e" plus a combining accent. The accent is a non-spacing
// mark, so only "e" is kept before case folding.
QString folded(const QString &text) {
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    // Iterating UCS-4 scalars keeps a surrogate pair together, so a character outside the BMP is
    // tested and appended as one unit.
    for (const char32_t scalar : decomposed.toUcs4()) {
        switch (QChar::category(scalar)) {
        case QChar::Mark_NonSpacing:
        case QChar::Mark_SpacingCombining:
        case QChar::Mark_Enclosing:
            break;
        default:
            kept.append(QString::fromUcs4(&scalar, 1));
        }
    }
    return kept.toCaseFolded();
}

bool matches(const Storefront &market, const QString &query) {
    const QString q = query.trimmed();
    if (q.isEmpty())
        return true;
    const QString needle = folded(q);
    // A query made only of marks folds to an empty needle. Such a query skips the name checks and
    // can match only a code.
    if (!needle.isEmpty()) {
        if (folded(AppStoreClient::countryName(market.code())).contains(needle))
            return true;
        static const QLocale english(QLocale::English, QLocale::UnitedStates);
        if (folded(AppStoreClient::countryName(market.code(), english)).contains(needle))
            return true;
    }
    // The code is compared against the trimmed query with case folding only; diacritics are not
    // removed.
    return market.code().toCaseFolded().contains(q.toCaseFolded());
}

QList<Storefront> visibleMarkets(const QString &query, const QSet<QString> &selected) {
    QList<Storefront> ticked;
    QList<Storefront> others;
    for (const Storefront &market : AppStoreClient::Storefronts::all()) {
        if (!matches(market, query))
            continue;
        (selected.contains(market.code()) ? ticked : others).append(market);
    }
    return ticked + others;
}

bool isLastSelected(const QSet<QString> &selected, const QString &code) {
    return selected.size() == 1 && selected.contains(code);
}

// Example: current [us, de, fr] and selected {de, gb, jp}. The plan is markets [de, then gb and jp
// in table order], removed [us, fr], added [gb, jp] sorted by code. A duplicated current code is
// recorded once.
MarketSavePlan plan(const QStringList &currentMarkets, const QSet<QString> &selected) {
    MarketSavePlan plan;
    for (const QString &code : currentMarkets) {
        if (selected.contains(code)) {
            if (!plan.markets.contains(code))
                plan.markets.append(code);
        } else if (!plan.removed.contains(code)) {
            plan.removed.append(code);
        }
    }
    for (const Storefront &market : AppStoreClient::Storefronts::all())
        if (selected.contains(market.code()) && !plan.markets.contains(market.code()))
            plan.markets.append(market.code());
    const QSet<QString> old(currentMarkets.begin(), currentMarkets.end());
    for (const QString &code : selected)
        if (!old.contains(code))
            plan.added.append(code);
    std::sort(plan.added.begin(), plan.added.end());
    return plan;
}

} // namespace Vemra::MarketsEditorModel
