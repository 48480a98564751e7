#pragma once
// Analyses suggestions of one app: for each, the app's position in the term's
// search results, the term's difficulty and, when missing, its popularity. At
// most four suggestions are in flight; each result is written as soon as it
// arrives and reported to the caller. Rankings younger than 900 seconds in the
// shared ranking cache are reused, and every ranking obtained is cached.
#include "AppStoreClient/AppStoreSearching.h"
#include "AppStoreClient/SearchRanking.h"
#include "AppStoreClient/Storefront.h"
#include "KeywordMetrics/HintCache.h"
#include "Platform/Cancellation.h"
#include "Platform/Clock.h"
#include "Vemra/Store/RecordTypes.h"

#include <QList>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace KeywordMetrics {
class PopularityCollector;
}

namespace Vemra {

class ModelContext;
class RankingCache;

class AnalysisRunner {
public:
    static constexpr int maximumInFlight = 4;
    static constexpr qint64 rankingReuseSeconds = 900;

    struct Job {
        PersistentID id = 0;
        QString term;
        AppStoreClient::Storefront storefront;
        bool needsPopularity = false;
        std::optional<AppStoreClient::SearchRanking> cachedRanking;
    };
    struct Outcome {
        Job job;
        std::optional<AppStoreClient::SearchRanking> ranking;
        std::optional<int> popularity;
    };
    // Called once per analysed suggestion, after its result was written and saved,
    // with the failure text when the App Store did not answer.
    using JobFinished = std::function<void(PersistentID suggestionID, const std::optional<QString> &failure)>;

    AnalysisRunner(ModelContext &context, std::shared_ptr<AppStoreClient::AppStoreSearching> appStore,
                   RankingCache *rankingCache, std::shared_ptr<KeywordMetrics::HintCache> hintCache,
                   std::shared_ptr<Platform::Clock> clock = Platform::Clock::system());

    // Never throws. After a cancellation the suggestions in flight are still
    // written and reported (without failure texts); no further one starts.
    QCoro::Task<void> run(QList<PersistentID> suggestionIDs, PersistentID appID, qint64 appAdamID,
                          JobFinished onJob, Platform::CancellationToken token = {});

    std::optional<Job> makeJob(PersistentID suggestionID);
    std::optional<QString> apply(const Outcome &outcome, PersistentID appID, qint64 appAdamID, bool cancelled);

    static QString noAnswerText(const QString &term);

private:
    QCoro::Task<Outcome> measure(Job job, KeywordMetrics::PopularityCollector &collector,
                                 Platform::CancellationToken token);
    QCoro::Task<void> runOne(Job job, KeywordMetrics::PopularityCollector &collector, PersistentID appID,
                             qint64 appAdamID, const JobFinished &onJob, Platform::CancellationToken token);

    ModelContext &m_context;
    std::shared_ptr<AppStoreClient::AppStoreSearching> m_appStore;
    RankingCache *m_rankingCache;
    std::shared_ptr<KeywordMetrics::HintCache> m_hintCache;
    std::shared_ptr<Platform::Clock> m_clock;
};

} // namespace Vemra
