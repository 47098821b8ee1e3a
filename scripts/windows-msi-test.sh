#!/usr/bin/env bash
# The MSI under Wine as an administrator's software distribution would use it: "msiexec /i /qn"
# installs both programs under %ProgramFiles%\Torvex\Quorvel and puts that folder on the system
# PATH, the installed quorvel.exe answers compliant (0), refused (1) and wrong password (2), and
# "msiexec /x /qn" removes the files and the PATH entry again.
#   scripts/windows-msi-test.sh build-windows/quorvel-<version>-win64.msi
set -euo pipefail
msi=$(readlink -f "$1")
cd "$(dirname "$0")/.."
wine=scripts/wine-run.sh
export WINEPREFIX=${QUORVEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/wine64}
work=$(mktemp -d)
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
uninstall() { "$wine" msiexec /x "$(windows_path "$msi")" /qn >/dev/null 2>&1 || true; }
trap 'uninstall; rm -rf "$work"' EXIT

installed="$WINEPREFIX/drive_c/Program Files/Torvex/Quorvel"
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
system_path() { "$wine" reg query "$environment_key" /v PATH 2>/dev/null | tr -d '\r'; }

failures=0
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }

"$wine" msiexec /i "$(windows_path "$msi")" /qn >/dev/null 2>&1 || fail "msiexec /i exited with $?"
for file in quorvel.exe quorvel-store.exe README.txt; do
  [ -f "$installed/$file" ] && echo "ok    installed $file" || fail "$file is not in $installed"
done
if system_path | grep -qiF 'C:\Program Files\Torvex\Quorvel'; then
  echo "ok    the system PATH holds the program folder"
else
  fail "the system PATH lacks the program folder: $(system_path)"
fi

uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
if "$wine" reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | grep -q 'DisplayName.*Quorvel'; then
  echo "ok    registered for removal"
else
  fail "no entry under $uninstall_key names Quorvel"
fi
# An older version is replaced in place: the fixed UpgradeCode is looked for up to this version.
if msiinfo export "$msi" Upgrade | tr -d '\r' | grep -q '^{6F0C3E52-5A4B-4D8E-9C1F-2B7A1D3E4F50}'; then
  echo "ok    upgrades earlier versions of the same UpgradeCode"
else
  fail "the Upgrade table lacks the UpgradeCode: $(msiinfo export "$msi" Upgrade)"
fi

password=$(head -n 1 examples/password.txt)
openssl req -x509 -newkey rsa:2048 -nodes -keyout "$work/key.pem" -out "$work/cert.pem" -days 30 \
  -subj "/CN=quorvel.msi" 2>/dev/null
openssl pkcs12 -export -in "$work/cert.pem" -inkey "$work/key.pem" -passout "pass:$password" \
  -keypbe AES-256-CBC -certpbe AES-256-CBC -macalg SHA256 -out "$work/aes.pfx"
openssl pkcs12 -export -legacy -in "$work/cert.pem" -inkey "$work/key.pem" -passout "pass:$password" \
  -keypbe PBE-SHA1-RC2-40 -certpbe PBE-SHA1-RC2-40 -macalg SHA1 -out "$work/rc2-40.pfx"
printf '# none\n' > "$work/torvex.conf"
answer() {
  local label=$1 expected=$2 file=$3 input=$4 code=0
  printf '%s\n' "$input" | TORVEX_CONFIG=$(windows_path "$work/torvex.conf") \
    "$wine" 'C:\Program Files\Torvex\Quorvel\quorvel.exe' /validate -password-stdin "$(windows_path "$file")" \
    >/dev/null 2>&1 || code=$?
  [ "$code" = "$expected" ] && echo "ok    installed quorvel.exe, $label: $code" ||
    fail "installed quorvel.exe, $label: exit code $code, expected $expected"
}
answer "compliant" 0 "$work/aes.pfx" "$password"
answer "refused" 1 "$work/rc2-40.pfx" "$password"
answer "wrong password" 2 "$work/aes.pfx" "not the password"

"$wine" msiexec /x "$(windows_path "$msi")" /qn >/dev/null 2>&1 || fail "msiexec /x exited with $?"
for file in quorvel.exe quorvel-store.exe README.txt; do
  [ ! -e "$installed/$file" ] && echo "ok    removed $file" || fail "$file is still in $installed"
done
if system_path | grep -qiF 'Torvex\Quorvel'; then
  fail "the system PATH still holds the program folder: $(system_path)"
else
  echo "ok    the PATH entry is gone"
fi
[ "$failures" -eq 0 ]
