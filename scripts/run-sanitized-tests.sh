#!/usr/bin/env bash
# Builds every test a second time with the address and undefined-behaviour sanitizers (leak
# detection on) and runs them on SQLite and on a throwaway PostgreSQL server. Any report fails
# the run: undefined behaviour aborts instead of only printing.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${VGN_SANITIZE_BUILD_DIR:-build-sanitize}
VGN_BUILD_DIR=$build VGN_BUILD_TYPE=Debug \
  VGN_CMAKE_ARGS="-DVGN_SANITIZE=ON -DVGN_WITH_BENCH=OFF -DVGN_WERROR=${VGN_WERROR:-OFF}" scripts/build.sh
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/host/lsan.supp
scripts/with-postgres.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" --timeout 1800
