#!/usr/bin/env bash
# Builds every test a second time with the address and undefined-behaviour sanitizers (leak
# detection on) and runs them on SQLite and on a throwaway PostgreSQL server. Any report fails
# the run: undefined behaviour aborts instead of only printing. Every process the tests start
# (the tests themselves, the host, the command-line program, ...) writes its reports into one
# folder, $build/sanitizer-reports, so a report of a child process fails the run too, even where
# its test only looked at the exit code. The count of tests run, of processes that reported and
# of reports is added to VGN_FIGURES_FILE (default: the build folder's reliability-figures.txt)
# as one "figure: sanitizers: ..." line.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
build=${VGN_SANITIZE_BUILD_DIR:-build-sanitize}
# Line tables only (-g1): a report still names each frame's function, file and line, and the
# program takes less disk and links faster (vgnpplad: 94 MB instead of 136 MB with -g).
VGN_BUILD_DIR=$build VGN_BUILD_TYPE=Debug \
  VGN_CMAKE_ARGS="-DVGN_SANITIZE=ON -DVGN_WITH_BENCH=OFF -DVGN_WERROR=${VGN_WERROR:-OFF} -DCMAKE_CXX_FLAGS_DEBUG=-g1" \
  scripts/build.sh
figures=${VGN_FIGURES_FILE:-$PWD/$build/reliability-figures.txt}
[ -n "${VGN_FIGURES_FILE:-}" ] || : > "$figures"
reports=$PWD/$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
# A process writes its reports to PREFIX.PID, created at its first report only.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:strict_string_checks=1:log_path=$reports/asan
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan
export LSAN_OPTIONS=suppressions=$PWD/tests/host/lsan.supp
# The tests' own figures come from the normal run; here only the sanitizers' count is added.
status=0
env -u VGN_FIGURES_FILE scripts/with-postgres.sh ctest --test-dir "$build" --output-on-failure -j"$(nproc)" \
  --timeout 1800 || status=$?
log=$build/Testing/Temporary/LastTest.log
tests=$(grep -c '^[0-9]*/[0-9]* Testing: ' "$log" || true)
report_pattern='^(==[0-9]+==)?ERROR: (AddressSanitizer|LeakSanitizer|ThreadSanitizer)|runtime error: '
files=("$reports"/*)
[ -e "${files[0]}" ] || files=()
# Reports in the files, and any a process whose environment left out the options printed.
count=$(cat "${files[@]}" /dev/null | grep -cE "$report_pattern" || true)
count=$((count + $(grep -cE "$report_pattern" "$log" || true)))
for f in "${files[@]}"; do
  echo "== sanitizer report $f" >&2
  head -n 60 "$f" >&2
done
echo "figure: sanitizers: tests run: $tests, processes that reported: ${#files[@]}, reports: $count" | tee -a "$figures"
if [ ${#files[@]} -gt 0 ] || [ "$count" -gt 0 ]; then
  echo "sanitizers: ${#files[@]} processes wrote reports ($count reports), in $reports" >&2
  status=1
fi
exit "$status"
