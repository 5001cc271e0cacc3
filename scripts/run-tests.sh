#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a throwaway
# PostgreSQL server. The reliability tests add their figure lines ("figure: ...") to
# VGN_FIGURES_FILE (default: reliability-figures.txt in the build folder, emptied first).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
VGN_CMAKE_ARGS="${VGN_CMAKE_ARGS:-} -DVGN_WERROR=${VGN_WERROR:-OFF}" scripts/build.sh
build=${VGN_BUILD_DIR:-build}
if [ -z "${VGN_FIGURES_FILE:-}" ]; then
  export VGN_FIGURES_FILE=$PWD/$build/reliability-figures.txt
  : > "$VGN_FIGURES_FILE"
fi
scripts/with-postgres.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900
