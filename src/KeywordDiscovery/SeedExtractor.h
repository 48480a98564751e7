#pragma once
// The seed terms of a discovery: short phrases and words that describe the
// app, taken from its own name, subtitle and description, its genre names and
// its competitors' listings. Phrases of the name and subtitle come first, in
// listing order; then single words and competitor phrases ranked by a weighted
// count in which the app's own name counts most. Pure functions.
#include "AppStoreClient/AppSummary.h"
#include "AppStoreClient/Storefront.h"
#include "KeywordDiscovery/TermFilter.h"
#include "KeywordDiscovery/Word.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace KeywordDiscovery::SeedExtractor {

// At most `limit` distinct normalised seeds the app's term filter accepts.
QStringList seeds(const QString &title, const std::optional<QString> &subtitle,
                  const std::optional<QString> &descriptionText, const QString &developer, const QStringList &genres,
                  const QList<AppStoreClient::AppSummary> &competitors, const AppStoreClient::Storefront &storefront,
                  int limit);

// Every single word (under its most used surface form) and competitor phrase
// scored from the app's kept title and subtitle words (weights 3 and 2), the
// first 1200 characters of its description (1), each competitor's name and
// subtitle words and phrases (2) and description (1), and the genre names
// (0.5); best first, equal scores in plain text order. Not normalised, not
// filtered, not cut.
QStringList rankedTerms(const QList<Word> &titleWords, const QList<Word> &subtitleWords,
                        const std::optional<QString> &descriptionText, const QStringList &genres,
                        const QList<AppStoreClient::AppSummary> &competitors, const TermFilter &filter);

} // namespace KeywordDiscovery::SeedExtractor
