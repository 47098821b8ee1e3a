#!/usr/bin/env bash
# The Windows x86-64 program, cross-built with mingw-w64 in build-windows/ and run under Wine.
#   scripts/windows.sh             builds quorvel.exe and quorvel-store.exe and makes the release:
#                                  quorvel-<version>-win64.zip, its symbols zip and the MSI
#                                  (scripts/windows-release.sh; signed when QUORVEL_SIGN_PFX is set)
#   scripts/windows.sh --test      builds everything and runs the tests under Wine with CTest
# Installs the toolchain and cross-builds the libraries first (cached; see windows-dependencies.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-package}
case "$mode" in
  package|--package) mode=package ;;
  --test) mode=test ;;
  *) echo "usage: $0 [--test]" >&2; exit 2 ;;
esac

prefix=$(scripts/bootstrap.sh --windows | tail -n 1)
. scripts/lib/compiler-cache.sh
# Line tables and function names (-g1) are what addr2line needs to name a crash report's frames; full
# debug information would double the link time of every test program.
debug_level_args=(-DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG")
build_dir=build-windows
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/windows-x86_64-mingw.cmake" \
  -DQUORVEL_WINDOWS_PREFIX="$prefix" -DQUORVEL_BENCHMARKS=OFF -DQUORVEL_WERROR=ON "${compiler_cache_args[@]}" \
  "${debug_level_args[@]}" >/dev/null

if [ "$mode" = package ]; then
  cmake --build "$build_dir" --target quorvel quorvel-store
  scripts/windows-release.sh "$build_dir"
  exit 0
fi

# One Wine server for the whole run (test discovery, which CTest does before the tests, included): without it every
# program start waits for Wine's services. The first start makes the prefix; a server that is
# already running serves as well (wineserver -p then answers 2).
scripts/wine-run.sh cmd /c exit 0 >/dev/null
export WINEPREFIX=${QUORVEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/wine64}
/usr/lib/wine/wineserver -p >/dev/null 2>&1 </dev/null || true
trap '/usr/lib/wine/wineserver -k >/dev/null 2>&1 || true' EXIT
# Wine starts its desktop process (explorer.exe) for the first program that needs one and ends it
# when the last such program has gone; started by a test, it inherits that test's output pipe, and
# CTest then waits for the test until the desktop ends, which during a run is at its very end. A
# program that lives as long as the run (cmd waiting for a line that never comes) keeps one desktop
# up from here, with no pipe of ours; the server's end kills it.
keeper=$(mktemp -u)
mkfifo "$keeper"
scripts/wine-run.sh cmd /c "set /p line=" <"$keeper" >/dev/null 2>&1 &
exec 9>"$keeper"
rm -f "$keeper"
cmake --build "$build_dir"
# A test that fails is run once more before it counts: under load Wine now and then fails to
# start a program at all (no output, well under a second); a real failure fails twice.
# Twice as many tests as cores: under Wine a test spends much of its time waiting on the Wine server.
ctest --test-dir "$build_dir" --output-on-failure -j "$(( $(nproc) * 2 ))" --repeat until-pass:2 ${QUORVEL_CTEST_ARGS:-}
