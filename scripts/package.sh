#!/usr/bin/env bash
# Builds the programs and the manual pages and makes the Debian package with CPack:
#   scripts/package.sh [BUILD_FOLDER]        (default build/; the package lands there)
# Install it with: sudo apt install ./build/quorvel_*.deb
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/bootstrap.sh
build_dir=${1:-build}
# Debian's hardening flags (fortified C library calls, read-only relocations bound at start),
# also in an existing tree: the package is built with them or not at all.
buildflag() { DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get "$1"; }
generator=()
[ -f "$build_dir/CMakeCache.txt" ] || generator=(-G Ninja)
cmake -S . -B "$build_dir" "${generator[@]}" \
  -DCMAKE_C_FLAGS="$(buildflag CPPFLAGS) $(buildflag CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(buildflag CPPFLAGS) $(buildflag CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(buildflag LDFLAGS)" >/dev/null
cmake --build "$build_dir" --target quorvel quorvel-store quorvel_man_pages quorvel_changelog
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/quorvel_*.deb
