#!/usr/bin/env bash
# Names outside the console's code page reach a console window intact: quorvel.exe and
# quorvel-store.exe run under Wine with a terminal as their console (script(1) gives them one),
# and the lines that name a Cyrillic and CJK folder and file must show those characters, as they do
# only through the console's wide interface (the narrow bytes would be read in the console's code
# page). Wine's terminal console shows characters beyond the Basic Multilingual Plane as U+FFFD,
# so the emoji cases are left to the redirected tests. The Windows build's CTest runs it; by hand:
#   scripts/ci/windows-console.sh [QUORVEL_EXE [QUORVEL_STORE_EXE]]
# Uses HKEY_LOCAL_MACHINE\Software\Torvex of the Wine prefix and deletes it at the end.
set -euo pipefail
cd "$(dirname "$0")/../.."
quorvel=$(readlink -f "${1:-build-windows/quorvel.exe}")
store=$(readlink -f "${2:-build-windows/quorvel-store.exe}")
wine=$(readlink -f scripts/wine-run.sh)
work=$(mktemp -d)
trap '"$wine" reg delete "HKLM\Software\Torvex" /f >/dev/null 2>&1 || true; rm -rf "$work"' EXIT
export LANG=C.UTF-8

password=$(head -n 1 examples/password.txt)
name="Сертификаты/証明書"
mkdir -p "$work/Сертификаты"
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=quorvel.console" 2>/dev/null
openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout "pass:$password" \
  -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg SHA256 -out "$work/$name.pfx"
printf '%s\n' "$password" > "$work/password.txt"
printf '# none\n' > "$work/torvex.conf"
file="Z:${work//\//\\}\\${name//\//\\}.pfx"
export TORVEX_CONFIG="Z:${work//\//\\}\\torvex.conf"

# The program's console output, without the terminal's control sequences and carriage returns; the
# terminal is wide enough that no line wraps.
on_console() {
  local command
  printf -v command '%q ' "$@"
  timeout 120 script -qec "stty cols 500; $command" /dev/null | sed 's/\x1b\[[0-9;?]*[A-Za-z]//g' | tr -d '\r'
}

failures=0
expect_line() {
  local label=$1 line=$2 output=$3
  if printf '%s\n' "$output" | grep -qxF -- "$line"; then
    echo "ok    $label"
  else
    echo "FAIL  $label: no line \"$line\" in:"
    printf '%s\n' "$output" | sed 's/^/      /'
    failures=$((failures + 1))
  fi
}

expect_line "quorvel.exe names the file on the console" "Validating certificate $file..." \
  "$(on_console "$wine" "$quorvel" /validate "$file" "$password")"
expect_line "quorvel.exe's reason names the file on the console" \
  "quorvel: $file: wrong password, or the file is damaged (integrity check failed)" \
  "$(on_console "$wine" "$quorvel" /validate "$file" not-the-password)"
expect_line "quorvel-store.exe names the file on the console" \
  "Stored the settings of $file in HKEY_LOCAL_MACHINE\\Software\\Torvex" \
  "$(on_console bash -c '"$1" "$2" "$3" < "$4"' - "$wine" "$store" "$file" "$work/password.txt")"
[ "$failures" -eq 0 ]
