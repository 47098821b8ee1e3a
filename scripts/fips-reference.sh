#!/usr/bin/env bash
# Builds the FIPS 140-3 reference: OpenSSL 3.5 with its FIPS provider, from Debian 13's own `openssl`
# source package, and a small program (scripts/fips-reference/fips-open.c) that opens a PKCS#12 file
# in a library context whose only providers are fips and base. Never part of the product: the
# comparison script measures the tool's -fips140-3 answers against it. The finished prefix is cached
# outside the checkout, keyed by the source version and the text of this script and the program; a
# second run only checks the key. Prints the prefix as its last line of standard output.
#
#   QUORVEL_WINDOWS_CACHE   cache folder (default /var/cache/quorvel)
#
# /etc/apt is never edited: the source comes through a private apt state with one deb-src line for
# trixie on the archive the machine's own apt uses.
set -euo pipefail
script_path=$(readlink -f "$0")
program_path="$(dirname "$script_path")/fips-reference/fips-open.c"
cache=${QUORVEL_WINDOWS_CACHE:-/var/cache/quorvel}
suite=trixie
log() { echo "fips-reference: $*" >&2; }

sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
tools=(dpkg-dev gcc make perl)
missing=()
for p in "${tools[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then missing+=("$p"); fi
done
if [ ${#missing[@]} -gt 0 ]; then
  log "installing ${missing[*]}"
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
fi
"${sudo_cmd[@]}" mkdir -p "$cache"
if [ ! -w "$cache" ]; then "${sudo_cmd[@]}" chown "$(id -u):$(id -g)" "$cache"; fi

# The archive of the machine's first plain "deb" entry (not -updates/-security).
machine_archive() {
  local uri=""
  if compgen -G "/etc/apt/sources.list.d/*.sources" >/dev/null; then
    uri=$(awk '
      /^Types:/ { deb = ($0 ~ /(^|[ \t])deb([ \t]|$)/) }
      /^URIs:/ { if (deb && $2 !~ /security/) { print $2; exit } }
    ' /etc/apt/sources.list.d/*.sources) || true
  fi
  if [ -z "$uri" ] && [ -f /etc/apt/sources.list ]; then
    uri=$(awk '$1 == "deb" && $0 !~ /security/ { u = $2; if (u ~ /^\[/) u = $3; print u; exit }' \
      /etc/apt/sources.list) || true
  fi
  echo "${uri:-http://deb.debian.org/debian}"
}
archive=$(machine_archive)
apt_state="$cache/apt-$suite"
mkdir -p "$apt_state/lists/partial" "$apt_state/cache/archives/partial"
echo "deb-src $archive $suite main" > "$apt_state/sources.list"
apt_options=(-o Dir::Etc::SourceList="$apt_state/sources.list" -o Dir::Etc::SourceParts=/dev/null
  -o Dir::State::Lists="$apt_state/lists" -o Dir::Cache="$apt_state/cache" -o APT::Sandbox::User=root)
log "source index from $archive $suite"
apt-get "${apt_options[@]}" update -qq >&2

# Newest first: a version can be indexed before its files are served.
mapfile -t versions < <(apt-cache "${apt_options[@]}" showsrc --only-source openssl |
  awk '/^Version:/ { print $2 }' | sort -Vr | awk '$0 ~ /^3\.[5-9]/')
[ ${#versions[@]} -gt 0 ] || { log "no openssl 3.5 or later in $suite"; exit 1; }

key_for() {
  printf 'openssl=%s\nscript=%s\n' "$1" "$(sha256sum "$script_path" | cut -c1-64)" | sha256sum | cut -c1-16
}

# The reference program is small: it is rebuilt whenever its source changes, without a new OpenSSL.
build_program() {
  local prefix=$1 hash
  hash=$(sha256sum "$program_path" | cut -c1-64)
  if [ "$(cat "$prefix/bin/fips-open.sha256" 2>/dev/null)" != "$hash" ]; then
    log "reference program"
    gcc -O2 -Wall -Wextra -Werror -I"$prefix/include" "$program_path" -o "$prefix/bin/fips-open" \
      "$prefix/lib/libcrypto.a" -ldl -pthread
    echo "$hash" > "$prefix/bin/fips-open.sha256"
  fi
}

for v in "${versions[@]}"; do
  prefix="$cache/openssl-fips-$(key_for "$v")"
  if [ -f "$prefix/.complete" ]; then
    build_program "$prefix"
    log "cached: $prefix"
    echo "$prefix"
    exit 0
  fi
done

work=$(mktemp -d "$cache/work-fips-XXXXXX")
trap 'rm -rf "$work"' EXIT
cd "$work"
version=""
for v in "${versions[@]}"; do
  log "fetching openssl $v"
  if apt-get "${apt_options[@]}" source --download-only -qq "openssl=$v" >&2; then version=$v; break; fi
  rm -f ./*
done
[ -n "$version" ] || { log "no openssl source could be fetched"; exit 1; }
# Built in place: libcrypto finds the provider modules by the folder it was configured with.
prefix="$cache/openssl-fips-$(key_for "$version")"
rm -rf "$prefix"
dpkg-source --no-check -x ./*.dsc src >&2

log "building openssl $version with the FIPS provider"
(
  cd src
  # Static libraries and programs; the FIPS provider is a module of its own (fips.so) regardless.
  # The legacy provider stays a module too, so the CLI can write RC2/RC4/DES files for the table.
  # -O1 (after Configure's -O3): answers do not depend on it, and it compiles in much less time.
  ./Configure linux-x86_64 enable-fips no-shared no-docs no-tests -O1 --prefix="$prefix" --libdir=lib \
    --openssldir="$prefix/ssl" >&2
  make -j"$(nproc)" build_sw >&2
  make install_sw install_fips >&2
)
printf 'openssl=%s\n' "$version" > "$prefix/VERSION"

# A configuration in which the default library context holds only fips + base with fips=yes.
cat > "$prefix/ssl/openssl-fips-only.cnf" <<CNF
config_diagnostics = 1
openssl_conf = openssl_init
.include $prefix/ssl/fipsmodule.cnf
[openssl_init]
providers = provider_sect
alg_section = algorithm_sect
[provider_sect]
fips = fips_sect
base = base_sect
[base_sect]
activate = 1
[algorithm_sect]
default_properties = fips=yes
CNF

# The module must be in control: md5 fails in a FIPS-only process.
OPENSSL_CONF="$prefix/ssl/openssl-fips-only.cnf" "$prefix/bin/openssl" list -providers >&2
if echo x | OPENSSL_CONF="$prefix/ssl/openssl-fips-only.cnf" "$prefix/bin/openssl" md5 >/dev/null 2>&1; then
  log "md5 works in the FIPS-only configuration: the module is not in control"
  exit 1
fi
touch "$prefix/.complete"
build_program "$prefix"
log "built: $prefix"
echo "$prefix"
