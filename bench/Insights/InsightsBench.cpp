// The insights tab recomputes everything on every change: the audit and the
// plan for an app with 500 tracked keywords and 500 suggestions, and the advice.
#include "Insights/InsightsEngine.h"
#include "Insights/MetadataAudit.h"
#include "Insights/MetadataPlanner.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace Insights;

namespace {

// Twenty words; term() indexes them modulo the list size.
const QStringList vocabulary{"photo",  "editor", "camera", "filter", "collage", "vintage",
                             "retouch", "portrait", "selfie", "beauty", "blur", "crop",
                             "frame",  "sticker", "light",  "film",   "grain",  "studio",
                             "lens",   "magic"};

// A multiple of 3 gives one word plus i, otherwise two words plus i. For example, i=0 gives
// "photo0", i=21 gives "editor21", and i=22 gives vocabulary[2] and vocabulary[(1+22)%20=3], so
// "camera filter22". The numeric suffix makes each i a distinct term.
QString term(int i)
{
    const QString first = vocabulary[i % vocabulary.size()];
    if (i % 3 == 0)
        return first + QString::number(i);
    return first + u' ' + vocabulary[(i / vocabulary.size() + i) % vocabulary.size()]
        + QString::number(i);
}

// Tracked keywords use terms 0–499 and suggestions use terms 500–999, so the two sets never share
// a term.
AppFacts facts()
{
    AppFacts result;
    result.name = "Lumen Photo Editor";
    result.subtitle = "Filters, collage and film looks";
    result.storefrontCodes = {"us"};
    // A fixed refresh instant keeps every run identical; BM_Insights measures three days after it.
    result.lastRefreshAt = QDateTime::fromSecsSinceEpoch(1'800'000'000, Qt::UTC);
    for (int i = 0; i < 500; ++i) {
        // Every fifth keyword (i%5==0) has no position; the others get 1 + i%120, in the range
        // 1–120.
        const std::optional<std::int64_t> position =
            i % 5 == 0 ? std::nullopt : std::optional<std::int64_t>(1 + i % 120);
        result.keywords.append(KeywordFact{term(i), "us", position,
                                           position ? std::optional<std::int64_t>(*position + i % 9)
                                                    : std::nullopt,
                                           i % 101, 5 + i % 96,
                                           i % 2 ? std::optional<std::int64_t>(i % 100) : std::nullopt,
                                           true});
        result.suggestions.append(KeywordFact::suggestion(term(i + 500), "us", i % 97, 5 + i % 90,
                                                          i % 4 ? std::optional<std::int64_t>(i % 100)
                                                                : std::nullopt));
    }
    return result;
}

const StoreListing listing{"Lumen Photo Editor", "Filters, collage and film looks",
                           "camera,photos,vintage,retouch,portrait,selfie,beauty,blur,crop,frame,"
                           "sticker,light,film,grain,app"};

void BM_PlanAndAudit(benchmark::State& state)
{
    // Facts and the 50 gap terms (1000–1049, outside both keyword sets) are prepared once, outside
    // timing.
    const AppFacts appFacts = facts();
    QStringList gaps;
    for (int i = 0; i < 50; ++i)
        gaps.append(term(1000 + i));
    for (auto _ : state) {
        // The plan is recomputed inside the loop because the audit takes its keywordField, so each
        // iteration times planning plus audit; BM_Plan times planning alone.
        const MetadataPlan plan = MetadataPlanner::plan(appFacts, "Lumen", 30, 30, 100);
        benchmark::DoNotOptimize(MetadataAudit::findings(listing, appFacts, gaps, plan.keywordField));
    }
}
BENCHMARK(BM_PlanAndAudit)->Unit(benchmark::kMillisecond);

void BM_Plan(benchmark::State& state)
{
    const AppFacts appFacts = facts();
    for (auto _ : state)
        benchmark::DoNotOptimize(MetadataPlanner::plan(appFacts, "Lumen", 30, 30, 100));
}
BENCHMARK(BM_Plan)->Unit(benchmark::kMillisecond);

void BM_Insights(benchmark::State& state)
{
    const AppFacts appFacts = facts();
    // lastRefreshAt is always set by facts(), so dereferencing it here is sound.
    const QDateTime now = appFacts.lastRefreshAt->addDays(3);
    for (auto _ : state)
        benchmark::DoNotOptimize(InsightsEngine::insights(appFacts, now));
}
BENCHMARK(BM_Insights)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
