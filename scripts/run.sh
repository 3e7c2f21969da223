#!/usr/bin/env bash
# Builds the controller and starts it on the simulated fryer (its boards, the
# filter board among them). Ctrl-C stops all.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$(pwd)/.ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target fryer_uic fryer_sim
exec build/sim/fryer_sim --products build/Source/uic/fryer_uic "$@"
