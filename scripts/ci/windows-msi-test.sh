#!/usr/bin/env bash
# The MSI under Wine as an administrator's software distribution would use it, from a previous
# version to this one and back to nothing:
#   - an earlier version (made here from this MSI: a lower version, another ProductCode) installed
#     with "msiexec /i /qn INSTALLFOLDER=..." into a folder whose name has spaces and letters
#     outside ASCII, then repaired (REINSTALL=ALL), then upgraded by this MSI without naming the
#     folder: the files, the system PATH entry, the remembered folder and "InstallLocation" stay
#     with that folder, and only one Quorvel is registered for removal;
#   - the installed quorvel.exe answers compliant (0), refused (1) and wrong password (2);
#   - "msiexec /x /qn" removes it;
#   - twice: installed under %ProgramFiles%\Torvex\Quorvel and removed again.
# After each removal the files, the system PATH and the registry are as they were before.
#   scripts/ci/windows-msi-test.sh build-windows/quorvel-<version>-win64.msi
set -euo pipefail
msi=$(readlink -f "$1")
cd "$(dirname "$0")/../.."
wine=scripts/wine-run.sh
export WINEPREFIX=${QUORVEL_WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/quorvel/wine64}
work=$(mktemp -d)
windows_path() { printf 'Z:%s' "${1//\//\\}"; }
msiexec() { "$wine" msiexec "$@" /qn >/dev/null 2>&1; }
installed_msi=
uninstall() { [ -z "$installed_msi" ] || msiexec /x "$(windows_path "$installed_msi")" || true; }
trap 'uninstall; rm -rf "$work"' EXIT

drive_c="$WINEPREFIX/drive_c"
default_folder='C:\Program Files\Torvex\Quorvel\'
custom_folder='C:\Мои программы\試験 dir\'
unix_folder() { local folder=${1#C:\\}; folder=${folder%\\}; printf '%s/%s' "$drive_c" "${folder//\\//}"; }
environment_key='HKLM\System\CurrentControlSet\Control\Session Manager\Environment'
folder_key='HKLM\Software\Torvex\Quorvel'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'

# The values under a key and its subkeys as "key<TAB>name<TAB>value" lines, in UTF-8 (reg query
# shows only the ANSI code page): reg export's file, decoded. Nothing when the key is absent.
registry() {
  local file="$work/export.reg"
  rm -f "$file"
  "$wine" reg export "$1" "$(windows_path "$file")" /y >/dev/null 2>&1 || return 0
  python3 - "$file" <<'PY'
import re, sys
text = open(sys.argv[1], encoding="utf-16").read().replace("\\\r\n", "").replace("\\\n", "")
key = ""
for line in text.splitlines():
    line = line.strip()
    if line.startswith("[") and line.endswith("]"):
        key = line[1:-1]
        continue
    match = re.match(r'^("(?:[^"\\]|\\.)*"|@)=(.*)$', line)
    if not match:
        continue
    name = "" if match.group(1) == "@" else re.sub(r'\\(.)', r'\1', match.group(1)[1:-1])
    data = match.group(2)
    if data.startswith('"'):
        value = re.sub(r'\\(.)', r'\1', data[1:-1])
    elif data.startswith("hex(2):") or data.startswith("hex(7):"):
        raw = bytes(int(b, 16) for b in data[7:].replace(" ", "").split(",") if b)
        value = raw.decode("utf-16-le").rstrip("\0").replace("\0", "|")
    else:
        value = data
    print(f"{key}\t{name}\t{value}")
PY
}
value_of() { registry "$1" | awk -F '\t' -v key="${1/HKLM/HKEY_LOCAL_MACHINE}" -v name="$2" \
  'tolower($1) == tolower(key) && tolower($2) == tolower(name) { print $3 }'; }
system_path() { value_of "$environment_key" PATH; }
# The entries in "Apps" that name Quorvel, as "DisplayVersion InstallLocation" lines.
registrations() {
  registry "$uninstall_key" | awk -F '\t' '
    $2 == "DisplayName" && $3 == "Quorvel" { quorvel[$1] = 1 }
    $2 == "DisplayVersion" { version[$1] = $3 }
    $2 == "InstallLocation" { location[$1] = $3 }
    END { for (key in quorvel) print version[key] " " location[key] }'
}
# What an installation may change and a removal must restore.
machine_state() {
  printf 'PATH=%s\n' "$(system_path)"
  registry 'HKLM\Software\Torvex'
  registrations
  { (cd "$drive_c" && find "Program Files/Torvex" "Мои программы" 2>/dev/null) || true; } | LC_ALL=C sort
}

failures=0
ok() { echo "ok    $*"; }
fail() { echo "FAIL  $*"; failures=$((failures + 1)); }
# Runs a command; "ok" or "FAIL" with the label, and the command's success.
check() { local label=$1 code=0; shift; "$@" || code=$?; [ "$code" = 0 ] && ok "$label" || fail "$label ($code)"; return "$code"; }

version=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "ProductVersion" { print $2 }')
previous_version=0.0.1
[ "$(printf '%s\n%s\n' "$previous_version" "$version" | sort -V | head -n 1)" = "$previous_version" ] &&
  [ "$previous_version" != "$version" ] || { echo "windows-msi-test: $version is not above $previous_version" >&2; exit 1; }
# The previous version: the same package under a lower version and its own product and package codes.
previous="$work/previous.msi"
cp "$msi" "$previous"
guid() { tr a-z A-Z </proc/sys/kernel/random/uuid; }
# msibuild takes -s alone.
msibuild "$previous" -s "Quorvel $previous_version" Torvex "x64;1033" "{$(guid)}"
msibuild "$previous" -q "UPDATE \`Property\` SET \`Value\` = '$previous_version' WHERE \`Property\` = 'ProductVersion'" \
  -q "UPDATE \`Property\` SET \`Value\` = '{$(guid)}' WHERE \`Property\` = 'ProductCode'"

installed_files=(quorvel.exe quorvel-store.exe README.txt licenses/OpenSSL.txt licenses/Boost.txt licenses/zlib.txt
                 licenses/minizip.txt)
# Everything an installation in `folder` of `expected_version` shows.
check_installed() {
  local stage=$1 folder=$2 expected_version=$3 file missing=() path
  for file in "${installed_files[@]}"; do [ -f "$(unix_folder "$folder")/$file" ] || missing+=("$file"); done
  check "$stage: the files and licenses\\ are in $folder" [ ${#missing[@]} -eq 0 ] ||
    echo "      missing: ${missing[*]}"
  path=$(system_path)
  check "$stage: the system PATH is $folder in front of what it was" [ "$path" = "$folder;$before_path" ] ||
    echo "      PATH=$path"
  check "$stage: the installation folder is remembered" [ "$(value_of "$folder_key" InstallFolder)" = "$folder" ]
  check "$stage: one entry in Apps, version $expected_version, InstallLocation $folder" \
    [ "$(registrations)" = "$expected_version $folder" ] || echo "      $(registrations | tr '\n' '|')"
}
check_removed() {
  local stage=$1 after
  after=$(machine_state)
  check "$stage: files, PATH and registry are as before the installation" [ "$after" = "$before" ] ||
    diff <(echo "$before") <(echo "$after") | sed 's/^/      /'
}

# A run that ended halfway in this prefix leaves an installation or empty folders behind: they are
# the test's own leftovers, not the machine's state, and go before the state is taken.
for product in $(registry "$uninstall_key" |
                 awk -F '\t' '$2 == "DisplayName" && $3 == "Quorvel" { n = split($1, part, "\\"); print part[n] }'); do
  msiexec /x "$product" || true
done
for folder in "Program Files/Torvex" "Мои программы"; do
  [ ! -d "$drive_c/$folder" ] || find "$drive_c/$folder" -depth -type d -empty -delete
done
before=$(machine_state)
before_path=$(system_path)
# From here on a failing step is counted and the test goes on to the end.
set +e

installed_msi=$previous
check "msiexec /i $previous_version INSTALLFOLDER=$custom_folder" msiexec /i "$(windows_path "$previous")" \
  "INSTALLFOLDER=$custom_folder"
check_installed "$previous_version" "$custom_folder" "$previous_version"
# A repair that puts every file back (Wine's "msiexec /f" answers 69 without doing anything).
check "msiexec /i $previous_version REINSTALL=ALL (repair)" msiexec /i "$(windows_path "$previous")" REINSTALL=ALL \
  REINSTALLMODE=amus
check_installed "$previous_version repaired" "$custom_folder" "$previous_version"
installed_msi=$msi
check "msiexec /i $version over $previous_version, no folder named" msiexec /i "$(windows_path "$msi")"
check_installed "$version upgrade" "$custom_folder" "$version"
check "$version upgrade: nothing in $default_folder" [ ! -e "$(unix_folder "$default_folder")" ]

# An older version is replaced in place: the fixed UpgradeCode is looked for up to this version.
if msiinfo export "$msi" Upgrade | tr -d '\r' | grep -q '^{6F0C3E52-5A4B-4D8E-9C1F-2B7A1D3E4F50}'; then
  ok "upgrades earlier versions of the same UpgradeCode"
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
    "$wine" "${custom_folder}quorvel.exe" /validate -password-stdin "$(windows_path "$file")" \
    >/dev/null 2>&1 || code=$?
  [ "$code" = "$expected" ] && ok "installed quorvel.exe, $label: $code" ||
    fail "installed quorvel.exe, $label: exit code $code, expected $expected"
}
answer "compliant" 0 "$work/aes.pfx" "$password"
answer "refused" 1 "$work/rc2-40.pfx" "$password"
answer "wrong password" 2 "$work/aes.pfx" "not the password"

check "msiexec /x $version" msiexec /x "$(windows_path "$msi")"
installed_msi=
check_removed "$version removed from $custom_folder"

# The default folder; the second round catches what a first removal leaves for the next install.
for round in 1 2; do
  installed_msi=$msi
  check "msiexec /i $version (round $round)" msiexec /i "$(windows_path "$msi")"
  check_installed "$version in the default folder (round $round)" "$default_folder" "$version"
  check "msiexec /x $version (round $round)" msiexec /x "$(windows_path "$msi")"
  installed_msi=
  check_removed "$version removed from the default folder (round $round)"
done
[ "$failures" -eq 0 ]
