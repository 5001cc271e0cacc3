#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on a Debian bookworm machine,
# skipping packages that are already there.
set -euo pipefail
packages=(
  cmake ninja-build g++ clang libclang-rt-14-dev
  qt6-base-dev qt6-base-dev-tools libqt6sql6-sqlite libqt6sql6-psql libgl-dev
  libzip-dev libicu-dev libpq-dev libsqlite3-dev libzint-dev
  libqpdf-dev libxlsxwriter-dev libexpat1-dev libcurl4-openssl-dev libcups2-dev libpng-dev python3-aiosmtpd
  libreoffice-calc-nogui
  postgresql postgresql-client
  xvfb xauth poppler-utils qpdf fonts-liberation2 fonts-dejavu-core
)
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
