#!/usr/bin/env bash
# Configures and builds into build/ (or $VGN_BUILD_DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VGN_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VGN_BUILD_TYPE:-RelWithDebInfo} ${VGN_CMAKE_ARGS:-} >/dev/null
cmake --build "$build" -j"$jobs"
