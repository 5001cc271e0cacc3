#!/usr/bin/env bash
# Configures and builds into build/ (or $VGN_BUILD_DIR). VGN_FR3_SAMPLES, when set, is the
# folder of the public sample layouts the tests read (default: ../shared/fr3/samples).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VGN_BUILD_DIR:-build}
jobs=$(nproc)
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=${VGN_BUILD_TYPE:-RelWithDebInfo} ${VGN_CMAKE_ARGS:-} \
  ${VGN_FR3_SAMPLES:+"-DVGN_FR3_SAMPLES=$VGN_FR3_SAMPLES"} >/dev/null
cmake --build "$build" -j"$jobs"
