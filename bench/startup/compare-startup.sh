#!/usr/bin/env bash
# Whole runs of one validation side by side, on the bundled example files (AES and triple DES):
#   quorvel    quorvel /validate FILE PASSWORD
#   minimal    a C program built here that only sets up libcrypto without its configuration file,
#              then runs d2i_PKCS12_bio and PKCS12_parse on the file (see MinimalPkcs12Open.c)
#   openssl    openssl pkcs12 -in FILE -passin pass:PASSWORD -nodes -out /dev/null
# The three run in turn, round after round (at least 21 rounds), each round measuring the CPU time
# of every command with `perf stat -e task-clock` and its peak memory with `/usr/bin/time -f %M`.
# The table gives the medians and each command's CPU time relative to the minimal program's.
#   bench/startup/compare-startup.sh [ROUNDS]         (default 21)
# QUORVEL_BUILD names the build folder holding quorvel (default: build).
set -euo pipefail
here=$(cd "$(dirname "$0")/../.." && pwd)
rounds=${1:-21}
build=${QUORVEL_BUILD:-"$here/build"}
quorvel="$build/quorvel"
if [ "$rounds" -lt 21 ]; then
  echo "at least 21 rounds" >&2
  exit 2
fi
[ -x "$quorvel" ] || { echo "no $quorvel: build it first (cmake --build build --target quorvel)" >&2; exit 2; }
command -v perf >/dev/null || { echo "perf is needed (Debian package linux-perf)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "/usr/bin/time is needed (Debian package time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
examples=$("$here/scripts/make-examples.sh" "$work/examples")
password=$(head -n 1 "$here/examples/password.txt")
minimal="$work/minimal-pkcs12-open"
# shellcheck disable=SC2046
cc -O2 -o "$minimal" "$here/bench/startup/MinimalPkcs12Open.c" $(pkg-config --cflags --libs libcrypto)
# The tool's log files go to a folder of their own, created by the first run (not counted).
export XDG_DATA_HOME="$work/data"

names=(quorvel minimal openssl)
# Sets `command` to the named command line for the file.
command=()
set_command() {
  local name=$1 file=$2
  case "$name" in
    quorvel) command=("$quorvel" /validate "$file" "$password") ;;
    minimal) command=("$minimal" "$file" "$password") ;;
    openssl) command=(openssl pkcs12 -in "$file" -passin "pass:$password" -nodes -out /dev/null) ;;
  esac
}

# One run each: the command's CPU milliseconds, then its peak memory in KiB.
measure() {
  local output=$1; shift
  perf stat -x, -e task-clock -o "$work/perf.txt" -- "$@" >/dev/null 2>&1 \
    || { echo "failed: $*" >&2; exit 1; }
  local cpu
  cpu=$(awk -F, '/task-clock/ { print $1 }' "$work/perf.txt")
  /usr/bin/time -f %M -o "$work/time.txt" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; exit 1; }
  echo "$cpu $(tail -n 1 "$work/time.txt")" >>"$output"
}

median() {
  sort -g | awk '{ value[NR] = $1 } END { if (NR % 2) print value[(NR + 1) / 2]; else print (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

printf '%-6s %-8s %14s %14s %12s\n' example command "CPU ms median" "peak KiB med." "CPU/minimal"
for example in AES:compliant.pfx 3DES:compliant-3des.pfx; do
  label=${example%%:*}
  example=${example#*:}
  file="$examples/$example"
  for name in "${names[@]}"; do
    set_command "$name" "$file"
    "${command[@]}" >/dev/null 2>&1 || { echo "$name does not open $example" >&2; exit 1; }
    : >"$work/$name.txt"
  done
  for ((round = 0; round < rounds; ++round)); do
    for name in "${names[@]}"; do
      set_command "$name" "$file"
      measure "$work/$name.txt" "${command[@]}"
    done
  done
  minimal_cpu=$(cut -d' ' -f1 "$work/minimal.txt" | median)
  for name in "${names[@]}"; do
    cpu=$(cut -d' ' -f1 "$work/$name.txt" | median)
    peak=$(cut -d' ' -f2 "$work/$name.txt" | median)
    printf '%-6s %-8s %14.2f %14.0f %12.2f\n' "$label" "$name" "$cpu" "$peak" \
      "$(awk -v a="$cpu" -v b="$minimal_cpu" 'BEGIN { print a / b }')"
  done
done
