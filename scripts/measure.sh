#!/usr/bin/env bash
# Builds the controller and measures it on the simulated fryer: start-up time,
# idle CPU on the home screen and memory after cooking. Arguments go to the
# tool (default: 5 runs, 60 s idle, 10 minutes of cooking).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export CCACHE_DIR="${CCACHE_DIR:-$(pwd)/.ccache}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)" --target fryer_uic fryer_measure
exec build/sim/fryer_measure "$@" build/Source/uic/fryer_uic
