#!/usr/bin/env bash
# Times `orv t --salvage` on garbage after a plausible container head: the mark, file
# and main heads of a real container, its file head stating the largest plain size
# (65535 packs), followed by N bytes that hold no pack. Two kinds of garbage:
#   random  bytes of a seeded stream (about 44 % of positions read as a possible length)
#   short   the same bytes taken modulo 64, so every position reads as a possible pack
#           length (at most 16191) and only the data can reject it
# Every command starts after a sync; the kinds run round-robin; the table gives the
# median wall time of the repetitions. It asserts no speed: the exit status says only
# whether every run ended with a damage status (4 or 16) and reported no pack intact.
set -euo pipefail
export LC_ALL=C

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly ROOT
readonly MAX_PACKS=65535
readonly PACK_BYTES=16384
readonly LOGIN="bench"
readonly PASSPHRASE="salvage-passphrase"

size=$((1024 * 1024 * 1024))
reps=3
work="$ROOT/build/salvage-scan"
orv="$ROOT/build/release/orv"
kinds="random short"
keep=0
limit=0
failures=()

usage() {
  cat <<EOF
usage: bench/salvage_scan.sh [options]
  --size N[K|M|G]  garbage bytes after the head (binary units; default 1G)
  --reps N         repetitions of each kind, round-robin (default 3)
  --kinds LIST     comma-separated subset of: random,short (default both)
  --orv PATH       the orv binary (default build/release/orv)
  --dir DIR        work directory (default build/salvage-scan)
  --timeout SEC    end a run after SEC seconds (recorded as such; default none)
  --keep           keep the test files
EOF
}

die() { echo "salvage_scan: $*" >&2; exit 2; }

parse_size() {
  local text=$1 num unit
  [[ $text =~ ^([0-9]+)([KkMmGg]?)$ ]] || die "bad size: $text (e.g. 64M, 1G)"
  num=${BASH_REMATCH[1]}
  unit=${BASH_REMATCH[2]^^}
  case $unit in
    K) echo $((num * 1024)) ;;
    M) echo $((num * 1024 * 1024)) ;;
    G) echo $((num * 1024 * 1024 * 1024)) ;;
    *) echo "$num" ;;
  esac
}

while (($#)); do
  case $1 in
    --size) size=$(parse_size "${2:?}"); shift 2 ;;
    --reps) reps=${2:?}; shift 2 ;;
    --kinds) kinds=${2//,/ }; shift 2 ;;
    --orv) orv=${2:?}; shift 2 ;;
    --dir) work=${2:?}; shift 2 ;;
    --timeout) limit=${2:?}; shift 2 ;;
    --keep) keep=1; shift ;;
    -h | --help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
done
orv=$(realpath -m -- "$orv")
[[ -x $orv ]] || die "no orv at $orv (build the release preset first)"
for k in $kinds; do [[ $k == random || $k == short ]] || die "unknown kind: $k"; done

mkdir -p -- "$work"
cd -- "$work"

write_cfg() {
  local file=$1 line
  shift
  : >"$file"
  chmod 600 "$file"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$file"; done
}

# A little-endian field of `bytes` bytes holding `value`, written at `offset` of `file`.
put_field() {
  local file=$1 offset=$2 bytes=$3 value=$4 i text=""
  for ((i = 0; i < bytes; i++)); do
    text+=$(printf '\\x%02x' $(((value >> (8 * i)) & 0xFF)))
  done
  printf '%b' "$text" | dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

stream() {
  if command -v openssl >/dev/null; then
    head -c "$size" /dev/zero |
      openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f \
        -iv 00000000000000000000000000000000
  else
    perl -e '
      use integer; my ($left) = @ARGV; my $x = 88172645463325252; binmode STDOUT;
      while ($left > 0) {
        my $buf = "";
        for (1 .. 8192) { $x ^= $x << 13; $x ^= ($x >> 7) & 0x01FFFFFFFFFFFFFF; $x ^= $x << 17;
                          $buf .= pack("Q<", $x); }
        my $n = $left < length($buf) ? $left : length($buf);
        print substr($buf, 0, $n); $left -= $n;
      }' "$size"
  fi
}

# The head: a real container of a 12-byte file named h.txt (name length 5), cut before
# its first pack, with the plain size and the pack count of the largest container.
make_head() {
  printf 'hello world\n' >h.txt
  write_cfg e.cfg "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "DESCRIPTION=s:salvage scan"
  "$orv" e --credentials e.cfg --report e.rep --quiet --force h.txt h.orv </dev/null >/dev/null 2>&1 ||
    die "could not encode the head"
  local code
  code=$(sed -n 's/^VLSI=s:\(.*\)\r$/\1/p' e.rep)
  [[ ${#code} -eq 32 ]] || die "no credentials code in e.rep"
  write_cfg d.cfg "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "VLSI=s:$code"
  # Signature 1 + 76, version 4, file head 1 + 2 + 2 * 5 + 4, main head 4 + 2.
  local plain_size_at=$((1 + 76 + 4 + 3 + 10)) first_pack=$((1 + 76 + 4 + 17 + 6))
  head -c "$first_pack" h.orv >head.bin
  put_field head.bin "$plain_size_at" 4 $((MAX_PACKS * PACK_BYTES))
  put_field head.bin $((plain_size_at + 4)) 4 0
  put_field head.bin $((plain_size_at + 8)) 2 "$MAX_PACKS"
}

make_files() {
  local k
  for k in $kinds; do
    if [[ -f $k.orv && $(stat -c %s "$k.orv") -eq $((size + $(stat -c %s head.bin))) ]]; then
      continue
    fi
    case $k in
      random) { cat head.bin; stream; } >"$k.orv" ;;
      short) { cat head.bin; stream | tr '\100-\377' '\000-\077\000-\077\000-\077'; } >"$k.orv" ;;
    esac
  done
  sync
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

declare -A times
run_one() {
  local k=$1 start end rc=0
  sync
  start=${EPOCHREALTIME/./}
  if ((limit > 0)); then
    timeout "$limit" "$orv" t --salvage --credentials d.cfg -- "$k.orv" </dev/null >"$k.out" 2>&1 || rc=$?
  else
    "$orv" t --salvage --credentials d.cfg -- "$k.orv" </dev/null >"$k.out" 2>&1 || rc=$?
  fi
  end=${EPOCHREALTIME/./}
  local seconds
  seconds=$(awk -v us=$((end - start)) 'BEGIN { printf "%.2f", us / 1e6 }')
  times[$k]+="$seconds "
  if ((rc == 124)); then
    failures+=("$k: stopped after $limit s")
  elif ((rc != 4 && rc != 16)); then
    failures+=("$k: exit status $rc")
  elif grep -q 'Intact [1-9]' "$k.out"; then
    failures+=("$k: $(grep -m1 'Intact' "$k.out")")
  fi
  echo "salvage_scan: $k: $seconds s, status $rc" >&2
}

make_head
make_files
for ((rep = 1; rep <= reps; rep++)); do
  for k in $kinds; do run_one "$k"; done
done

echo "| garbage | bytes | runs | median s | all s |"
echo "|---|---|---|---|---|"
for k in $kinds; do
  echo "| $k | $size | $reps | $(tr ' ' '\n' <<<"${times[$k]}" | grep . | median) | ${times[$k]% } |"
done
if ((keep == 0)); then rm -f -- random.orv short.orv; fi
if ((${#failures[@]})); then
  printf 'salvage_scan: %s\n' "${failures[@]}" >&2
  exit 1
fi
