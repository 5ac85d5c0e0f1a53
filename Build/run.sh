#!/usr/bin/env bash
# Installs what is missing, builds the optimised game (preset "release") and runs the engine
# loop headless ("-nullrhi": no back end that draws exists yet) with the given arguments.
# Ctrl-C (SIGINT) or SIGTERM ends the loop after its frame.
set -euo pipefail
source "$(dirname "$0")/Scripts/common.sh"
Build/Scripts/setup.sh base
cmake --preset release >/dev/null
cmake --build --preset release -j "$VT_JOBS"
exec build/release/Stage/QVX/Binaries/Linux/QVX -nullrhi "$@"
