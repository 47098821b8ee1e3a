#!/usr/bin/env bash
# Makes the example PKCS#12 files with the openssl command line:
#   compliant.pfx      AES-256-CBC with PBKDF2/HMAC-SHA-256, MAC with SHA-256
#   compliant-3des.pfx triple DES with the PKCS#12 key derivation over SHA-1, MAC with SHA-1
#   noncompliant.pfx   certificate bag under RC2-40, key bag under triple DES, MAC with SHA-1
# Every file uses the password in examples/password.txt. Usage: make-examples.sh OUTPUT_FOLDER
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$here/build/examples"}
mkdir -p "$out"
password_file="$here/examples/password.txt"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 3650 \
  -subj "/CN=quorvel.example" 2>/dev/null

export_pfx() {
  local name=$1; shift
  openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -name quorvel-example \
    -passout "file:$password_file" -out "$out/$name" "$@"
}

export_pfx compliant.pfx -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg SHA256
export_pfx compliant-3des.pfx -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg SHA1
export_pfx noncompliant.pfx -legacy -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-RC2-40 -macalg SHA1
echo "$out"
