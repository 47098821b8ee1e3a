#!/usr/bin/env bash
# Builds the programs and the manual pages and makes the Debian package with CPack:
#   scripts/package.sh [BUILD_FOLDER]        (default build/; the package lands there)
# Install it with: sudo apt install ./build/quorvel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build_dir=${1:-build}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  . scripts/compiler-cache.sh
  cmake -S . -B "$build_dir" -G Ninja "${compiler_cache_args[@]}" >/dev/null
fi
cmake --build "$build_dir" --target quorvel quorvel-store quorvel_man_pages quorvel_changelog
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/quorvel_*.deb
