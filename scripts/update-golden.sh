#!/usr/bin/env bash
# Prints every case of tests/golden/cases.txt again and stores the results as the expected
# outputs (NAME.txt: the PDF's text from pdftotext -layout; NAME.png: page 1 as a picture).
# Run it on purpose after a change that is meant to alter printed output, then review the
# differences before committing them.
# usage: scripts/update-golden.sh [BUILD_DIR] (default: build)   samples: VGN_FR3_SAMPLES
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build}
tool="$build/src/tools/main/vgnpplad"
samples=${VGN_FR3_SAMPLES:-$root/../shared/fr3/samples}
golden="$root/tests/golden"
[ -x "$tool" ] || { echo "update-golden: no $tool (build vgnpplad first)" >&2; exit 1; }
export QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 LANG=C.UTF-8 TZ=UTC
unset VGNPPLAD_DATABASE VGN_DEMO_DB VGN_PDF_OWNER_PASSWORD VGN_PDF_DENY
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# Only the fonts the project installs, as the test prints with.
export FONTCONFIG_FILE="$golden/fonts.conf" XDG_CACHE_HOME="$work"
"$tool" db init "$work/demo.db" --demo >/dev/null
while read -r name args; do
  case "$name" in ''|'#'*) continue ;; esac
  if [[ "$args" == *@SAMPLES@* && ! -d "$samples" ]]; then
    echo "update-golden: $name skipped (no samples folder at $samples)" >&2
    continue
  fi
  args=${args//@DB@/$work/demo.db}
  args=${args//@SAMPLES@/$samples}
  args=${args//@DATA@/$golden/data}
  # shellcheck disable=SC2086 # the arguments are words on purpose
  "$tool" $args --out "$work/$name.pdf" >/dev/null
  # shellcheck disable=SC2086
  "$tool" $args --out "$work/$name.png" >/dev/null
  pdftotext -layout "$work/$name.pdf" "$golden/$name.txt"
  page="$work/$name.png"
  [ -f "$page" ] || page="$work/$name-1.png" # one file per page when there are several
  cp "$page" "$golden/$name.png"
  echo "update-golden: $name"
done < "$golden/cases.txt"
