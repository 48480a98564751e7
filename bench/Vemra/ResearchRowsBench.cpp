// The research tab's rows for an app with 2,000 suggestions in 3 markets, 150
// tracked keywords, 600 stored top-app lists and 5 chosen competitors: the
// whole evaluation (rows, filter, sort, hidden counts) with the default filter,
// a typed text, a market and a metric bound, under three sorts. The goal is
// under 50 ms per evaluation.
#include "Vemra/Views/Research/ResearchRows.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

using namespace Vemra;

namespace {

// One fixed data set shared by every benchmark, so that the three cases differ only in filter and
// sort order.
struct World {
    TrackedApp app;
    std::vector<KeywordSuggestion> suggestions;
    std::vector<Keyword> keywords;
    std::vector<TermTopApps> lists;

    World() {
        app.persistentID = 1;
        app.adamID = 424242;
        app.storefrontCode = "us";
        app.setMarkets({"us", "de", "gb"});
        app.competitorIDs = {5001, 5002, 5003, 5004, 5005};
        const QStringList words = {"photo", "editor", "collage", "frame", "filter", "camera", "retouch",
                                   "background", "grid", "blur", "sticker", "vintage", "portrait", "beauty",
                                   "effects", "meme", "booth", "cartoon", "splash", "exposure"};
        const QStringList codes = {"us", "de", "gb"};
        const QStringList sourceSets[] = {{"autocomplete"}, {"title"}, {"competitorTitle", "description"},
                                          {"combination"}, {"search", "title"}};
        PersistentID next = 10;
        // Each i yields a distinct term: i below 400 walks all 400 pairs of the 20 words, and from
        // 400 on a third word (index i / 400, 1 to 4) is appended, e.g. i = 421 gives "editor
        // editor editor".
        for (int i = 0; i < 2000; ++i) {
            const QString term = words[i % 20] + " " + words[(i / 20) % 20] + (i >= 400 ? " " + words[(i / 400) % 20] : "");
            KeywordSuggestion s(term, codes[i % 3], sourceSets[i % 5], i % 4 ? std::optional<qint64>(i % 9) : std::nullopt,
                                (i * 37 % 100) / 10.0, QDateTime::currentDateTimeUtc(), i % 50 == 0, i % 17 == 0);
            s.persistentID = ++next;
            s.appID = 1;
            s.isStale = i % 23 == 0;
            // Only suggestions with i % 3 != 0 (markets "de" and "gb") get a popularity, so every
            // "us" suggestion has none.
            if (i % 3) {
                s.popularity = 5 + i % 95;
                s.difficulty = i % 7 ? std::optional<qint64>(i % 100) : std::nullopt;
            }
            // Every fourth suggestion has a position check; with i % 8 == 0 it was checked but
            // found no position.
            if (i % 4 == 0) {
                s.positionCheckedAt = QDateTime::currentDateTimeUtc();
                s.position = i % 8 ? std::optional<qint64>(1 + i % 240) : std::nullopt;
            }
            suggestions.push_back(s);
            // i % 13 == 0 gives 154 candidates in 0..1999, so the size cap is what limits the
            // keywords to 150.
            if (i % 13 == 0 && keywords.size() < 150) {
                Keyword k(term, codes[i % 3], QDateTime::currentDateTimeUtc(), false);
                k.persistentID = ++next;
                keywords.push_back(k);
            }
            // Lists come only from i % 3 == 0, so all of them are in market "us"; 667 candidates
            // are capped at 600.
            if (i % 3 == 0 && lists.size() < 600) {
                std::vector<TopAppEntry> entries;
                for (int e = 0; e < 10; ++e)
                    entries.push_back({i % 7 == 0 && e == 3 ? 5000 + e : 9000 + e + i % 50, QStringLiteral("App %1").arg(e),
                                       "Maker", std::nullopt, 100 * e});
                QByteArray packed;
                TermTopApps list(term, codes[i % 3], QDateTime::currentDateTimeUtc(), entries, std::nullopt);
                list.persistentID = ++next;
                lists.push_back(list);
            }
        }
    }
};

// Built on first use and kept for the process. The first call comes before a benchmark's timing
// loop, so the setup cost is never measured.
World &world() {
    static World w;
    return w;
}

void evaluate(benchmark::State &state, KeywordFilter filter, SuggestionSortOrder order) {
    World &w = world();
    for (auto _ : state) {
        ResearchRows rows = ResearchRows::build({w.app, w.suggestions, w.keywords, w.lists, filter, order});
        benchmark::DoNotOptimize(rows.shown.data());
        // Set on every iteration but read only after the loop, so the figures come from the last
        // evaluation.
        state.counters["rows"] = double(rows.rows.size());
        state.counters["shown"] = double(rows.shown.size());
    }
}

void DefaultFilterByOpportunity(benchmark::State &state) {
    evaluate(state, {}, SuggestionSortState().sortOrder());
}
void TypedTextByTerm(benchmark::State &state) {
    KeywordFilter filter;
    filter.text = "photo";
    evaluate(state, filter, {comparator(SuggestionSortField::term, Qt::AscendingOrder)});
}
void MarketAndPopularityBoundByRank(benchmark::State &state) {
    KeywordFilter filter;
    filter.marketCode = "de";
    filter.minPopularity = 30;
    evaluate(state, filter, {comparator(SuggestionSortField::rank, Qt::AscendingOrder)});
}

} // namespace

BENCHMARK(DefaultFilterByOpportunity)->Unit(benchmark::kMillisecond);
BENCHMARK(TypedTextByTerm)->Unit(benchmark::kMillisecond);
BENCHMARK(MarketAndPopularityBoundByRank)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv) {
    // The Qt application object exists before any benchmark builds the data and lasts until the
    // benchmarks have shut down.
    QCoreApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
