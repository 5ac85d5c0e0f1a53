#!/usr/bin/env bash
# Builds the benchmarks (preset "bench") and runs each; never part of CI.
set -euo pipefail
source "$(dirname "$0")/Scripts/common.sh"
Build/Scripts/setup.sh bench
cmake --preset bench >/dev/null
cmake --build --preset bench -j "$VT_JOBS"
for Bench in build/bench/Benchmarks/Bench*; do
  [ -x "$Bench" ] || continue
  echo "== $Bench"
  "$Bench" --benchmark_min_time=0.2 "$@"
done
