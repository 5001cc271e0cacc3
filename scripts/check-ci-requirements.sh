#!/usr/bin/env bash
# Checks, before a CI run builds anything, that the run can do all it claims: each program of
# scripts/test-tools.txt is installed and its package is in the list of scripts/install-deps.sh
# (so a fresh machine gets it too), the public sample layouts are there (VGN_FR3_SAMPLES,
# default ../shared/fr3/samples beside the project) and a PostgreSQL server can be started.
# Names each thing missing and fails; without this the tests would fail on them one by one,
# after the build.
set -euo pipefail
cd "$(dirname "$0")/.."
problems=()
mapfile -t listed < <(scripts/install-deps.sh --list)
while read -r program package _; do
  case "$program" in '' | '#'*) continue ;; esac
  printf '%s\n' "${listed[@]}" | grep -qxF -- "$package" ||
    problems+=("$program ($package): $package is not in the list of scripts/install-deps.sh")
  case "$program" in
    python3:*) /usr/bin/python3 -c "import ${program#python3:}" >/dev/null 2>&1 ;;
    /*) [ -x "$program" ] ;;
    *) command -v "$program" >/dev/null ;;
  esac || problems+=("$program ($package): not installed")
done < scripts/test-tools.txt
samples=$(realpath -m "${VGN_FR3_SAMPLES:-$PWD/../shared/fr3/samples}")
compgen -G "$samples/*.fr3" >/dev/null ||
  problems+=("the public sample layouts: no .fr3 file in $samples (VGN_FR3_SAMPLES names their folder)")
compgen -G "/usr/lib/postgresql/*/bin/initdb" >/dev/null ||
  problems+=("a PostgreSQL server (postgresql): no initdb in /usr/lib/postgresql/*/bin")
if [ ${#problems[@]} -gt 0 ]; then
  printf 'missing for CI: %s\n' "${problems[@]}" >&2
  exit 1
fi
echo "CI requirements: the tests' programs, the sample layouts ($samples) and a PostgreSQL server are here"
