#!/usr/bin/env bash
# Builds every test a second time with the address and undefined-behaviour sanitizers (leak
# detection on) and runs them on SQLite and on a throwaway PostgreSQL server. Any report fails
# the run: undefined behaviour aborts instead of only printing. The count of tests run and of
# sanitizer reports in their output is added to VGN_FIGURES_FILE (default: the build folder's
# reliability-figures.txt) as one "figure: sanitizers: ..." line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${VGN_SANITIZE_BUILD_DIR:-build-sanitize}
VGN_BUILD_DIR=$build VGN_BUILD_TYPE=Debug \
  VGN_CMAKE_ARGS="-DVGN_SANITIZE=ON -DVGN_WITH_BENCH=OFF -DVGN_WERROR=${VGN_WERROR:-OFF}" scripts/build.sh
figures=${VGN_FIGURES_FILE:-$PWD/$build/reliability-figures.txt}
[ -n "${VGN_FIGURES_FILE:-}" ] || : > "$figures"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
export LSAN_OPTIONS=suppressions=$PWD/tests/host/lsan.supp
# The tests' own figures come from the normal run; here only the sanitizers' count is added.
status=0
env -u VGN_FIGURES_FILE scripts/with-postgres.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  --timeout 1800 || status=$?
log=$build/Testing/Temporary/LastTest.log
tests=$(grep -c '^[0-9]*/[0-9]* Testing: ' "$log" || true)
reports=$(grep -cE '^(==[0-9]+==)?ERROR: (AddressSanitizer|LeakSanitizer|ThreadSanitizer)|runtime error: ' "$log" || true)
echo "figure: sanitizers: tests run: $tests, reports: $reports" | tee -a "$figures"
exit "$status"
