#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, AddressSanitizer + UndefinedBehaviorSanitizer) in the
# sanitizer test tree (scripts/test.sh --sanitize), makes their seeds and runs each for a bounded
# time: first it replays its kept corpus, then it fuzzes for the rest of the time. A crash, leak,
# sanitizer report, timeout or failed check in any target fails the run.
#   fuzz/run-smoke.sh [TARGET...]            every target (or the named ones)
# Settings (environment):
#   QUORVEL_FUZZ_SECONDS   run time of each target, replay included (default 20; CI uses this)
#   QUORVEL_FUZZ_JOBS      targets run at once (default: the number of cores)
#   QUORVEL_FUZZ_BUILD     build folder (default build-asan, the sanitizer test tree)
#   QUORVEL_FUZZ_CORPUS    the kept corpora, one folder a target, outside the checkout so that they
#                          grow from run to run (default /var/cache/quorvel/fuzz-corpus)
# Inputs that failed land in BUILD/fuzz/findings/TARGET and each target's output in
# BUILD/fuzz/logs/TARGET.log. Repeat one input with
#   QUORVEL_FUZZ_DATA=BUILD/fuzz/seeds/data BUILD/fuzz/TARGET INPUT
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${QUORVEL_FUZZ_BUILD:-}
seconds=${QUORVEL_FUZZ_SECONDS:-20}
jobs=${QUORVEL_FUZZ_JOBS:-$(nproc)}
kept=${QUORVEL_FUZZ_CORPUS:-${QUORVEL_WINDOWS_CACHE:-/var/cache/quorvel}/fuzz-corpus}

if [ -z "$build" ]; then
  build="$here/$("$here/scripts/test.sh" --configure-only --sanitize | tail -n 1)"
else
  . "$here/scripts/lib/compiler-cache.sh"
  cmake -S "$here" -B "$build" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DQUORVEL_FUZZ=ON -DQUORVEL_WERROR=ON -DQUORVEL_TESTS=OFF -DQUORVEL_BENCHMARKS=OFF \
    "${compiler_cache_args[@]}" >/dev/null
fi
cmake --build "$build" --target quorvel_fuzz
"$here/fuzz/make-seeds.sh" "$build/fuzz/seeds" >/dev/null
if ! mkdir -p "$kept" 2>/dev/null || [ ! -w "$kept" ]; then
  sudo mkdir -p "$kept"
  sudo chown "$(id -u):$(id -g)" "$kept"
fi

if [ $# -gt 0 ]; then
  targets=("$@")
else
  mapfile -t targets < <(grep -v '^$' "$build/fuzz/targets.txt")
fi

export QUORVEL_FUZZ_DATA="$build/fuzz/seeds/data"
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1:symbolize=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

run_target() {
  local target=$1
  local corpus="$kept/$target" findings="$build/fuzz/findings/$target"
  local log="$build/fuzz/logs/$target.log" home="$build/fuzz/home/$target"
  mkdir -p "$corpus" "$findings" "$home" "$(dirname "$log")"
  # The targets log like the program does; keep their log files out of the user's home.
  XDG_DATA_HOME="$home" "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=2048 \
    -print_final_stats=1 -artifact_prefix="$findings/" "$corpus" "$build/fuzz/seeds/corpus/$target" \
    >"$log" 2>&1
}

summary() {
  local target=$1 log="$build/fuzz/logs/$1.log"
  local runs cov
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  cov=$(grep -Eo 'cov: [0-9]+ ft: [0-9]+' "$log" | tail -n 1)
  printf '%-26s %s runs, %s\n' "$target" "${runs:-?}" "${cov:-no coverage line}"
}

failed=()
declare -A pids=()
wait_one() {
  local finished
  wait -n -p finished && status=0 || status=$?
  local target=${pids[$finished]}
  unset "pids[$finished]"
  if [ "$status" -ne 0 ]; then
    failed+=("$target")
    echo "FAILED $target (exit $status), see $build/fuzz/logs/$target.log" >&2
    tail -n 40 "$build/fuzz/logs/$target.log" >&2
  fi
  summary "$target"
}

for target in "${targets[@]}"; do
  [ -x "$build/fuzz/$target" ] || { echo "no fuzz target $target" >&2; exit 2; }
  while [ "${#pids[@]}" -ge "$jobs" ]; do wait_one; done
  run_target "$target" &
  pids[$!]=$target
done
while [ "${#pids[@]}" -gt 0 ]; do wait_one; done

if [ ${#failed[@]} -gt 0 ]; then
  echo "fuzz targets that failed: ${failed[*]}" >&2
  exit 1
fi
