#!/usr/bin/env bash
# Installs the Windows cross toolchain (mingw-w64 with POSIX threads, Wine, bison) and cross-builds
# the libraries the Windows program links statically (OpenSSL, zlib + minizip, Boost, GoogleTest)
# from Debian's own source packages. The finished prefix is cached outside the checkout, keyed by
# the source package versions, the toolchain versions and this script's own text: a second run only
# checks the key. Prints the prefix as its last line of standard output.
#
#   QUORVEL_WINDOWS_CACHE   cache folder (default /var/cache/quorvel)
#
# /etc/apt is never edited: sources come through a private apt state whose one deb-src line names
# the archive and suite of the machine's own sources.
set -euo pipefail
script_path=$(readlink -f "$0")
cache=${QUORVEL_WINDOWS_CACHE:-/var/cache/quorvel}
host=x86_64-w64-mingw32
log() { echo "windows-dependencies: $*" >&2; }

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi

# --- toolchain -------------------------------------------------------------------------------------
# The -posix compilers: the default (win32 threads) ones have no std::mutex.
toolchain=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix wine64 bison dpkg-dev)
missing=()
for p in "${toolchain[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi

"${sudo_cmd[@]}" mkdir -p "$cache"
if [ ! -w "$cache" ]; then "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$cache"; fi

# --- private apt state for the source packages -----------------------------------------------------
# The first "deb" entry of the machine's own sources whose suite has no "-" (not -updates/-security).
machine_archive() {
  local uri="" suite=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    read -r uri suite < <(awk '
      /^Types:/ { deb = ($0 ~ /(^|[ \t])deb([ \t]|$)/) }
      /^URIs:/ { uri = $2 }
      /^Suites:/ { for (i = 2; i <= NF; i++) if ($i !~ /-/ && deb && uri != "") { print uri, $i; exit } }
    ' /etc/apt/sources.list.d/*.sources) || true
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    read -r uri suite < <(awk '$1 == "deb" && $3 !~ /-/ { u = $2; if (u ~ /^\[/) { u = $3; s = $4 } else s = $3; print u, s; exit }' \
      /etc/apt/sources.list) || true
  fi
  [ -n "$uri" ] || { uri=http://deb.debian.org/debian; suite=bookworm; }
  echo "$uri $suite"
}
read -r archive suite < <(machine_archive)
apt_state="$cache/apt"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
echo "deb-src $archive $suite main" > "$apt_state/sources.list"
apt_options=(-o Dir::Etc::SourceList="$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" -o APT::Sandbox::User=root)
log "source index from $archive $suite"
apt-get "${apt_options[@]}" update -qq >&2

source_packages=(openssl zlib boost1.74 googletest)
source_version() {
  apt-cache "${apt_options[@]}" showsrc --only-source "$1" | awk '/^Version:/ { print $2 }' | sort -V | tail -n 1
}
key_text=""
for p in "${source_packages[@]}"; do key_text+="$p=$(source_version "$p")"$'\n'; done
for p in g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix mingw-w64-x86-64-dev binutils-mingw-w64-x86-64; do
  key_text+="$p=$(dpkg-query -W -f='${Version}' "$p" 2>/dev/null || echo none)"$'\n'
done
key_text+="script=$(sha256sum "$script_path" | cut -c1-64)"$'\n'
key=$(printf '%s' "$key_text" | sha256sum | cut -c1-16)
prefix="$cache/win64-$key"

if [ -f "$prefix/.complete" ]; then
  log "cached: $prefix"
  echo "$prefix"
  exit 0
fi

# --- build ------------------------------------------------------------------------------------------
work="$cache/work-$key"
rm -rf "$work" "$prefix.partial"
mkdir -p "$work" "$prefix.partial"
stage="$prefix.partial"
printf '%s' "$key_text" > "$stage/KEY"
jobs=$(nproc)

cd "$work"
for p in "${source_packages[@]}"; do
  log "fetching source package $p"
  apt-get "${apt_options[@]}" source --download-only -qq "$p=$(source_version "$p")" >&2
done
for dsc in ./*.dsc; do dpkg-source --no-check -x "$dsc" >&2; done

log "openssl"
(
  cd openssl-3*/
  # no-module: the legacy provider goes into libcrypto.a instead of a DLL found by a Unix path.
  ./Configure mingw64 no-shared no-module no-tests --cross-compile-prefix=$host- --prefix="$stage" \
    --libdir=lib CC=gcc-posix CXX=g++-posix >&2
  make -j"$jobs" build_libs >&2
  make install_dev >&2
)

log "zlib and minizip"
(
  cd zlib-*/
  CHOST=$host CC=$host-gcc-posix AR=$host-ar RANLIB=$host-ranlib ./configure --static --prefix="$stage" >&2
  make -j"$jobs" libz.a >&2
  make install >&2
  cd contrib/minizip
  mkdir -p "$stage/include/minizip"
  objects=()
  for c in ioapi zip unzip iowin32 mztools; do
    $host-gcc-posix -O2 -I../.. -c "$c.c" -o "$c.o"
    objects+=("$c.o")
    cp "$c.h" "$stage/include/minizip/"
  done
  cp crypt.h "$stage/include/minizip/" 2>/dev/null || true
  rm -f "$stage/lib/libminizip.a"
  $host-ar rcs "$stage/lib/libminizip.a" "${objects[@]}"
  mkdir -p "$stage/lib/pkgconfig"
  # Same layout as Debian's libminizip-dev: <minizip/zip.h> and "zip.h" both work.
  cat > "$stage/lib/pkgconfig/minizip.pc" <<PC
prefix=$stage
libdir=\${prefix}/lib
includedir=\${prefix}/include/minizip

Name: minizip
Description: Minizip zip file manipulation library
Version: 1.2
Libs: -L\${libdir} -lminizip -lz
Cflags: -I\${includedir}
PC
)

log "boost"
(
  cd boost1.74-*/
  # The Debian tarball lacks the generated grammar of the b2 engine.
  bison -y -d -o tools/build/src/engine/jamgram.cpp tools/build/src/engine/jamgram.y >&2
  ./bootstrap.sh >&2
  echo "using gcc : mingw : $host-g++-posix ;" > user-config.jam
  ./b2 --user-config=user-config.jam -j"$jobs" -d0 toolset=gcc-mingw target-os=windows threading=multi \
    link=static runtime-link=static variant=release address-model=64 \
    --with-system --with-filesystem --with-thread --with-date_time --with-chrono \
    --layout=system --no-cmake-config stage >&2
  mkdir -p "$stage/include" "$stage/lib"
  # The headers of the modular libraries are links into libs/: copy what they point to.
  cp -rL boost "$stage/include/"
  cp stage/lib/*.a "$stage/lib/"
)

log "googletest"
(
  cd googletest-*/
  cmake -S . -B build -G Ninja -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_C_COMPILER=$host-gcc-posix \
    -DCMAKE_CXX_COMPILER=$host-g++-posix -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$stage" \
    -Dgtest_disable_pthreads=OFF -DCMAKE_CXX_FLAGS="-static-libgcc -static-libstdc++" >&2
  cmake --build build >&2
  cmake --install build >&2
)

touch "$stage/.complete"
rm -rf "$prefix"
mv "$stage" "$prefix"
# pkg-config files name the folder they were built in.
grep -rl --null "$stage" "$prefix/lib/pkgconfig" | xargs -0 -r sed -i "s|$stage|$prefix|g"
rm -rf "$work"
log "built: $prefix"
echo "$prefix"
