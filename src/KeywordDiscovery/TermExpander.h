#pragma once
// Letter-suffix expansion: for each seed, autocomplete is asked for the seed
// and for the seed followed by a blank and each letter "a" to "z" (27 queries),
// the offered terms that hold every word of their seed in a loose stem form
// are kept with the best position at which they were offered, scored and
// returned best first. Also chooses which candidates are worth expanding.
//
// Holds only its client. Never fails: a failed query costs only its own hints
// (logged at debug level, category "discovery"); cancelling `token` stops the
// outstanding queries and returns what arrived.
#include "AppStoreClient/AppStoreSearching.h"
#include "KeywordDiscovery/KeywordCandidate.h"
#include "Platform/Cancellation.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace KeywordDiscovery {

class TermExpander {
public:
    // Called with the number of finished queries (1, 2, … in finishing order).
    using Progress = std::function<void(int finished)>;

    // "a" … "z".
    static const QStringList &letters();
    // The seed and its 26 one-letter continuations.
    static constexpr int queriesPerSeed = 27;

    explicit TermExpander(std::shared_ptr<AppStoreClient::AppStoreSearching> client);

    // The normalised seed, then seed + " a" … seed + " z", at most max(budget, 0).
    static QStringList queries(const QString &seed, int budget);
    // At most `budget` queries over the seeds in order (27 per seed until the
    // budget runs out), all asked at once.
    QCoro::Task<QList<KeywordCandidate>> expand(QStringList seeds, AppStoreClient::Storefront storefront, int budget,
                                                Progress onProgress = {},
                                                Platform::CancellationToken token = {}) const;

    // The stem of a word: without its last character when it has at least 4
    // characters, ends in "s" and not in "ss".
    static QString stem(const QString &word);
    // Every seed stem is a hint stem, or, from 5 characters, the start of one.
    static bool isRelevant(const QString &hint, const QStringList &seedStems);
    // Autocomplete candidates of a term → best position map (score 2 to 2.9,
    // +0.5 with a blank), in no particular order.
    static QList<KeywordCandidate> candidates(const QHash<QString, qint64> &rankMap);
    // At most `limit` seeds: non-brand candidates of one or two words, the first
    // two-word one first, then the one-word ones, then the other two-word ones,
    // with the first competitor-title candidate moved up to the second place.
    static QStringList seeds(const QList<KeywordCandidate> &candidates, int limit);

private:
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_client;
};

} // namespace KeywordDiscovery
