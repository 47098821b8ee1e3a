#!/usr/bin/env bash
# The Windows stack traces resolve on the build machine: the first frame of each trace that the
# child program prints (module name and offset from its load address) is given to mingw's
# addr2line with the image's preferred base added, and must name the function that captured it.
# The Windows build's CTest runs it; by hand:
#   scripts/ci/windows-stack-trace.sh build-windows/core_stack_trace_child.exe
set -euo pipefail
child=$(readlink -f "$1")
cd "$(dirname "$0")/../.."
module=$(basename "$child")
output=$(scripts/wine-run.sh "$child" | tr -d '\r')
image_base=$(x86_64-w64-mingw32-objdump -p "$child" | awk '$1 == "ImageBase" { print $2 }')
if [ -z "$image_base" ]; then
  echo "no ImageBase in the PE header of $child" >&2
  exit 1
fi

failures=0
# The first frame line after the trace's heading line.
first_frame() { printf '%s\n' "$output" | sed -n "/^$1\$/{n;p;q}"; }
check() {
  local heading=$1 function=$2 frame offset address names
  frame=$(first_frame "$heading")
  if [ "${frame%%: *}" != "$module" ]; then
    echo "FAIL $heading: first frame \"$frame\" is not in $module" >&2
    failures=$((failures + 1))
    return
  fi
  offset=${frame#*: }
  address=$(printf '0x%X' $((0x$image_base + 0x$offset)))
  # A return address may be the first byte after its call's function: ask for the byte before too.
  names=$(x86_64-w64-mingw32-addr2line -f -C -e "$child" "$address" "$(printf '0x%X' $((address - 1)))")
  if printf '%s\n' "$names" | grep -q "$function"; then
    echo "ok   $heading: $frame -> $function"
  else
    echo "FAIL $heading: $frame ($address) resolves to: $names" >&2
    failures=$((failures + 1))
  fi
}
check capture CaptureForAddr2line
check context ContextForAddr2line
if [ "$failures" -ne 0 ]; then
  printf '%s\n' "$output" >&2
  exit 1
fi
