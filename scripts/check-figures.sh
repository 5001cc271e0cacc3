#!/usr/bin/env bash
# Fails when a figure a CI run should print is not in FIGURES (its test skipped, stopped early
# or did not run), and when FIGURES holds one EXPECTED does not list (so the list stays whole).
# EXPECTED lists each figure by its key, the line without "figure: " up to its first number:
# "tools_bad_input_test: bad inputs tried:".
# usage: scripts/check-figures.sh FIGURES EXPECTED
set -euo pipefail
export LC_ALL=C # sort and comm agree on the order
figures=$1 expected=$2
key() { sed -n 's/^figure: \([^:]*: [^0-9]*\).*/\1/p' | sed 's/[[:space:]]*$//'; }
printed=$(key < "$figures" | sort -u)
wanted=$(grep -vE '^[[:space:]]*(#|$)' "$expected" | sed 's/[[:space:]]*$//' | sort -u)
missing=$(comm -23 <(echo "$wanted") <(echo "$printed") | sed '/^$/d')
unlisted=$(comm -13 <(echo "$wanted") <(echo "$printed") | sed '/^$/d')
[ -z "$missing" ] || sed 's/^/figure missing (the test or stage that prints it skipped it, stopped early or did not run): /' <<<"$missing" >&2
[ -z "$unlisted" ] || sed "s|^|figure not listed in $expected (add its key there): |" <<<"$unlisted" >&2
[ -z "$missing$unlisted" ] || exit 1
echo "figures: all $(wc -l <<<"$wanted") expected figures printed"
