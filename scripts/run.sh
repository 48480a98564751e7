#!/usr/bin/env bash
# Builds Vemra and starts the application.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
export VEMRA_BUILD_DIR="${VEMRA_BUILD_DIR:-$root/build}"
bash "$root/scripts/build.sh" -DVEMRA_BUILD_TESTS=OFF -DVEMRA_AUTOMATION=OFF
exec "$VEMRA_BUILD_DIR/src/Vemra/vemra" "$@"
