#!/usr/bin/env bash
# Installs the Debian 12 packages Vemra needs to build, run and test.
# Idempotent: packages already installed are skipped, and the package lists are
# only refreshed when something is actually missing.
set -euo pipefail

packages=(
  g++ cmake make pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite qt6-charts-dev qt6-svg-dev
  libqt6svg6 qt6-qpa-plugins libgl-dev libqt6opengl6-dev libxkbcommon-dev
  qcoro-qt6-dev
  libsqlite3-dev sqlite3 libplist-dev libplist++-dev libicu-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  # Fonts: the application ships its own three families; these are what the
  # rest falls back on, the same on every machine (Qt's default sans for the
  # few texts outside the type scale, the flags' emoji, Inter's other weights).
  fonts-dejavu-core fonts-inter fonts-noto-color-emoji
  # Whole-application tests: an X server and a private session bus.
  xvfb dbus-daemon
  # The install test: checks the desktop entry and the AppStream metainfo.
  desktop-file-utils appstream
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

# Node.js and npm run the real MCP client test. A Node.js that is already on the
# machine (with its own npm) is kept: Debian's npm would replace it.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  missing+=(nodejs npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  SUDO=sudo
else
  SUDO=
fi
echo "Installing: ${missing[*]}"
$SUDO apt-get update -q
DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -q --no-install-recommends "${missing[@]}"
