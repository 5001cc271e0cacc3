#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test on SQLite and on a throwaway
# PostgreSQL server.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
VGN_CMAKE_ARGS="${VGN_CMAKE_ARGS:-} -DVGN_WERROR=${VGN_WERROR:-OFF}" scripts/build.sh
build=${VGN_BUILD_DIR:-build}
scripts/with-postgres.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 900
