#!/usr/bin/env bash
# Installs what is missing, builds everything with tests (preset "dev") and runs every test.
set -euo pipefail
source "$(dirname "$0")/Scripts/common.sh"
Build/Scripts/setup.sh base
cmake --preset dev >/dev/null
cmake --build --preset dev -j "$VT_JOBS"
cd build/dev
ctest -j "$VT_JOBS" --output-on-failure
