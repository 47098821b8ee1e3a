#!/usr/bin/env bash
# The frames of a Windows crash report resolve on the build machine: the runner's test child,
# stripped as the release's programs are and under a name of its own, dies under Wine in each
# given way, and the frames of its log entry that lie in its own module, given to mingw's
# addr2line with the image's preferred base added, must name the function where it died in the
# unstripped program, as support resolves a customer's report with the release's symbols zip. The Windows build's CTest runs it; by hand:
#   scripts/ci/windows-crash-trace.sh build-windows/torvex_runner_child.exe
set -euo pipefail
runner=$(readlink -f "$1")
cd "$(dirname "$0")/../.."
wine=scripts/wine-run.sh
work=$(mktemp -d)
module=torvex_crash_trace.exe
child="$work/$module"
symbols="$work/symbols/$module"
mkdir -p "$work/symbols"
x86_64-w64-mingw32-strip -o "$child" "$runner"
cp "$runner" "$symbols"
local_data=$("$wine" cmd /c echo %LOCALAPPDATA% | tr -d '\r')
log_folder="$("$wine" winepath -u "$local_data" | tr -d '\r')/Torvex/Log/$module"
cleanup() { rm -rf "$work" "$log_folder"; }
trap cleanup EXIT
image_base=$(x86_64-w64-mingw32-objdump -p "$child" | awk '$1 == "ImageBase" { print $2 }')
[ "$image_base" = "$(x86_64-w64-mingw32-objdump -p "$symbols" | awk '$1 == "ImageBase" { print $2 }')" ]

failures=0
check() {
  local mode=$1 function=$2 offsets=() addresses=() offset names
  rm -rf "$log_folder"
  "$wine" "$child" "$mode" >/dev/null 2>&1 || true
  mapfile -t offsets < <(cat "$log_folder"/*.log 2>/dev/null | tr -d '\r' | sed -n "s/^$module: \([0-9A-F]*\)\$/\1/p")
  if [ "${#offsets[@]}" -eq 0 ]; then
    echo "FAIL $mode: no frame of $module in the log" >&2
    failures=$((failures + 1))
    return
  fi
  for offset in "${offsets[@]}"; do
    # A return address may be the first byte after its call's function: ask for the byte before too.
    addresses+=("$(printf '0x%X' $((0x$image_base + 0x$offset)))" "$(printf '0x%X' $((0x$image_base + 0x$offset - 1)))")
  done
  names=$(x86_64-w64-mingw32-addr2line -f -C -e "$symbols" "${addresses[@]}")
  if printf '%s\n' "$names" | grep -qF "$function"; then
    echo "ok   $mode: ${#offsets[@]} frame(s) of $module, one in $function"
  else
    echo "FAIL $mode: no frame of $module resolves to $function:" >&2
    printf '%s\n' "$names" | sed 's/^/     /' >&2
    failures=$((failures + 1))
  fi
}
check null-read ReadThroughNullPointer
check divide-by-zero DivideByZero
check pure-virtual 'Shape::Shape('
check invalid-parameter-report ReportInvalidParameter
check terminate TerminateFromNoexcept
check assertion FailAssertion
[ "$failures" -eq 0 ]
