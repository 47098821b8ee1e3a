#!/usr/bin/env bash
# Packs a 64 MiB log-like text file with ZipArchiveWriter and with Info-ZIP's "zip -6", in turn,
# and prints each run's whole-process times, the medians and both archive sizes.
#   bench/archive/compare-with-zip.sh [build-dir] [runs]
# The build dir must hold bench_zip_file (configured with QUORVEL_BENCHMARKS=ON, the default).
# Targets: median time ratio ours/zip <= 1.05, archive sizes within 1%.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=${1:-$here/../../build}
runs=${2:-7}
ours=$build/bench_zip_file
[[ -x $ours ]] || { echo "missing $ours: build the bench_zip_file target" >&2; exit 2; }
command -v zip >/dev/null || { echo "Info-ZIP zip is not installed" >&2; exit 2; }

work=$(mktemp -d "${TMPDIR:-/tmp}/zip-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
python3 "$here/make-log-text.py" "$work/app.log" $((64 * 1024 * 1024))

# Prints "wall user sys" in seconds for one run of the command.
measure() {
  local TIMEFORMAT='%R %U %S'
  { time "$@" >/dev/null 2>&1; } 2>&1
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

: >"$work/ours.times"
: >"$work/zip.times"
# One warm-up each, not counted, then alternate so that drifting machine speed hits both alike.
for i in $(seq 0 "$runs"); do
  rm -f "$work/ours.zip" "$work/zip.zip"
  a=$(measure "$ours" "$work/ours.zip" "$work/app.log")
  b=$(measure zip -6 -q "$work/zip.zip" "$work/app.log")
  if ((i > 0)); then
    echo "$a" >>"$work/ours.times"
    echo "$b" >>"$work/zip.times"
    printf 'run %d  ours wall/user/sys %s   zip -6 %s\n' "$i" "$a" "$b"
  fi
done

ours_wall=$(cut -d' ' -f1 "$work/ours.times" | median)
zip_wall=$(cut -d' ' -f1 "$work/zip.times" | median)
ours_cpu=$(awk '{ print $2 + $3 }' "$work/ours.times" | median)
zip_cpu=$(awk '{ print $2 + $3 }' "$work/zip.times" | median)
ours_size=$(stat -c %s "$work/ours.zip")
zip_size=$(stat -c %s "$work/zip.zip")
unzip -tq "$work/ours.zip" >/dev/null

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.4f", a / b }'; }
printf 'median wall s:  ours %.3f  zip -6 %.3f  ratio %s\n' "$ours_wall" "$zip_wall" "$(ratio "$ours_wall" "$zip_wall")"
printf 'median cpu s:   ours %.3f  zip -6 %.3f  ratio %s\n' "$ours_cpu" "$zip_cpu" "$(ratio "$ours_cpu" "$zip_cpu")"
printf 'archive bytes:  ours %d  zip -6 %d  ratio %s\n' "$ours_size" "$zip_size" "$(ratio "$ours_size" "$zip_size")"
