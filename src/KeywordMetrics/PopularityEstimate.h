#pragma once
// Popularity of a search term from where App Store autocomplete offers it while
// the term is typed: early in the list after its first word is popular, late or
// only after more typing is less so, never offered is the floor (5).
#include <QHash>
#include <QString>
#include <QStringList>

namespace KeywordMetrics::PopularityEstimate {

// The prefixes to ask autocomplete about: the first word, and for two or more
// words all words but the last plus the first two characters of the last.
QStringList prefixes(const QString &term);

// 5-100 from the hints of each prefix (keys as `prefixes` returns them).
int score(const QString &term, const QHash<QString, QStringList> &hintsByPrefix);

} // namespace KeywordMetrics::PopularityEstimate
