#!/usr/bin/env bash
# Builds everything and runs every test: the normal build, the sanitizer build
# (AddressSanitizer + UndefinedBehaviorSanitizer), the ThreadSanitizer build of
# the framework, the drivers and the screens reached from other threads, and the
# 32-bit ARM cross build of the libraries.
# Each configuration builds only what it needs: the ThreadSanitizer build the
# program's libraries and the tests of the framework, the drivers and the
# screens' threads, the ARM
# build the libraries, and only the normal build the benchmarks.
#
# The compiler cache lives outside the clone (default
# ${XDG_CACHE_HOME:-$HOME/.cache}/fryer-uic/ccache; CCACHE_DIR overrides it), so
# a fresh clone in any folder starts warm.
set -euo pipefail
cd "$(dirname "$0")/.."
top="$(pwd)"

scripts/setup.sh

jobs="$(nproc)"
export CCACHE_DIR="${CCACHE_DIR:-${XDG_CACHE_HOME:-$HOME/.cache}/fryer-uic/ccache}"
export CCACHE_MAXSIZE="${CCACHE_MAXSIZE:-5G}"
# Hits across clones in other folders: paths below the clone are hashed
# relative to it, and the compile folder is not hashed.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$top}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
export UIC_NO_RT="${UIC_NO_RT:-1}"
export CTEST_OUTPUT_ON_FAILURE=1
mkdir -p "$CCACHE_DIR"

# UIC_PRUNE_BUILDS=1 (set by CI) removes each configuration's build folder
# once its tests have passed, so that the run never holds more than one
# configuration's objects on the disk at a time.
prune() {
  if [ "${UIC_PRUNE_BUILDS:-0}" = 1 ]; then rm -rf "$1"; fi
}

echo "== disk: $(df -h . | awk 'NR==2 {print $4 " free of " $2}')"

# A stage runs its whole-process tests (labels system and system-browser),
# which mostly wait on the simulated fryer, side by side with its unit tests,
# which keep the cores busy: the whole-process tests start first, in the
# background, with their own log, at most `sys_jobs` at once, and the unit
# tests take the cores less one (at least one). The tests that drive the
# browser keep about a core busy each: at most `browsers` of them run at once
# (CTest's resource file), so that they do not crowd the cores while
# the tests that wait run many at once. The stage fails when either run
# fails; the whole-process tests' log follows the unit tests' output.
run_tests() {
  local dir="$1" sys_jobs="$2" browsers="$3"; shift 3
  local unit_jobs=$(( jobs > 1 ? jobs - 1 : 1 ))
  local sys_log="$dir/system-tests.log" sys_rc=0 unit_rc=0
  # A full path: ctest reads the file from within the test folder.
  local slots="$top/$dir/browser-slots.json"
  printf '{"version": {"major": 1, "minor": 0}, "local": [{"browser": [{"id": "0", "slots": %d}]}]}\n' \
    "$browsers" >"$slots"
  ctest --test-dir "$dir" -j "$sys_jobs" --resource-spec-file "$slots" -L '^system' "$@" >"$sys_log" 2>&1 &
  local sys_pid=$!
  ctest --test-dir "$dir" -j "$unit_jobs" -LE '^system' "$@" || unit_rc=$?
  wait "$sys_pid" || sys_rc=$?
  echo "== whole-process tests of $dir"
  cat "$sys_log"
  [ "$unit_rc" = 0 ] && [ "$sys_rc" = 0 ]
}

configure_and_build() {
  local dir="$1" target="$2"; shift 2
  cmake -S . -B "$dir" -G Ninja "$@" >/dev/null
  cmake --build "$dir" -j "$jobs" --target "$target"
}

echo "== build"
configure_and_build build all -DCMAKE_BUILD_TYPE=RelWithDebInfo -DUIC_LEAN_TESTS=ON
echo "== tests"
# The normal build: ten whole-process tests at once, or two more than the
# cores on a larger machine; a browser per core. More at once on a larger
# machine made the stage little shorter and loaded it enough to slow the
# controllers past what the tests allow.
run_tests build $(( jobs + 2 > 10 ? jobs + 2 : 10 )) "$jobs" --timeout 600
prune build

echo "== sanitizer build and tests"
# Six whole-process tests at once, or two more than the cores on a larger
# machine; a browser per core.
configure_and_build build-asan all -DCMAKE_BUILD_TYPE=Debug -DUIC_SANITIZE=ON -DUIC_BENCH=OFF -DUIC_LEAN_TESTS=ON
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
  run_tests build-asan $(( jobs + 2 > 6 ? jobs + 2 : 6 )) "$jobs" --timeout 900
prune build-asan

echo "== thread sanitizer build and tests (framework, drivers, screens' threads)"
configure_and_build build-tsan uic_threaded_tests -DCMAKE_BUILD_TYPE=Debug -DUIC_TSAN=ON -DUIC_BENCH=OFF -DUIC_LEAN_TESTS=ON
TSAN_OPTIONS=halt_on_error=1 ctest --test-dir build-tsan -j "$jobs" --timeout 900 -L 'platform|qf|drivers|threads'
prune build-tsan

echo "== ARM cross build of the libraries"
configure_and_build build-arm all -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-armhf.cmake -DUIC_LIBS_ONLY=ON \
  -DCMAKE_BUILD_TYPE=Release
prune build-arm

echo "== all tests passed"
