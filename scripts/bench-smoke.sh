#!/usr/bin/env bash
# Runs one benchmark executable as a smoke test: VEMRA_BENCH_SMOKE=1 (tiny
# sizes), one iteration per benchmark, a private HOME and XDG folders, no
# session or system bus. Fails when the benchmark fails, reports an error or
# runs no benchmark at all. Extra arguments go to the benchmark.
#   scripts/bench-smoke.sh <benchmark executable> [--benchmark_filter=...]
set -euo pipefail
bench="$1"
shift
home="$(mktemp -d "${TMPDIR:-/tmp}/vemra-bench-smoke-XXXXXX")"
trap 'rm -rf "$home"' EXIT
mkdir -p "$home/.config" "$home/.local/share" "$home/.cache" "$home/.local/state" "$home/runtime"
chmod 700 "$home/runtime"
export HOME="$home" XDG_CONFIG_HOME="$home/.config" XDG_DATA_HOME="$home/.local/share" \
  XDG_CACHE_HOME="$home/.cache" XDG_STATE_HOME="$home/.local/state" XDG_RUNTIME_DIR="$home/runtime" \
  DBUS_SESSION_BUS_ADDRESS="unix:path=$home/no-session-bus" DBUS_SYSTEM_BUS_ADDRESS="unix:path=$home/no-system-bus" \
  QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}" VEMRA_BENCH_SMOKE=1
"$bench" --benchmark_min_time=0 --benchmark_out="$home/results.json" --benchmark_out_format=json "$@"
if ! grep -q '"run_type"' "$home/results.json"; then
  echo "bench-smoke: no benchmark ran" >&2
  exit 1
fi
if grep -q '"error_occurred": true' "$home/results.json"; then
  echo "bench-smoke: a benchmark reported an error" >&2
  exit 1
fi
