#!/usr/bin/env bash
# Builds Vemra with AddressSanitizer/UBSan and runs every test with CTest.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export VEMRA_BUILD_DIR="${VEMRA_BUILD_DIR:-$root/build-test}"
bash "$root/scripts/build.sh" -DVEMRA_BUILD_TESTS=ON -DVEMRA_SANITIZE=ON -DVEMRA_AUTOMATION=ON -DCMAKE_BUILD_TYPE=Debug
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
cd "$VEMRA_BUILD_DIR"
ctest --output-on-failure -j"${VEMRA_JOBS:-$(nproc)}" --timeout 300
