/*
 * Builds one table row from a competitor overlap row: it resolves the storefront's flag and name,
 * and lists the directory's ranking competitors by position.
 */
#include "Vemra/Views/Competitors/CompetitorRow.h"

#include "AppStoreClient/Storefront.h"
#include "RankingEngine/RankFormatter.h"

#include <algorithm>
#include <utility>

namespace Vemra {

CompetitorRow::CompetitorRow(const KeywordMetrics::CompetitorTermRow &termRow,
                             const QHash<qint64, TopAppEntry> &directory, int competitorCount, bool isTracked)
    : id(termRow.id()), term(termRow.term), storefrontCode(termRow.storefrontCode), competitorCount(competitorCount),
      isTracked(isTracked) {
    // An unknown code still yields a storefront built from the code itself, with a locale of "en-"
    // plus the code.
    const AppStoreClient::Storefront storefront =
        AppStoreClient::Storefronts::storefront(storefrontCode)
            .value_or(AppStoreClient::Storefront(storefrontCode, QString(), QStringLiteral("en-") + storefrontCode));
    flag = storefront.flag();
    storefrontName = AppStoreClient::countryName(storefront.code());

    QList<std::pair<TopAppEntry, int>> ranking;
    for (auto it = termRow.positions.cbegin(); it != termRow.positions.cend(); ++it) {
        if (const auto entry = directory.constFind(it.key()); entry != directory.cend())
            ranking.append({*entry, it.value()});
    }
    // Sorted by ascending position: positions {A: 7, B: 2} give icons B then A, and "B #2, A #7".
    // std::sort leaves ties in no fixed order.
    std::sort(ranking.begin(), ranking.end(), [](const auto &a, const auto &b) { return a.second < b.second; });
    QStringList pieces;
    for (const auto &[entry, position] : ranking) {
        icons.append(TopAppIcon{entry.adamID, entry.name, entry.iconURL, false});
        pieces.append(entry.name + QStringLiteral(" #") + QString::number(position));
    }
    rankedBy = pieces.join(QStringLiteral(", "));

    coverage = int(termRow.coverage());
    bestPosition = termRow.bestPosition();
    ownPosition = termRow.ownPosition;
    // A gap needs at least one ranking competitor and no position for the user's app.
    isGap = !ownPosition && coverage > 0;
    ownLabel = RankingEngine::RankFormatter::label(ownPosition ? std::optional<qint64>(*ownPosition) : std::nullopt,
                                                   termRow.depth, true);
    checkedAt = termRow.fetchedAt;
    positions = termRow.positions;
}

} // namespace Vemra
