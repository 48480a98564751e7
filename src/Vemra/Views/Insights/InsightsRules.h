#pragma once
// The rules of the insights tab and its cards, without widgets: which market
// the tab works on, when it rebuilds its facts, the brand part of an app's
// name, the competitor gaps, the facts handed to the insights engine, and the
// texts, counters and colours of the advice, audit and plan cards.
#include "Vemra/Store/Keyword.h"
#include "Vemra/Store/KeywordSuggestion.h"
#include "Vemra/Store/TrackedApp.h"
#include "Vemra/Views/Look/Palette.h"

#include "AppStoreClient/Storefront.h"
#include "Insights/Insight.h"
#include "Insights/MetadataAudit.h"
#include "Insights/MetadataPlanner.h"
#include "KeywordMetrics/TermRanking.h"
#include "RankingEngine/RankObservation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

namespace Vemra::InsightsRules {

// Character limits of the name, the subtitle and the keyword field.
inline constexpr qint64 titleLimit = 30;
inline constexpr qint64 subtitleLimit = 30;
inline constexpr qint64 keywordLimit = 100;
// Advice cards shown at most, competitor gaps handed to the audit at most.
inline constexpr qsizetype shownInsightLimit = 5;
inline constexpr qsizetype gapLimit = 6;
// How long after a week the position counts as "a week ago".
inline constexpr qint64 weekSeconds = 604'800;

// ---- the tab ---------------------------------------------------------------

// The market the tab opens with: the column's market when it has one, else
// the stored insights market, else the app's first market, else "us".
QString initialMarket(const std::optional<QString> &columnMarket, const std::optional<QString> &storedMarket,
                      const QStringList &marketCodes);
// The market the tab works on: `market` while the app has it, else the app's
// first market, else `market` itself.
QString activeMarketCode(const QString &market, const QStringList &marketCodes);
// The market of a code: the table's, else one with the lower-cased code, no
// storefront id and the locale "en-<code>".
AppStoreClient::Storefront storefront(const QString &code);

// The brand part of an app's name: the text before the first " – ", else
// before the first " - ", else before the first ":" (tried in this order),
// trimmed of space separators and tabs; the first that is not empty wins.
// Without one, the whole name, untrimmed.
QString brand(const QString &name);

// The text whose change rebuilds the facts: app id, market, number of the
// app's keywords and suggestions (every market), seconds of the last refresh
// ("0" without one), joined by "|".
QString refreshKey(qint64 adamID, const QString &activeMarketCode, qint64 keywordCount, qint64 suggestionCount,
                   const std::optional<QDateTime> &lastRefreshAt);

// Searches of the market in which at least two competitors rank and the app
// does not, most covered first: at most six terms. None without competitors.
QStringList competitorGaps(const QList<KeywordMetrics::TermRanking> &rankingsOfMarket,
                           const QList<qint64> &competitorIDs, qint64 ownID);

// The fact of a tracked keyword from its observations (ascending time).
Insights::KeywordFact keywordFact(const Keyword &keyword, const QList<RankingEngine::RankObservation> &observations,
                                  const QDateTime &now);
// The fact of an open suggestion: no positions, not tracked.
Insights::KeywordFact suggestionFact(const KeywordSuggestion &suggestion);

// The facts of the app in one market: its keywords of that market (paused ones
// too) with their observations, and its suggestions of that market that are
// neither dismissed nor tracked there.
Insights::AppFacts makeFacts(const TrackedApp &app,
                             const std::vector<std::pair<Keyword, QList<RankingEngine::RankObservation>>> &keywords,
                             const std::vector<KeywordSuggestion> &suggestions, const QString &code,
                             const std::optional<QDateTime> &lastRefreshAt, const QDateTime &now);

// "Advice for %1" with the market's country name.
QString segmentHelp(const QString &code);
// Flag, blank and the upper-cased code (the code alone without a colour emoji font).
QString segmentTitle(const AppStoreClient::Storefront &market);

// ---- advice cards ------------------------------------------------------------

QString symbolName(Insights::InsightKind kind);
PaletteRole tint(Insights::InsightKind kind);
// "Open tracking", "Open research", "Track it" or "Show ‘<first term>’".
QString actionTitle(const Insights::Insight &insight);
// The six tips of the basics card, in order.
QStringList basics();

// ---- the audit card ----------------------------------------------------------

using Field = Insights::MetadataFinding::Field;

qint64 limit(Field field);
// "12/30": characters (grapheme clusters) of the whole text, untrimmed.
QString counterText(const QString &text, qint64 limit);
// Muted within the limit, Danger beyond it.
PaletteRole counterColor(const QString &text, qint64 limit);
QString symbolName(Insights::MetadataFinding::Kind kind);
PaletteRole tint(Insights::MetadataFinding::Severity severity);
// The keyword field trimmed of white space and line breaks, then "," and the
// terms joined by "," (only the terms when the field was blank).
QString appendToKeywordField(const QString &keywordField, const QStringList &terms);
// "Add %1 words".
QString addWordsTitle(qsizetype count);
// "Check ‘%1’".
QString checkHelp(const QString &term);

// ---- the plan card -----------------------------------------------------------

// The brand and the title terms, empty texts dropped, joined by " – ".
QString titleText(const QString &brand, const Insights::MetadataPlan &plan);
// The subtitle terms joined by one blank.
QString subtitleText(const Insights::MetadataPlan &plan);
// The keyword-field words joined by ",".
QString keywordFieldText(const Insights::MetadataPlan &plan);
// "%1 / %2".
QString planCountText(qint64 count, qint64 limit);
// Muted within the limit, Warning beyond it.
PaletteRole planCountColor(qint64 count, qint64 limit);
// "Metadata plan for <country>", or "Metadata plan" without a market.
QString planHeader(const std::optional<AppStoreClient::Storefront> &market);

} // namespace Vemra::InsightsRules
