#!/usr/bin/env bash
# Builds the fuzz preset and runs every fuzz target (or the ones named) for the given
# number of seconds, all targets at once; then prints executions, coverage and findings
# per target and exits non-zero when any target found something.
#
#   fuzz/run.sh [seconds per target, default 60] [target...]
#
# ORV_FUZZ_FORK=N runs N fuzzing processes per target (libFuzzer's fork mode).
# The corpus grows across runs in build/fuzz/corpus/<target>; a run's logs and findings
# go to build/fuzz/runs/<time>/<target>.log and build/fuzz/runs/<time>/<target>/, the
# seeds made for the run to build/fuzz/runs/<time>/seeds/.
set -euo pipefail

seconds="${1:-60}"
[[ $# -gt 0 ]] && shift
all_targets=(container info rle rle_scan cfg vlsi args version)
targets=("$@")
[[ ${#targets[@]} -eq 0 ]] && targets=("${all_targets[@]}")
fork="${ORV_FUZZ_FORK:-0}"

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$root"
# Quiet unless the build fails.
for step in "cmake --preset fuzz" "cmake --build --preset fuzz"; do
  if ! log="$($step 2>&1)"; then
    printf '%s\n' "$log" >&2
    echo "fuzz/run.sh: '$step' failed" >&2
    exit 2
  fi
done

build="$root/build/fuzz"
run="$build/runs/$(date +%Y%m%d-%H%M%S)"
mkdir -p "$run"
"$build/fuzz/make_seeds" "$run/seeds"

scratch="$(mktemp -d "${ORV_FUZZ_SCRATCH:-/dev/shm}/orv-fuzz-run-XXXXXX" 2>/dev/null || mktemp -d)"
declare -A pids=()
cleanup() {
  for t in "${!pids[@]}"; do kill "${pids[$t]}" 2>/dev/null || true; done
  rm -rf "$scratch"
}
trap cleanup EXIT

for t in "${targets[@]}"; do
  mkdir -p "$build/corpus/$t" "$run/$t"
  args=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
        -artifact_prefix="$run/$t/")
  [[ "$fork" -gt 0 ]] && args+=(-fork="$fork" -ignore_crashes=0)
  ORV_FUZZ_DIR="$scratch" ASAN_OPTIONS="detect_leaks=1" \
    "$build/fuzz/fuzz_$t" "${args[@]}" "$build/corpus/$t" "$run/seeds/$t" \
    >"$run/$t.log" 2>&1 &
  pids[$t]=$!
done

failed=0
printf '%-10s %12s %8s %8s %9s  %s\n' target executions cov ft findings status
for t in "${targets[@]}"; do
  rc=0
  wait "${pids[$t]}" || rc=$?
  unset "pids[$t]"
  last="$(grep -E '^#[0-9]+' "$run/$t.log" | tail -n 1 || true)"
  execs="$(sed -nE 's/^#([0-9]+).*/\1/p' <<<"$last")"
  units="$(sed -nE 's/^stat::number_of_executed_units: ([0-9]+)/\1/p' "$run/$t.log" | tail -n 1)"
  [[ -n "$units" ]] && execs="$units"
  cov="$(sed -nE 's/.* cov: ([0-9]+).*/\1/p' <<<"$last")"
  ft="$(sed -nE 's/.* ft: ([0-9]+).*/\1/p' <<<"$last")"
  findings="$(find "$run/$t" -type f | wc -l)"
  status=ok
  if [[ $rc -ne 0 || $findings -gt 0 ]]; then
    status="FINDING (exit $rc), see $run/$t.log"
    failed=1
  fi
  printf '%-10s %12s %8s %8s %9s  %s\n' "$t" "${execs:-?}" "${cov:-?}" "${ft:-?}" "$findings" "$status"
done
exit "$failed"
