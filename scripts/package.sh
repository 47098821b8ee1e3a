#!/usr/bin/env bash
# Builds the programs and the manual pages and makes the Debian package with CPack:
#   scripts/package.sh [BUILD_FOLDER]        (default build/, the plain test tree; the package lands there)
# Install it with: sudo apt install ./build/quorvel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build_dir=${1:-build}
. scripts/lib/compiler-cache.sh
# Debian's hardening flags, also in an existing tree: the package is built with them or not at all.
# The plain test tree has them already, so it is not built again.
. scripts/lib/hardening-flags.sh
cmake -S . -B "$build_dir" -G Ninja "${hardening_args[@]}" "${compiler_cache_args[@]}" >/dev/null
cmake --build "$build_dir" --target quorvel quorvel-store quorvel_man_pages quorvel_changelog
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/quorvel_*.deb
