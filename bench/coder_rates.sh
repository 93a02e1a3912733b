#!/usr/bin/env bash
# Per-core rates of the run-length coder and of whole packs (CRC, coder and cipher) on the
# comparison's three kinds of data, from codec_bench pinned to one CPU; prints a markdown
# table in GB/s (10^9 bytes of plain data per second), medians of the repetitions.
#
#   bench/coder_rates.sh [--bench PATH] [--cpu N] [--min-time SECONDS] [--reps N]
#
# Without --bench it builds codec_bench in the bench preset first (only that target).
set -euo pipefail
export LC_ALL=C

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bench=""
cpu=""
min_time=0.5
reps=3
while (($#)); do
  case $1 in
    --bench) bench=${2:?--bench needs a path}; shift ;;
    --cpu) cpu=${2:?--cpu needs a CPU number}; shift ;;
    --min-time) min_time=${2:?--min-time needs seconds}; shift ;;
    --reps) reps=${2:?--reps needs a count}; shift ;;
    *) echo "usage: bench/coder_rates.sh [--bench PATH] [--cpu N] [--min-time S] [--reps N]" >&2; exit 2 ;;
  esac
  shift
done
[[ $reps =~ ^[1-9][0-9]*$ ]] || { echo "coder_rates: bad repetition count: $reps" >&2; exit 2; }

if [[ -z $bench ]]; then
  for step in "cmake --preset bench" "cmake --build --preset bench --target codec_bench"; do
    if ! log="$(cd "$root" && $step 2>&1)"; then
      printf '%s\n' "$log" >&2
      echo "coder_rates: '$step' failed" >&2
      exit 2
    fi
  done
  bench="$root/build/bench/bench/codec_bench"
fi
[[ -x $bench ]] || { echo "coder_rates: no benchmark program at $bench" >&2; exit 2; }

command -v taskset >/dev/null || { echo "coder_rates: missing taskset (Debian package: util-linux)" >&2; exit 2; }
# One CPU of this process's own: the third when there are three or more, as measured so far.
if [[ -z $cpu ]]; then
  mapfile -t allowed < <(taskset -cp $$ | sed 's/.*: //' | tr ',' '\n' |
    awk -F- '{ for (c = $1; c <= ($2 == "" ? $1 : $2); c++) print c }')
  cpu=${allowed[2]:-${allowed[0]}}
fi

csv="$(taskset -c "$cpu" "$bench" --benchmark_filter='^BM_(Coder|Expander|Encode|Decode)/' \
  --benchmark_min_time="$min_time" --benchmark_repetitions="$reps" \
  --benchmark_report_aggregates_only="$( ((reps > 1)) && echo true || echo false)" \
  --benchmark_format=csv 2>/dev/null)"

echo "Coder and packs, one core (\`taskset -c $cpu\`, codec_bench, $reps repetition(s) of at least ${min_time} s; GB/s of plain data):"
echo
awk -F, -v reps="$reps" '
  BEGIN {
    rows["BM_Coder"] = "coder"; rows["BM_Expander"] = "expander"
    rows["BM_Encode"] = "encode: CRC, coder and cipher"; rows["BM_Decode"] = "decode: cipher, expander and CRC"
    order[1] = "BM_Coder"; order[2] = "BM_Expander"; order[3] = "BM_Encode"; order[4] = "BM_Decode"
    kinds[0] = "random"; kinds[1] = "mixed"; kinds[2] = "repetitive"
  }
  /^"BM_/ {
    name = $1; gsub(/"/, "", name)
    if (reps > 1 && name !~ /_median$/) next
    sub(/_median$/, "", name)
    split(name, p, "/")
    rate[p[1], p[2]] = $6 / 1e9
  }
  END {
    print "| form | random | mixed | repetitive |"
    print "|---|--:|--:|--:|"
    for (r = 1; r <= 4; r++) {
      line = "| " rows[order[r]] " |"
      for (k = 0; k < 3; k++) {
        v = rate[order[r], k]
        line = line (v == "" ? " failed |" : sprintf(" %.2f |", v))
        if (v == "") bad = 1
      }
      print line
    }
    exit bad
  }' <<<"$csv"
