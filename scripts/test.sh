#!/usr/bin/env bash
# Installs what is missing, builds and runs the test suite. Every tree compiles through the
# compiler cache (scripts/lib/compiler-cache.sh) and CTest runs the tests on every core.
#   scripts/test.sh                 GCC, optimised with debug information, in build/
#   scripts/test.sh --sanitize      clang with AddressSanitizer + UndefinedBehaviorSanitizer (LeakSanitizer
#                                   on) in build-asan/; the fuzz targets are built in the same tree
#                                   (fuzz/run-smoke.sh runs them)
#   scripts/test.sh --tsan          ThreadSanitizer in build-tsan/ (threaded tests only)
#   scripts/test.sh --configure-only [--sanitize|--tsan]   configure the tree, build nothing
set -euo pipefail
cd "$(dirname "$0")/.."
configure_only=0
if [ "${1:-}" = --configure-only ]; then configure_only=1; shift; fi
scripts/bootstrap.sh
. scripts/lib/compiler-cache.sh

mode=${1:-plain}
build_dir=build
build_target=all
# Warnings are errors here, unlike a plain user or distribution build.
cmake_args=(-DQUORVEL_WERROR=ON "${compiler_cache_args[@]}")
ctest_args=()
case "$mode" in
  # The package is made from this tree (scripts/package.sh), with Debian's hardening flags. Line
  # tables and function names (-g1) are what the stack-trace checks need; full debug information
  # would double the link time of every test program.
  plain) . scripts/lib/hardening-flags.sh
         cmake_args+=("${hardening_args[@]}" -DCMAKE_BUILD_TYPE=RelWithDebInfo
           -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG") ;;
  # clang's warnings come from its front end, the same at every optimisation level; -O1 with line
  # tables (-g1) is enough for sanitizer reports and much quicker to build. QUORVEL_FUZZ gives every
  # target the fuzzer's coverage hooks on top of both sanitizers, so the fuzz targets share the tree.
  --sanitize) build_dir=build-asan
              cmake_args+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DQUORVEL_FUZZ=ON
                -DQUORVEL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
                -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG") ;;
  # As for the sanitizer tree: -O1 with line tables is what the race reports need.
  --tsan) build_dir=build-tsan; cmake_args+=(-DQUORVEL_TSAN=ON -DQUORVEL_BENCHMARKS=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo
            -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG")
          build_target=quorvel_thread_tests; ctest_args+=(-L threads) ;;
  *) echo "usage: $0 [--configure-only] [--sanitize|--tsan]" >&2; exit 2 ;;
esac

cmake -S . -B "$build_dir" -G Ninja "${cmake_args[@]}" >/dev/null
if [ "$configure_only" -eq 1 ]; then
  echo "$build_dir"
  exit 0
fi
cmake --build "$build_dir" --target "$build_target"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
ctest --test-dir "$build_dir" --output-on-failure -j "$(nproc)" "${ctest_args[@]}" ${QUORVEL_CTEST_ARGS:-}
