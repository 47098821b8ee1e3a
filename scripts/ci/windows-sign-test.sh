#!/usr/bin/env bash
# The release's signing step with a throw-away code-signing certificate made here: both programs
# and the MSI must carry a signature that "osslsigncode verify" accepts against that certificate.
# So the step is known to work before a real certificate is given to it.
#   scripts/ci/windows-sign-test.sh [BUILD_DIR]
set -euo pipefail
cd "$(dirname "$0")/../.."
build_dir=${1:-build-windows}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
umask 077

openssl rand -hex 16 > "$work/password.txt"
openssl req -x509 -newkey rsa:3072 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 1 \
  -subj "/CN=Quorvel test signing" -addext "extendedKeyUsage=codeSigning" \
  -addext "keyUsage=critical,digitalSignature" 2>/dev/null
openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -out "$work/signing.pfx" \
  -passout "file:$work/password.txt"

QUORVEL_SIGN_PFX="$work/signing.pfx" QUORVEL_SIGN_PASSWORD_FILE="$work/password.txt" \
  scripts/windows-release.sh "$build_dir" "$work/out" >/dev/null
version=$(head -n 1 VERSION)
name="quorvel-$version-win64"
failures=0
for file in "$work/out/release/$name/quorvel.exe" "$work/out/release/$name/quorvel-store.exe" "$work/out/$name.msi"; do
  if osslsigncode verify -CAfile "$work/cert.pem" -in "$file" >"$work/verify.txt" 2>&1; then
    echo "ok    $(basename "$file") is signed"
  else
    echo "FAIL  $(basename "$file"):"; sed 's/^/      /' "$work/verify.txt"
    failures=$((failures + 1))
  fi
done
# The zip holds the signed programs.
(cd "$work" && unzip -q -o "out/$name.zip" -d unpacked)
cmp -s "$work/unpacked/$name/quorvel.exe" "$work/out/release/$name/quorvel.exe" ||
  { echo "FAIL  the zip's quorvel.exe is not the signed one"; failures=$((failures + 1)); }
[ "$failures" -eq 0 ]
