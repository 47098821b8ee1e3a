#!/usr/bin/env bash
# Installs what is missing, builds and runs the test suite.
#   scripts/test.sh                 plain build in build/
#   scripts/test.sh --sanitize      AddressSanitizer + UndefinedBehaviorSanitizer in build-asan/
#   scripts/test.sh --tsan          ThreadSanitizer in build-tsan/ (threaded tests only)
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh

mode=${1:-plain}
build_dir=build
build_target=all
# Warnings are errors here, unlike a plain user or distribution build.
cmake_args=(-DQUORVEL_WERROR=ON)
ctest_args=()
case "$mode" in
  plain) ;;
  # Line tables only (-g1): enough for addr2line and sanitizer reports, much quicker to build.
  --sanitize) build_dir=build-asan; cmake_args+=(-DQUORVEL_SANITIZE=ON -DQUORVEL_BENCHMARKS=OFF
                -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG") ;;
  --tsan) build_dir=build-tsan; cmake_args+=(-DQUORVEL_TSAN=ON -DQUORVEL_BENCHMARKS=OFF)
          build_target=quorvel_thread_tests; ctest_args+=(-L threads) ;;
  *) echo "usage: $0 [--sanitize|--tsan]" >&2; exit 2 ;;
esac

cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
cmake --build "$build_dir" --target "$build_target"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "${ctest_args[@]}" ${QUORVEL_CTEST_ARGS:-}
