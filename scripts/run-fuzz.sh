#!/usr/bin/env bash
# Builds the libFuzzer targets with clang (address and undefined-behaviour sanitizers) and runs
# each for a short time from the corpora kept in fuzz/corpus. New inputs go to a temporary
# folder, not into the repository. A crash, a leak or a sanitizer report fails the run once
# every target has had its turn, and leaves the input in the fuzz build folder
# (artifacts/TARGET/). Each target's executions and crashes are added to VGN_FIGURES_FILE
# (default: the fuzz build folder's reliability-figures.txt) as a "figure:" line.
#   FUZZ_SECONDS  seconds per target (default 20; longer runs: 600 or more)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${VGN_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${FUZZ_SECONDS:-20}
CXX=clang++ CC=clang cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVGN_WITH_FUZZ=ON \
  -DVGN_WITH_TESTS=OFF -DVGN_WITH_BENCH=OFF -DVGN_WITH_WIDGETS=OFF >/dev/null
targets=(fuzz_report_layout_reader:layout_reader fuzz_report_expression:expression fuzz_report_script:script
         fuzz_separarparametros:separarparametros fuzz_qbe_criteria:qbe_criteria fuzz_report_csv_reader:csv_reader
         fuzz_sqltext:sqltext)
names=()
for t in "${targets[@]}"; do names+=("${t%%:*}"); done
cmake --build "$build" -j"$(nproc)" --target "${names[@]}"
figures=${VGN_FIGURES_FILE:-$PWD/$build/reliability-figures.txt}
[ -n "${VGN_FIGURES_FILE:-}" ] || : > "$figures"
# libFuzzer's count of inputs run, from its final statistics (0 when it printed none).
executions() { grep -oE 'stat::number_of_executed_units: *[0-9]+' "$1" | grep -oE '[0-9]+$' | tail -n 1 || echo 0; }
work=$(mktemp -d /tmp/vgn-fuzz.XXXXXX)
trap 'rm -rf "$work"' EXIT
artifacts=$PWD/$build/artifacts
failed=()
for t in "${targets[@]}"; do
  name=${t%%:*} corpus=fuzz/corpus/${t##*:}
  program=$(find "$build/fuzz" -type f -name "$name" | head -n 1)
  mkdir -p "$work/$name" "$artifacts/$name"
  touch "$work/$name.start"
  echo "fuzz: $name for ${seconds}s from $corpus"
  status=0
  ( cd "$build" && "$OLDPWD/$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$artifacts/$name/" "$work/$name" "$OLDPWD/$corpus" \
      2>"$work/$name.log" ) || status=$?
  # The inputs this run left (crash-, leak-, timeout-, oom-); a failure that left none still counts.
  crashes=$(find "$artifacts/$name" -type f -newer "$work/$name.start" | wc -l)
  [ "$status" -eq 0 ] || [ "$crashes" -gt 0 ] || crashes=1
  echo "figure: $name: executions: $(executions "$work/$name.log"), crashes: $crashes" >>"$figures"
  if [ "$status" -ne 0 ]; then
    # The report from its first line (the error and its stack), else the log's end.
    if grep -q 'ERROR: ' "$work/$name.log"; then
      sed -n '/ERROR: /,$p' "$work/$name.log" | head -n 40 >&2
    else
      tail -n 40 "$work/$name.log" >&2
    fi
    echo "fuzz: $name failed (exit $status); its inputs are in $artifacts/$name" >&2
    failed+=("$name")
  fi
  grep -E "stat::number_of_executed_units|stat::peak_rss_mb" "$work/$name.log" | sed "s/^/  $name /"
done
if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz: ${#failed[@]} of ${#targets[@]} targets failed: ${failed[*]}" >&2
  exit 1
fi
