#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian bookworm machine,
# skipping packages that are already there. With --list it only prints the packages, one a
# line (scripts/check-ci-requirements.sh compares them with the programs the tests run).
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libzip-dev libicu-dev libpq-dev libsqlite3-dev libzint-dev
  libqpdf-dev libxlsxwriter-dev libexpat1-dev libcurl4-openssl-dev libcups2-dev libpng-dev
  postgresql postgresql-client
  xvfb xauth fonts-liberation2 fonts-dejavu-core
  # The programs the tests run (scripts/test-tools.txt): readers of the exported files, the
  # bar-code decoder, Python and its mail server, the office suite
  poppler-utils qpdf zbar-tools unzip python3 python3-aiosmtpd libreoffice-calc-nogui gzip mount
)
if [ "${1:-}" = "--list" ]; then
  printf '%s\n' "${packages[@]}"
  exit 0
fi
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
