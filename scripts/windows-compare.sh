#!/usr/bin/env bash
# Runs the Linux program and the Windows program (under Wine) on the same PKCS#12 files and
# compares their exit codes and standard output line by line; also --version and Windows paths
# with a drive letter and backslashes. Usage:
#   scripts/windows-compare.sh [LINUX_PROGRAM [WINDOWS_PROGRAM]]   (default build/quorvel and
#   build-windows/quorvel.exe). Exit code 0 when every case agrees.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(readlink -f "${1:-build/quorvel}")
windows=$(readlink -f "${2:-build-windows/quorvel.exe}")
wine=scripts/wine-run.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

examples=$(scripts/make-examples.sh "$work/examples")
password=$(head -n 1 examples/password.txt)
files="$work/files"
mkdir -p "$files"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=quorvel.compare" 2>/dev/null
export_pfx() {
  local name=$1; shift
  openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout "pass:$password" -out "$files/$name" "$@"
}
export_pfx aes.pfx -keypbe AES-128-CBC -certpbe AES-256-CBC -macalg SHA512
export_pfx triple-des.pfx -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg SHA1
export_pfx rc2-40.pfx -legacy -keypbe PBE-SHA1-RC2-40 -certpbe PBE-SHA1-RC2-40 -macalg SHA1
export_pfx md5-mac.pfx -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg MD5
head -c 3000 /dev/urandom > "$files/not-pkcs12.pfx"
cp "$examples"/*.pfx "$files/"

# A Wine path for a Linux one: drive Z: is the root folder.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

failures=0
compare() {
  local label=$1 input=$2; shift 2
  local linux_args=() windows_args=() argument
  for argument in "$@"; do
    if [[ "$argument" == "$work"/* ]]; then
      linux_args+=("$argument"); windows_args+=("$(windows_path "$argument")")
    else
      linux_args+=("$argument"); windows_args+=("$argument")
    fi
  done
  local linux_out windows_out linux_code=0 windows_code=0
  linux_out=$(printf '%s' "$input" | "$linux" "${linux_args[@]}" 2>/dev/null) || linux_code=$?
  # The tool echoes the path as given: the Windows form is turned back into the Linux one.
  windows_out=$(printf '%s' "$input" | "$wine" "$windows" "${windows_args[@]}" 2>/dev/null | tr -d '\r' |
    sed -e "s|$(windows_path "$work" | sed 's/\\/\\\\/g')|$work|g" -e '/^Validating certificate /s|\\|/|g') || windows_code=$?
  if [ "$linux_code" = "$windows_code" ] && [ "$linux_out" = "$windows_out" ]; then
    echo "same  $label: exit code $linux_code, $(printf '%s' "$linux_out" | tail -n 1)"
  else
    echo "DIFFERENT $label: Linux $linux_code / Windows $windows_code"
    diff <(printf '%s\n' "$linux_out") <(printf '%s\n' "$windows_out") || true
    failures=$((failures + 1))
  fi
}

for file in "$files"/*.pfx; do
  name=$(basename "$file")
  compare "$name -password-stdin -explain" "$password"$'\n' /validate -password-stdin -explain "$file"
  compare "$name password argument" "" /validate "$file" "$password"
  compare "$name wrong password" "wrong"$'\n' -validate -password-stdin "$file"
done
compare "missing file" "$password"$'\n' /validate -password-stdin "$files/missing.pfx"
compare "no arguments" ""
compare "unknown option" "" /frobnicate

# --version: the same version line, then the OpenSSL line (the two programs may carry different
# 3.0 releases: Debian's security updates reach the Linux library first).
version_out=$("$wine" "$windows" --version | tr -d '\r')
if [ "$(printf '%s\n' "$version_out" | head -n 1)" = "$("$linux" --version | head -n 1)" ] &&
   printf '%s\n' "$version_out" | sed -n 2p | grep -q '^OpenSSL version is: OpenSSL 3\.0\.'; then
  echo "same  --version: $(printf '%s' "$version_out" | tr '\n' ' ')"
else
  echo "DIFFERENT --version: $version_out"; failures=$((failures + 1))
fi

# A path on drive C: with backslashes, the way a Windows operator types it.
prefix=${QUORVEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/wine64}
mkdir -p "$prefix/drive_c/quorvel compare"
cp "$files/aes.pfx" "$prefix/drive_c/quorvel compare/site.pfx"
code=0
out=$(printf '%s\n' "$password" | "$wine" "$windows" /validate -password-stdin 'C:\quorvel compare\site.pfx' | tr -d '\r') || code=$?
rm -rf "$prefix/drive_c/quorvel compare"
if [ "$code" = 0 ] && [ "$(printf '%s\n' "$out" | head -n 1)" = 'Validating certificate C:\quorvel compare\site.pfx...' ] &&
   [ "$(printf '%s\n' "$out" | tail -n 1)" = "Certificate validated successfully and is compliant" ]; then
  echo "same  C:\\ path with a blank: exit code 0, $(printf '%s\n' "$out" | tail -n 1)"
else
  echo "DIFFERENT C:\\ path: exit code $code, $out"; failures=$((failures + 1))
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) differ" >&2
  exit 1
fi
echo "every case agrees"
