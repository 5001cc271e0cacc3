#!/usr/bin/env bash
# Installs what is missing, builds, creates the demo database and runs the main job on it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build=${VGN_BUILD_DIR:-build}
mkdir -p demo
"$build/src/tools/vgnpplad" db init demo/vgnpplad-demo.db --demo
"$build/src/tools/vgnpplad" db show demo/vgnpplad-demo.db
