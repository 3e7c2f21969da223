#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer), the ThreadSanitizer build of
# the framework and the drivers, and the 32-bit ARM cross build of the libraries.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"

scripts/setup.sh

jobs="$(nproc)"
export CCACHE_DIR="${CCACHE_DIR:-$top/.ccache}"
export UIC_NO_RT="${UIC_NO_RT:-1}"
export CTEST_OUTPUT_ON_FAILURE=1

configure_and_build() {
  local dir="$1"; shift
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

echo "== build"
configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
echo "== tests"
ctest --test-dir build -j "$jobs" --timeout 600

echo "== sanitizer build and tests"
configure_and_build build-asan -DCMAKE_BUILD_TYPE=Debug -DUIC_SANITIZE=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  ctest --test-dir build-asan -j "$jobs" --timeout 900

echo "== thread sanitizer build and tests (framework and drivers)"
configure_and_build build-tsan -DCMAKE_BUILD_TYPE=Debug -DUIC_TSAN=ON
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --timeout 900 -L 'platform|qf|drivers'

echo "== ARM cross build of the libraries"
configure_and_build build-arm -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake -DUIC_LIBS_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Release

echo "== all tests passed"
