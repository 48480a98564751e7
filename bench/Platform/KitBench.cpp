// Overhead of the coroutine kit: a bounded fan-out of many short bodies on
// virtual time, so only the bookkeeping is measured.
#include "Platform/Async.h"
#include "Platform/Clock.h"

#include <QCoreApplication>
#include <benchmark/benchmark.h>

using namespace Platform;

static void BM_FanOut(benchmark::State &state) {
    const int items = int(state.range(0));
    for (auto _ : state) {
        VirtualClock clock;
        bool done = false;
        auto body = [&clock](int, CancellationToken token) -> QCoro::Task<void> { co_await clock.sleep(1, token); };
        auto group = [&]() -> QCoro::Task<void> {
            co_await forEachBounded(items, 4, {}, body);
            done = true;
        };
        auto task = group();
        while (!done)
            clock.advanceToNextDeadline();
    }
    state.SetItemsProcessed(state.iterations() * items);
}
BENCHMARK(BM_FanOut)->Arg(100)->Arg(1000);

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
