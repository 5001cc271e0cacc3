#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and runs the main job on
# it: the host with the module's screen, logged in as ADMIN on company 1. Without a
# display the host runs under Xvfb and leaves a screenshot in demo/screen.png.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${VGN_BUILD_DIR:-build}
mkdir -p demo
"$build/src/tools/main/vgnpplad" db init demo/vgnpplad-demo.db --demo
host=("$build/src/host/vgnpplad-host" --alias demo/vgnpplad-demo.db --user ADMIN --company "${VGN_COMPANY:-1}")
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "${host[@]}"
fi
xvfb-run -a "${host[@]}" --screenshot demo/screen.png
echo "no display: the host ran under Xvfb; its window is in demo/screen.png"
