#!/usr/bin/env bash
# Builds and runs every benchmark (or those named) of the normal build.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$(pwd)/.ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"
for b in $(find build/bench -type f -executable -name '*_bench' | sort); do
  if [ $# -eq 0 ] || printf '%s\n' "$@" | grep -qx "$(basename "$b")"; then
    echo "== $(basename "$b")"
    "$b" --benchmark_counters_tabular=true
  fi
done
