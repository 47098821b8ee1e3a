#!/usr/bin/env bash
# The Windows release from a built tree (scripts/windows.sh runs it):
#   quorvel-<version>-win64.zip          stripped quorvel.exe and quorvel-store.exe, README.txt (CRLF),
#                                         licenses\ (OpenSSL, Boost, zlib, minizip)
#   quorvel-<version>-win64-symbols.zip  the unstripped programs, for addr2line on crash reports
#   quorvel-<version>-win64.msi          the installer (wixl)
# When QUORVEL_SIGN_PFX names a PKCS#12 file, both programs and the MSI are signed with it
# (osslsigncode, SHA-256); its password is the first line of the file named by
# QUORVEL_SIGN_PASSWORD_FILE, never a command-line argument. Without it the release is unsigned.
#   scripts/windows-release.sh [BUILD_DIR [OUTPUT_DIR]]     (OUTPUT_DIR defaults to BUILD_DIR)
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build-windows}
output_dir=${2:-$build_dir}
version=$(head -n 1 VERSION)
name="quorvel-$version-win64"
out="$output_dir/release"
stage="$out/$name"
symbols="$out/$name-symbols"
rm -rf "$out"
mkdir -p "$stage/licenses" "$symbols"

sign() {
  local file=$1
  [ -n "${QUORVEL_SIGN_PFX:-}" ] || return 0
  if [ -z "${QUORVEL_SIGN_PASSWORD_FILE:-}" ]; then
    echo "windows-release: QUORVEL_SIGN_PFX needs QUORVEL_SIGN_PASSWORD_FILE" >&2
    return 1
  fi
  osslsigncode sign -pkcs12 "$QUORVEL_SIGN_PFX" -readpass "$QUORVEL_SIGN_PASSWORD_FILE" -h sha256 \
    -n "Quorvel $version" -in "$file" -out "$file.signed" >/dev/null
  mv "$file.signed" "$file"
}

for program in quorvel quorvel-store; do
  cp "$build_dir/$program.exe" "$symbols/"
  x86_64-w64-mingw32-strip -o "$stage/$program.exe" "$build_dir/$program.exe"
  sign "$stage/$program.exe"
done

# CRLF, as Notepad and every Windows editor expect.
sed -e "s/@VERSION@/$version/g" -e 's/$/\r/' packaging/windows/README.txt > "$stage/README.txt"

# The notices of everything linked in, from the Debian packages of the same source packages the
# Windows libraries are built from.
license() {
  local target=$1; shift
  : > "$stage/licenses/$target"
  for file in "$@"; do sed 's/$/\r/' "$file" >> "$stage/licenses/$target"; done
}
license OpenSSL.txt /usr/share/doc/libssl3/copyright /usr/share/common-licenses/Apache-2.0
license Boost.txt /usr/share/doc/libboost-filesystem1.74.0/copyright
license zlib.txt /usr/share/doc/zlib1g/copyright
license minizip.txt /usr/share/doc/libminizip1/copyright

# The symbols resolve the shipped programs' offsets: stripping keeps the image base and the code
# where they were, and addr2line names the entry point from the unstripped copy.
for program in quorvel quorvel-store; do
  layout() { x86_64-w64-mingw32-objdump -h "$1" | awk '$2 == ".text" { print $3, $4 }'; }
  [ "$(layout "$stage/$program.exe")" = "$(layout "$symbols/$program.exe")" ] ||
    { echo "windows-release: $program.exe: the stripped code is not where the symbols say" >&2; exit 1; }
  entry=$(x86_64-w64-mingw32-nm "$symbols/$program.exe" | awk '$3 == "wmain" { print $1 }')
  x86_64-w64-mingw32-addr2line -f -e "$symbols/$program.exe" "0x$entry" | head -n 1 | grep -qx wmain ||
    { echo "windows-release: $program.exe: the symbols do not name wmain" >&2; exit 1; }
done

(cd "$out" && rm -f "../$name.zip" "../$name-symbols.zip" &&
  zip -q -r -X "../$name.zip" "$name" && zip -q -r -X "../$name-symbols.zip" "$name-symbols")

msi="$output_dir/$name.msi"
# wixl takes sources relative to the working folder only.
wixl -a x64 -D Version="$version" -D Stage="$(realpath --relative-to=. "$stage")" -o "$msi" packaging/windows/quorvel.wxs
# INSTALLFOLDER given on the command line reaches the part of the installation that runs as the
# system only when it is a secure property; wixl has no attribute for that.
secure=$(msiinfo export "$msi" Property | tr -d '\r' | awk -F '\t' '$1 == "SecureCustomProperties" { print $2 }')
# The program folder on the system PATH ("*": the machine's environment) when installed ("="),
# taken out again when removed ("-"). It goes in front of what is there ("[~]" last): taking an
# entry out removes the separator after it, so only an entry in front comes out without leaving
# a ";" behind (Wine's installer, which the tests run). The folder holds no name that a system
# program has, so going first shadows nothing.
msibuild "$msi" \
  -q "CREATE TABLE \`Environment\` (\`Environment\` CHAR(72) NOT NULL, \`Name\` CHAR(255) NOT NULL LOCALIZABLE, \`Value\` CHAR(255) LOCALIZABLE, \`Component_\` CHAR(72) NOT NULL PRIMARY KEY \`Environment\`)" \
  -q "INSERT INTO \`Environment\` (\`Environment\`, \`Name\`, \`Value\`, \`Component_\`) VALUES ('QuorvelPath', '=-*PATH', '[INSTALLFOLDER];[~]', 'QuorvelProgram')" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('RemoveEnvironmentStrings', 3300)" \
  -q "INSERT INTO \`InstallExecuteSequence\` (\`Action\`, \`Sequence\`) VALUES ('WriteEnvironmentStrings', 5200)" \
  -q "UPDATE \`Property\` SET \`Value\` = '$secure;INSTALLFOLDER' WHERE \`Property\` = 'SecureCustomProperties'"
sign "$msi"

size=$(stat -c %s "$output_dir/$name.zip")
if [ "$size" -ge $((8 * 1024 * 1024)) ]; then
  echo "windows-release: $name.zip is $size bytes, more than 8 MiB" >&2
  exit 1
fi
echo "$output_dir/$name.zip"
echo "$output_dir/$name-symbols.zip"
echo "$output_dir/$name.msi"
