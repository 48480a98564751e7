#pragma once
// The rules of the markets editor, without pixels.
//
// Visible markets: with a query (trimmed) a market shows when the query is
// found in its country name in the user's language or in English (case and
// diacritics folded: NFD, marks removed, case folded), or in its code (case
// folded only). The ticked markets come first, then the others, each in the
// table's order (by English name).
//
// The save plan: the app's markets that stay, in their order, then the added
// ones in table order; the removed markets (their keywords are paused and
// their suggestions deleted) in the app's order; the added ones sorted by code
// (a discovery is queued for each, in that order).
#include "AppStoreClient/Storefront.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace Vemra {

struct MarketSavePlan {
    QStringList markets;
    QStringList removed;
    QStringList added;

    friend bool operator==(const MarketSavePlan &, const MarketSavePlan &) = default;
};

namespace MarketsEditorModel {

// Case and diacritics folded: NFD, every mark removed, case folded.
QString folded(const QString &text);
bool matches(const AppStoreClient::Storefront &market, const QString &query);
QList<AppStoreClient::Storefront> visibleMarkets(const QString &query, const QSet<QString> &selected);
// Exactly one market is selected, and it is `code`.
bool isLastSelected(const QSet<QString> &selected, const QString &code);
MarketSavePlan plan(const QStringList &currentMarkets, const QSet<QString> &selected);

} // namespace MarketsEditorModel

} // namespace Vemra
