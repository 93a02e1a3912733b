#!/usr/bin/env bash
# Many small files in one run: orv e/d/t --each on N files of 4 KiB, against gzip -1 on
# the same files and against a shell loop of single orv runs. Every command runs with
# no terminal, round-robin over the repetitions; before each timed command its previous
# outputs are removed and the file system synced, untimed, so that freeing their memory
# and blocks is not charged to the next command. Prints the medians (ms) as a markdown
# table. It asserts no speed: the exit status says only whether every command ran and
# every file came back.
set -euo pipefail
export LC_ALL=C

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
files=1000
bytes=4096
reps=5
kind=mixed
orv="$ROOT/build/release/orv"
work="$ROOT/build/each-bench"
cpu_sets=""

usage() {
  cat <<USAGE
usage: bench/each.sh [options]
  --files N     number of files (default $files)
  --bytes N     size of each file (default $bytes)
  --reps N      repetitions, round-robin over every command (default $reps)
  --kind K      mixed (cut from text and binaries under /usr) or random (default $kind)
  --cpus SETS   run every command under taskset, once per CPU list of SETS
                (space-separated, e.g. "0-14 0,1")
  --orv PATH    the orv binary (default build/release/orv)
  --dir DIR     work directory (default build/each-bench)
USAGE
}

die() { echo "each-bench: $*" >&2; exit 2; }

while (($#)); do
  case $1 in
    --files) files=$2; shift 2 ;;
    --bytes) bytes=$2; shift 2 ;;
    --reps) reps=$2; shift 2 ;;
    --kind) kind=$2; shift 2 ;;
    --cpus) cpu_sets=$2; shift 2 ;;
    --orv) orv=$2; shift 2 ;;
    --dir) work=$2; shift 2 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
[[ -x $orv ]] || die "no orv at $orv (build the release preset first)"
command -v gzip > /dev/null || die "gzip is needed"
orv="$(cd "$(dirname "$orv")" && pwd)/$(basename "$orv")"

rm -rf -- "$work"
mkdir -p -- "$work"/plain "$work"/cont "$work"/gz
# A copy of its own, so that a build meanwhile does not change what is measured.
cp -- "$orv" "$work/orv"
orv="$work/orv"
cd -- "$work"

# --- the files ---------------------------------------------------------------------------
source_data() {
  case $kind in
    random) head -c $((files * bytes)) /dev/urandom ;;
    mixed)
      # Text and binaries in a fixed order, so runs on one machine see the same bytes.
      # (the pipe's early end is no failure)
      { find /usr/include /usr/share/doc /usr/bin -type f -size +4k 2> /dev/null | sort |
          head -n 4000 | xargs cat 2> /dev/null | head -c $((files * bytes)); } || true ;;
    *) die "unknown kind $kind" ;;
  esac
}
source_data > all.bin
[[ $(stat -c %s all.bin) -eq $((files * bytes)) ]] || die "could not gather $((files * bytes)) bytes"
split -a 4 -d -b "$bytes" all.bin plain/f
rm -f all.bin
mapfile -t names < <(cd plain && ls)
printf 'LOGIN=s:bench\r\nPASSWORD=s:each-passphrase\r\n' > key.cfg
chmod 600 key.cfg
# One container of every file, for the decodes and tests; the code they all open with.
(cd plain && "$orv" e --each -q --credentials ../key.cfg --report ../made.cfg -- "${names[@]}" \
  < /dev/null > /dev/null)
grep '^VLSI=' made.cfg >> key.cfg
mv plain/*.orv cont/
(cd plain && gzip -1 -k -- "${names[@]}") && mv plain/*.gz gz/

# --- the commands --------------------------------------------------------------------------
# Each: the untimed step that removes what the last run made, and the timed command, run
# in the directory named. Decodes write into dec/, a copy of the containers.
prepare() {  # STEP
  case $1 in
    e-each|e-loop) rm -f plain/*.orv ;;
    gzip) rm -f plain/*.gz ;;
    d-each|d-loop) rm -rf dec && mkdir dec && cp cont/*.orv dec/ ;;
    gunzip) rm -rf dec && mkdir dec && cp gz/*.gz dec/ ;;
    *) ;;
  esac
  sync
}
run_step() {  # STEP
  case $1 in
    e-each) (cd plain && "$orv" e --each -q --credentials ../key.cfg -- "${names[@]}") ;;
    gzip) (cd plain && gzip -1 -k -- "${names[@]}") ;;
    e-loop) (cd plain && for f in "${names[@]}"; do
               "$orv" e -q --credentials ../key.cfg -- "$f" "$f.orv" || exit 1; done) ;;
    d-each) (cd dec && "$orv" d --each --credentials ../key.cfg -- *.orv) ;;
    gunzip) (cd dec && gzip -d -k -- *.gz) ;;
    d-loop) (cd dec && for f in *.orv; do
               "$orv" d --credentials ../key.cfg -- "$f" "${f%.orv}" || exit 1; done) ;;
    t-each) (cd cont && "$orv" t --each --credentials ../key.cfg -- *.orv) ;;
    gzip-t) (cd gz && gzip -t -- *.gz) ;;
    t-loop) (cd cont && for f in *.orv; do
               "$orv" t --credentials ../key.cfg -- "$f" || exit 1; done) ;;
  esac
}
# What a step must leave: every plain file back, byte for byte, or every container made.
check_step() {  # STEP
  local f
  case $1 in
    e-each|e-loop) [[ $(ls plain/*.orv | wc -l) -eq $files ]] ;;
    gzip) [[ $(ls plain/*.gz | wc -l) -eq $files ]] ;;
    d-each|d-loop|gunzip)
      for f in "${names[@]}"; do cmp -s "plain/$f" "dec/$f" || return 1; done ;;
    *) true ;;
  esac
}

steps=(e-each gzip e-loop d-each gunzip d-loop t-each gzip-t t-loop)
declare -A times
status=0
for set in ${cpu_sets:-all}; do
  pin=()
  [[ $set != all ]] && pin=(taskset -c "$set")
  for ((rep = 1; rep <= reps; rep++)); do
    for step in "${steps[@]}"; do
      prepare "$step"
      start=${EPOCHREALTIME/./}
      if ! "${pin[@]}" bash -c "$(declare -p names files orv); $(declare -f run_step); run_step $step" \
        < /dev/null > "$step.out" 2>&1; then
        echo "each-bench: $step failed:" >&2; tail -n 3 "$step.out" >&2; status=1
      fi
      end=${EPOCHREALTIME/./}
      check_step "$step" || { echo "each-bench: $step: files not all back" >&2; status=1; }
      times[$set,$step]+="$(( (end - start) / 1000 )) "
    done
  done
done

median() { tr ' ' '\n' | grep . | sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
cpus_of() { if [[ $1 == all ]]; then nproc; else taskset -c "$1" nproc; fi; }

echo "$files files of $bytes bytes ($kind), median of $reps runs, ms:"
echo
echo "| CPUs | command | orv --each | gzip -1 | loop of single orv runs | --each / gzip | --each / loop |"
echo "|---|---|---|---|---|---|---|"
for set in ${cpu_sets:-all}; do
  for trio in "encode e-each gzip e-loop" "decode d-each gunzip d-loop" "test t-each gzip-t t-loop"; do
    read -r what each gz loop <<< "$trio"
    m_each=$(median <<< "${times[$set,$each]}")
    m_gz=$(median <<< "${times[$set,$gz]}")
    m_loop=$(median <<< "${times[$set,$loop]}")
    echo "| $(cpus_of "$set") | $what | $m_each | $m_gz | $m_loop |" \
      "$(awk -v a="$m_each" -v b="$m_gz" 'BEGIN { printf "%.2f", a / (b ? b : 1) }') |" \
      "$(awk -v a="$m_each" -v b="$m_loop" 'BEGIN { printf "%.3f", a / (b ? b : 1) }') |"
  done
done
exit $status
