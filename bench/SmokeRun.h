// A smoke run (VEMRA_BENCH_SMOKE=1) runs a benchmark once at a tiny size, only
// to show that it still builds and runs; the test build runs every benchmark
// so. Its figures mean nothing.
#pragma once

#include <QtGlobal>

namespace BenchSupport {

inline bool isSmokeRun() {
    static const bool smoke = qEnvironmentVariableIntValue("VEMRA_BENCH_SMOKE") != 0;
    return smoke;
}

// `normal`, or `smoke` in a smoke run.
template <typename T>
T sized(T normal, T smoke) {
    return isSmokeRun() ? smoke : normal;
}

} // namespace BenchSupport
