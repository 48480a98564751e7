#!/usr/bin/env bash
# Builds the benchmarks (optimised, no sanitizers) and runs each one.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export VEMRA_BUILD_DIR="${VEMRA_BUILD_DIR:-$root/build-bench}"
bash "$root/scripts/build.sh" -DVEMRA_BUILD_TESTS=OFF -DVEMRA_BUILD_BENCH=ON -DVEMRA_AUTOMATION=ON -DCMAKE_BUILD_TYPE=Release
export QT_QPA_PLATFORM=offscreen
for b in "$VEMRA_BUILD_DIR"/bench/*/bench_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue
  echo "== $(basename "$b")"
  "$b" "$@"
done
