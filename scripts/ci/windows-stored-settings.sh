#!/usr/bin/env bash
# "quorvel.exe /validate-existing" under Wine on settings that "quorvel-store.exe" wrote to the
# registry, and on values written by hand with "reg add": each case's exit code, the last line of
# standard output and the whole of standard error must be the expected ones. The Windows build's CTest runs
# it; by hand:
#   scripts/ci/windows-stored-settings.sh [QUORVEL_EXE [QUORVEL_STORE_EXE]]
# Uses HKEY_LOCAL_MACHINE\Software\Torvex of the Wine prefix and deletes it at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
quorvel=$(readlink -f "${1:-build-windows/quorvel.exe}")
store=$(readlink -f "${2:-build-windows/quorvel-store.exe}")
wine=scripts/wine-run.sh
work=$(mktemp -d)
key='HKLM\Software\Torvex'
cleanup() { "$wine" reg delete "$key" /f >/dev/null 2>&1 || true; rm -rf "$work"; }
trap cleanup EXIT

password=$(head -n 1 examples/password.txt)
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=quorvel.stored" 2>/dev/null
export_pfx() {
  local name=$1; shift
  openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout "pass:$password" -out "$work/$name" "$@"
}
export_pfx triple-des.pfx -keypbe PBE-SHA1-3DES -certpbe PBE-SHA1-3DES -macalg SHA1
export_pfx rc2-40.pfx -legacy -keypbe PBE-SHA1-RC2-40 -certpbe PBE-SHA1-RC2-40 -macalg SHA1
printf 'Torvex.Vorn.TlsCertificatePasswordEntropy=Other entropy!\n' > "$work/other-entropy.conf"
printf '# no settings\n' > "$work/default.conf"

# A Wine path for a Linux one: drive Z: is the root folder.
windows_path() { printf 'Z:%s' "${1//\//\\}"; }

failures=0
check() {
  local label=$1 expected_code=$2 expected_line=$3 expected_errors=$4 code=0 out errors
  shift 4
  out=$("$@" 2>"$work/errors" | tr -d '\r') || code=$?
  errors=$(tr -d '\r' < "$work/errors")
  if [ "$code" = "$expected_code" ] && [ "$(printf '%s\n' "$out" | tail -n 1)" = "$expected_line" ] &&
     [ "$errors" = "$expected_errors" ]; then
    echo "ok    $label: exit code $code, $expected_line"
  else
    echo "FAIL  $label: exit code $code (expected $expected_code), expected \"$expected_line\" and \"$expected_errors\", got:"
    printf '%s\n' "$out" "$errors" | sed 's/^/      /'
    failures=$((failures + 1))
  fi
}
validate() { TORVEX_CONFIG=$(windows_path "$work/${config:-default.conf}") "$wine" "$quorvel" /validate-existing; }
validate_json() { TORVEX_CONFIG=$(windows_path "$work/${config:-default.conf}") "$wine" "$quorvel" /validate-existing -json; }
store_file() {
  printf '%s\n' "${2:-$password}" |
    TORVEX_CONFIG=$(windows_path "$work/${config:-default.conf}") "$wine" "$store" "$(windows_path "$1")"
}
reg_add() { "$wine" reg add "$key" /v "$1" /t "${3:-REG_SZ}" /d "$2" /f >/dev/null 2>&1; }
clear_settings() { "$wine" reg delete "$key" /f >/dev/null 2>&1 || true; }

compliant="Certificate validated successfully and is compliant"
not_compliant="Certificate is not FIPS 140-2 compliant"
not_validated="Could not validate certificate, possibly invalid format or wrong passphrase"
settings='quorvel: HKEY_LOCAL_MACHINE\Software\Torvex: '

stored_in() { printf 'Stored the settings of %s in HKEY_LOCAL_MACHINE\\Software\\Torvex' "$(windows_path "$1")"; }

clear_settings
check "no settings at all" 0 "$compliant" "${settings}no stored settings (nothing to check)" validate

check "store 3DES" 0 "$(stored_in "$work/triple-des.pfx")" "" store_file "$work/triple-des.pfx"
check "stored 3DES" 0 "$compliant" "" validate
stored_pass=$("$wine" reg query "$key" /v NUVCertPass 2>/dev/null | tr -d '\r' | awk '$1 == "NUVCertPass" { print $3 }')

check "store with a wrong password" 1 "" \
  "quorvel-store: $(windows_path "$work/rc2-40.pfx"): wrong password, or the file is damaged (integrity check failed); nothing was stored" \
  store_file "$work/rc2-40.pfx" wrong
check "3DES still stored" 0 "$compliant" "" validate

check "store RC2-40" 0 "$(stored_in "$work/rc2-40.pfx")" "" store_file "$work/rc2-40.pfx"
check "stored RC2-40" 1 "$not_compliant" \
  "quorvel: $(windows_path "$work/rc2-40.pfx"): FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain" validate

# The values as an administrator would type them: the protected password copied from the store.
clear_settings
reg_add NUVCertFile "$(windows_path "$work/triple-des.pfx")"
reg_add NUVCertPass "$stored_pass"
reg_add NUVToolVer 2
check "by hand with reg add, 3DES" 0 "$compliant" "" validate
reg_add NUVCertFile "$(windows_path "$work/triple-des.pfx")" REG_EXPAND_SZ
check "by hand, file name as REG_EXPAND_SZ" 0 "$compliant" "" validate

reg_add NUVToolVer 1
reg_add NUVCertPass "$password"
check "version 1, plain text password" 1 "$not_compliant" \
  "${settings}password not in protected form (NUVToolVer is not \"2\")" validate

reg_add NUVToolVer 2
reg_add NUVCertPass 'not*base64!'
check "malformed Base64" 2 "$not_validated" \
  "${settings}stored password damaged (not the text of a protected password)" validate

reg_add NUVCertPass "$stored_pass"
"$wine" reg delete "$key" /v NUVCertFile /f >/dev/null 2>&1
check "no certificate file configured" 0 "$compliant" "${settings}no stored settings (nothing to check)" validate

reg_add NUVCertFile "$(windows_path "$work/missing.pfx")"
check "missing certificate file" 2 "$not_validated" \
  "quorvel: $(windows_path "$work/missing.pfx"): cannot read: File not found" validate

# A value of the wrong type is a damaged store: 2, naming the value, never "no settings" (0) or a
# plain-text password (1).
damaged() { printf '%sstored value %s is not text but %s: the stored settings are damaged' "$settings" "$1" "$2"; }
for wrong in "NUVCertFile REG_DWORD 1" "NUVCertFile REG_MULTI_SZ a\\0b" "NUVCertFile REG_BINARY 4142" \
             "NUVCertPass REG_DWORD 2" "NUVCertPass REG_BINARY 4142" "NUVToolVer REG_DWORD 2"; do
  read -r name type data <<< "$wrong"
  clear_settings
  reg_add NUVCertFile "$(windows_path "$work/triple-des.pfx")"
  reg_add NUVCertPass "$stored_pass"
  reg_add NUVToolVer 2
  reg_add "$name" "$data" "$type"
  check "$name as $type" 2 "$not_validated" "$(damaged "$name" "$type")" validate
done

# Device names never reach a device: a serial line or the console could keep the open or the
# read waiting for ever. Each run is killed after two minutes, so that a regression fails here.
wait_at_most() { timeout 120 "$@"; }
for device in COM1 AUX 'C:\certs\nul.pfx'; do
  check "$device as the file to validate" 2 "$not_validated" \
    "quorvel: $device: cannot read: not a regular file (a device name)" \
    wait_at_most "$wine" "$quorvel" /validate "$device" "$password"
done
clear_settings
reg_add NUVCertFile 'C:\certs\COM1.pfx'
reg_add NUVCertPass "$stored_pass"
reg_add NUVToolVer 2
check "COM1 as the stored file" 2 "$not_validated" \
  'quorvel: C:\certs\COM1.pfx: cannot read: not a regular file (a device name)' \
  wait_at_most env TORVEX_CONFIG="$(windows_path "$work/default.conf")" "$wine" "$quorvel" /validate-existing
# A relative stored path is refused, never resolved against wherever the tool was started.
reg_add NUVCertFile COM1
check "a relative stored path" 2 "$not_validated" \
  "${settings}the stored certificate path is not absolute (NUVCertFile: COM1)" \
  wait_at_most env TORVEX_CONFIG="$(windows_path "$work/default.conf")" "$wine" "$quorvel" /validate-existing
clear_settings
reg_add NUVCertFile "$(windows_path "$work/triple-des.pfx")"
reg_add NUVCertPass "$stored_pass"
reg_add NUVToolVer 2

config=other-entropy.conf check "store with another entropy" 0 "$(stored_in "$work/triple-des.pfx")" "" \
  store_file "$work/triple-des.pfx"
check "blob of another entropy" 2 "$not_validated" \
  "${settings}stored password cannot be unprotected: Invalid data (system:13)" validate
config=other-entropy.conf check "read with that entropy" 0 "$compliant" "" validate

# File and folder names outside the ANSI code page (Cyrillic, CJK, an emoji beyond the Basic
# Multilingual Plane) reach the store and the check unchanged, and every message names them in UTF-8.
for name in 'Сертификаты/сайт' '証明書/サイト' '🔐/📜'; do
  mkdir -p "$work/$(dirname "$name")"
  cp "$work/triple-des.pfx" "$work/$name.pfx"
  cp "$work/rc2-40.pfx" "$work/$name-rc2.pfx"
  clear_settings
  check "store $name.pfx" 0 "$(stored_in "$work/$name.pfx")" "" store_file "$work/$name.pfx"
  check "stored $name.pfx" 0 "$compliant" "" validate
  escaped=$(windows_path "$work/$name.pfx" | sed 's/\\/\\\\/g')
  check "stored $name.pfx, -json" 0 \
    "{\"file\":\"$escaped\",\"reason\":null,\"reasonConcerns\":null,\"result\":0,\"resultText\":\"$compliant\"}" "" \
    validate_json
  check "store $name-rc2.pfx" 0 "$(stored_in "$work/$name-rc2.pfx")" "" store_file "$work/$name-rc2.pfx"
  check "stored $name-rc2.pfx" 1 "$not_compliant" \
    "quorvel: $(windows_path "$work/$name-rc2.pfx"): FIPS mode refuses RC2-40-CBC (certificate bag encryption); see -explain" \
    validate
done

# The Windows help shows a Windows example.
help_text=$("$wine" "$store" --help | tr -d '\r')
if printf '%s\n' "$help_text" | grep -q 'sudo' || ! printf '%s\n' "$help_text" | grep -q 'quorvel-store C:'; then
  echo "FAIL  quorvel-store --help: the example is not the Windows one:"
  printf '%s\n' "$help_text" | sed 's/^/      /'
  failures=$((failures + 1))
else
  echo "ok    quorvel-store --help shows the Windows example"
fi

if [ "$failures" -ne 0 ]; then
  echo "$failures case(s) failed"
  exit 1
fi
echo "every stored-settings case answered as expected"
