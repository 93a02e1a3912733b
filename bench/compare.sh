#!/usr/bin/env bash
# Side-by-side comparison of orv with cp and the tools a user might pick instead.
# Makes three test files deterministically, runs every command round-robin under
# /usr/bin/time -v with no terminal, checks that every output round-trips, and writes
# a markdown table, a CSV and (with gnuplot) a throughput plot to the work directory.
# It asserts no speed: the exit status says only whether every command ran and round-tripped.
set -euo pipefail
export LC_ALL=C

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
readonly ROOT
readonly PACK_BYTES=16384
readonly MAX_PACKS=65535
readonly ORV_MAX_PLAIN=$((PACK_BYTES * MAX_PACKS))   # the largest plain file a container holds
readonly QUICK_SIZE=$((64 * 1024 * 1024))
readonly SMALL_SIZES="1K 1M"
readonly SMALL_REPS=200
readonly LOGIN="bench"
readonly PASSPHRASE="compare-passphrase"
readonly ALL_TOOLS="cp orv zstd gzip openssl gpg age"
readonly ALL_KINDS="random mixed repetitive"
readonly MIXED_SOURCES="/usr/include /usr/share/doc /usr/share/man /usr/share/perl /usr/bin"

size=$ORV_MAX_PLAIN
reps=3
work="$ROOT/build/compare"
orv="$ROOT/build/release/orv"
keep=0
orv_log=0
replace=0
cpu_sets=""
small_sizes=""
small_reps=$SMALL_REPS
tools=""
kinds="$ALL_KINDS"
coder=1
coder_quick=0
coder_bench=""
failures=()

usage() {
  cat <<EOF
usage: bench/compare.sh [options]
  --size N[K|M|G]   size of each test file (binary units; default $ORV_MAX_PLAIN,
                    the largest file a container holds: 65535 packs, 16 KiB short of 1 GiB)
  --reps N          repetitions, round-robin over all commands (default 3)
  --quick           small run for CI: --size 64M --reps 1 --replace --small 1K --small-reps 3
  --dir DIR         work directory for results (default build/compare)
  --orv PATH        the orv binary (default build/release/orv)
  --tools LIST      comma-separated subset of: ${ALL_TOOLS// /,} (default: all installed;
                    orv is always required unless the list leaves it out)
  --kinds LIST      comma-separated subset of: ${ALL_KINDS// /,}
  --orv-log         also measure orv e and orv d with a session log (/s)
  --replace         also measure replacing an existing file: orv e and orv d onto a
                    file already there (--force), against cp onto one followed by sync
  --cpus SETS       run every command under taskset, once per CPU list of SETS
                    (space-separated, e.g. "0-7 0,1"); each set is its own group
  --small SIZES     also measure whole runs of cp, orv e and orv d on small files of
                    these sizes (space- or comma-separated, e.g. "1K,1M"; default none),
                    cut from the mixed data (else the first kind), many repetitions each
  --small-reps N    repetitions of each small run (default $SMALL_REPS)
  --coder-bench P   the codec_bench program for the one-core coder rates (default: build
                    it in the bench preset, that target only)
  --no-coder        leave out the one-core coder rates (bench/coder_rates.sh)
  --keep            keep the test files and outputs
EOF
}

die() { echo "compare: $*" >&2; exit 2; }
note() { echo "compare: $*" >&2; }

parse_size() {
  local text=$1 num unit
  [[ $text =~ ^([0-9]+)([KkMmGg]?)$ ]] || die "bad size: $text (e.g. 64M, 1G, 1073725440)"
  num=${BASH_REMATCH[1]}
  unit=${BASH_REMATCH[2]^^}
  case $unit in
    K) echo $((num * 1024)) ;;
    M) echo $((num * 1024 * 1024)) ;;
    G) echo $((num * 1024 * 1024 * 1024)) ;;
    *) echo "$num" ;;
  esac
}

parse_args() {
  while (($#)); do
    case $1 in
      --size) size=$(parse_size "${2:?--size needs a value}"); shift ;;
      --reps) reps=${2:?--reps needs a value}; shift ;;
      --quick) size=$QUICK_SIZE; reps=1; replace=1; small_sizes=1K; small_reps=3; coder_quick=1 ;;
      --dir) work=${2:?--dir needs a value}; shift ;;
      --orv) orv=${2:?--orv needs a value}; shift ;;
      --tools) tools=${2//,/ }; shift ;;
      --kinds) kinds=${2//,/ }; shift ;;
      --orv-log) orv_log=1 ;;
      --replace) replace=1 ;;
      --cpus) cpu_sets=${2:?--cpus needs a value}; shift ;;
      --small) small_sizes=${2//,/ }; shift ;;
      --small-reps) small_reps=${2:?--small-reps needs a value}; shift ;;
      --coder-bench) coder_bench=${2:?--coder-bench needs a path}; shift ;;
      --no-coder) coder=0 ;;
      --keep) keep=1 ;;
      -h|--help) usage; exit 0 ;;
      *) usage >&2; exit 2 ;;
    esac
    shift
  done
  [[ $reps =~ ^[1-9][0-9]*$ ]] || die "bad repetition count: $reps"
  [[ $small_reps =~ ^[1-9][0-9]*$ ]] || die "bad repetition count: $small_reps"
  local c
  for c in $cpu_sets; do [[ $c =~ ^[0-9][0-9,-]*$ ]] || die "bad CPU list: $c (e.g. 0-7 or 0,1)"; done
  ((size > 0)) || die "size must be above 0"
  local k
  for k in $kinds; do [[ " $ALL_KINDS " == *" $k "* ]] || die "unknown data kind: $k"; done
  orv=$(realpath -m -- "$orv")
  # The run works in its own directory, so a relative path is taken from where it began.
  [[ -z $coder_bench ]] || coder_bench=$(realpath -m -- "$coder_bench")
}

# The programs a tool needs to run, one command name each.
tool_programs() {
  case $1 in
    cp) echo cp ;;
    orv) echo "$orv" ;;
    zstd) echo zstd ;;
    gzip) echo gzip ;;
    openssl) echo openssl ;;
    gpg) echo gpg ;;
    age) echo "age age-keygen" ;;
    *) die "unknown tool: $1" ;;
  esac
}

tool_present() {
  local p
  for p in $(tool_programs "$1"); do command -v "$p" >/dev/null 2>&1 || [[ -x $p ]] || return 1; done
}

# Chooses the tools: an explicit list must be complete; the default skips missing
# optional tools with a note but never orv, so the comparison cannot silently lose it.
select_tools() {
  local missing=() chosen=() t
  for t in setsid perl cmp sha256sum; do command -v "$t" >/dev/null || die "missing program: $t"; done
  [[ -x /usr/bin/time ]] || die "missing /usr/bin/time (Debian package: time)"
  [[ -z $cpu_sets ]] || command -v taskset >/dev/null || die "missing taskset (Debian package: util-linux), needed by --cpus"
  if [[ -n $tools ]]; then
    for t in $tools; do
      tool_present "$t" || die "missing: $(tool_programs "$t") (tool $t was asked for)"
    done
    return
  fi
  for t in $ALL_TOOLS; do
    if tool_present "$t"; then chosen+=("$t"); continue; fi
    [[ $t == orv ]] && die "orv not found at $orv (build it: cmake --preset release && cmake --build --preset release)"
    missing+=("$t")
  done
  command -v gnuplot >/dev/null || missing+=("gnuplot (no plot)")
  if ((${#missing[@]})); then
    note "not installed, skipped: ${missing[*]}"
    note "as root, scripts/setup.sh --extra installs the Debian ones; age: apt-get install age"
  fi
  tools="${chosen[*]}"
}

has_tool() { [[ " $tools " == *" $1 "* ]]; }

# --- test data -------------------------------------------------------------------------

# Random bytes: AES-128-CTR keystream under a fixed key, the same on every machine.
make_random() {
  head -c "$size" /dev/zero |
    openssl enc -aes-128-ctr -nosalt -K 000102030405060708090a0b0c0d0e0f \
      -iv 00000000000000000000000000000000 >"$1"
}

# Perl stands in where openssl is missing: a seeded 64-bit xorshift, slower but exact.
make_random_perl() {
  perl -e '
    use integer; my ($left) = @ARGV; my $x = 88172645463325252; binmode STDOUT;
    while ($left > 0) {
      my $buf = "";
      for (1 .. 8192) { $x ^= $x << 13; $x ^= ($x >> 7) & 0x01FFFFFFFFFFFFFF; $x ^= $x << 17;
                        $buf .= pack("Q<", $x); }
      my $n = $left < length($buf) ? $left : length($buf);
      print substr($buf, 0, $n); $left -= $n;
    }' "$size" >"$1"
}

mixed_list() {
  # shellcheck disable=SC2086
  { find $MIXED_SOURCES -type f -readable -size +0 -print0 2>/dev/null || true; } | sort -z
}

# Typical mixed data: system files (programs, headers, texts, compressed pages)
# concatenated in a fixed order, repeated until the size is reached.
make_mixed() {
  local list=$1.list total rounds i
  mixed_list >"$list"
  total=$(xargs -0 stat -c %s -- <"$list" | awk '{ s += $1 } END { print s + 0 }')
  ((total > 0)) || die "no readable files under $MIXED_SOURCES"
  rounds=$(((size + total - 1) / total))
  set +o pipefail
  for ((i = 0; i < rounds; i++)); do xargs -0 cat -- <"$list" 2>/dev/null; done | head -c "$size" >"$1"
  set -o pipefail
  corpus_note="$(tr -cd '\0' <"$list" | wc -c) files, $total bytes under ${MIXED_SOURCES// /, }"
  rm -f "$list"
}

# Highly repetitive data: long runs of a few byte values (0xFE among them), lengths
# from a seeded generator, with a short text record between some of the runs.
make_repetitive() {
  perl -e '
    my ($left) = @ARGV; my $x = 20240601; binmode STDOUT;
    sub rnd { $x = ($x * 1103515245 + 12345) % 2147483648; return $x >> 8; }
    my @values = (0x00, 0x00, 0x00, 0xFF, 0x20, 0x41, 0x30, 0xFE);
    my ($buf, $record) = ("", 0);
    while ($left > 0) {
      my $span = 1 << (rnd() % 17);
      $buf .= chr($values[rnd() % @values]) x ($span + rnd() % $span);
      $buf .= sprintf("record %08d\r\n", $record++) if rnd() % 4 == 0;
      next if length($buf) < (1 << 20) && length($buf) < $left;
      my $n = $left < length($buf) ? $left : length($buf);
      print substr($buf, 0, $n); $left -= $n; $buf = "";
    }' "$size" >"$1"
}

make_data() {
  local k file
  for k in $kinds; do
    file=$k.bin
    note "making $file ($size bytes)"
    case $k in
      random) if command -v openssl >/dev/null; then make_random "$file"; else make_random_perl "$file"; fi ;;
      mixed) make_mixed "$file" ;;
      repetitive) make_repetitive "$file" ;;
    esac
    [[ $(stat -c %s "$file") -eq $size ]] || die "could not make $file of $size bytes"
    data_notes+=("| $k | $(sha256sum "$file" | cut -c1-16) |")
  done
  sync -- *.bin
}

# --- measuring --------------------------------------------------------------------------

# Runs one command with no terminal (stdin from /dev/null, stdout to SINK, and its own
# session when the script has a controlling terminal)
# and leaves its wall time (µs), CPU time (ms), peak RSS (KiB) and status in T_*.
timed() {
  local sink=$1 start end
  shift
  # Fresh files, not truncated ones: truncating a file that holds blocks makes the next
  # command wait for the file system (orv i: 9 to 28 ms instead of 4.5 ms after a big log).
  rm -f -- "$timefile" "$errfile" "$sink"
  # The file system settled first: the blocks freed by removing the last outputs are
  # handed back (and discarded, on a disk mounted so) at a journal commit, which would
  # otherwise stall whatever command runs when it comes.
  sync
  start=${EPOCHREALTIME/./}
  T_RC=0
  $detach "${pin[@]}" /usr/bin/time -v -o "$timefile" "$@" <"/dev/null" >"$sink" 2>"$errfile" || T_RC=$?
  end=${EPOCHREALTIME/./}
  T_WALL_US=$((end - start))
  sync -- "$sink" 2>/dev/null || true
  read_timefile
}

# CPU time (ms) and peak RSS (KiB) of the last command from its /usr/bin/time report.
read_timefile() {
  read -r T_CPU_MS T_RSS_KIB < <(awk -F': ' '
    /User time \(seconds\)/ { cpu += $2 } /System time \(seconds\)/ { cpu += $2 }
    /Maximum resident set size/ { rss = $2 }
    END { printf "%d %d\n", cpu * 1000 + 0.5, rss }' "$timefile" 2>/dev/null || echo "0 0")
}

# The group a measurement of data kind $1 belongs to: the kind, with the CPU count of the
# current --cpus set after it ("mixed/2cpu").
group_of() {
  if ((${#pin[@]})); then echo "$1/${pin_count}cpu"; else echo "$1"; fi
}

# timed for a filter: SRC is piped into the command and its standard output piped on
# into SINK, so both ends are pipes as in a pipeline; its console (standard error)
# goes to $logdir/orv.out.
timed_pipe() {
  local src=$1 sink=$2 start end
  shift 2
  rm -f -- "$timefile" "$errfile" "$sink"
  sync  # as in timed()
  start=${EPOCHREALTIME/./}
  set +e
  cat -- "$src" | $detach "${pin[@]}" /usr/bin/time -v -o "$timefile" "$@" 2>"$logdir/orv.out" | cat >"$sink"
  T_RC=${PIPESTATUS[1]}
  set -e
  end=${EPOCHREALTIME/./}
  T_WALL_US=$((end - start))
  cp -- "$logdir/orv.out" "$errfile"
  read_timefile
}

# Appends one measurement to raw.csv; a failed check is recorded and listed at the end.
record() {
  local kind step=$2 out=$3 ok=$4 why=${5:-} outbytes=0
  kind=$(group_of "$1")
  [[ -n $out && -f $out ]] && outbytes=$(stat -c %s "$out")
  [[ -n $out && -f $out ]] && sync -- "$out"
  echo "$rep,$kind,$step,$size,$outbytes,$T_WALL_US,$T_CPU_MS,$T_RSS_KIB,$ok" >>"$rawcsv"
  ((ok)) && return
  failures+=("rep $rep, $kind: $step: $why")
  note "FAILED: $kind: $step: $why"
  sed 's/^/    /' "$errfile" | tail -n 5 >&2
}

# Status of the last command, then that OUT exists (and, given PLAIN, equals it).
check() {
  local out=$1 plain=${2:-}
  if ((T_RC != 0)); then why="exit status $T_RC"; return 1; fi
  if [[ ! -s $out ]]; then why="no output $out"; return 1; fi
  if [[ -n $plain ]] && ! cmp -s -- "$plain" "$out"; then why="$out differs from $plain"; return 1; fi
  why=""
}

# One tool's pair of commands on one file: encode to ENC, decode to DEC, compare.
pair() {
  local k=$1 enc_step=$2 enc=$3 dec_step=$4 dec=$5 why
  rm -f -- "$enc" "$dec"
  "pair_${enc_step%% *}_enc" "$k" "$enc"
  if check "$enc"; then record "$k" "$enc_step" "$enc" 1; else record "$k" "$enc_step" "$enc" 0 "$why"; fi
  "pair_${enc_step%% *}_dec" "$k" "$enc" "$dec"
  if check "$dec" "$k.bin"; then record "$k" "$dec_step" "$dec" 1; else record "$k" "$dec_step" "$dec" 0 "$why"; fi
  rm -f -- "$enc" "$dec"
}

pair_zstd_enc() { timed "$logdir/zstd.out" zstd -1 -q -f "$1.bin" -o "$2"; }
pair_zstd_dec() { timed "$logdir/zstd.out" zstd -d -q -f "$2" -o "$3"; }
pair_gzip_enc() { timed "$2" gzip -1 -c "$1.bin"; }
pair_gzip_dec() { timed "$3" gzip -d -c "$2"; }
pair_openssl_enc() { timed "$logdir/openssl.out" openssl enc -aes-128-ctr -pbkdf2 -pass file:pass.txt -in "$1.bin" -out "$2"; }
pair_openssl_dec() { timed "$logdir/openssl.out" openssl enc -d -aes-128-ctr -pbkdf2 -pass file:pass.txt -in "$2" -out "$3"; }
gpg_common=(gpg --batch --yes --quiet --no-symkey-cache --pinentry-mode loopback --passphrase-file pass.txt)
pair_gpg_enc() { timed "$logdir/gpg.out" "${gpg_common[@]}" --symmetric -o "$2" "$1.bin"; }
pair_gpg_dec() { timed "$logdir/gpg.out" "${gpg_common[@]}" --decrypt -o "$3" "$2"; }
pair_age_enc() { timed "$logdir/age.out" age -r "$age_recipient" -o "$2" "$1.bin"; }
pair_age_dec() { timed "$logdir/age.out" age -d -i age.key -o "$3" "$2"; }

# The filter every pipe row is measured against: cat between the two cats.
run_cat_pipe() {
  local k=$1 why
  timed_pipe "$k.bin" "$k.catp" cat
  if check "$k.catp" "$k.bin"; then record "$k" "cat pipe" "$k.catp" 1; else record "$k" "cat pipe" "$k.catp" 0 "$why"; fi
  rm -f -- "$k.catp"
}

# A peer's pair as a filter, standard input and output both pipes, as orv e - - and
# orv d - - run in run_orv_pipe.
pipe_commands() {
  case $1 in
    zstd) pipe_enc=(zstd -1 -q -c); pipe_dec=(zstd -d -q -c) ;;
    gzip) pipe_enc=(gzip -1 -c); pipe_dec=(gzip -d -c) ;;
    openssl) pipe_enc=(openssl enc -aes-128-ctr -pbkdf2 -pass file:pass.txt)
             pipe_dec=(openssl enc -d -aes-128-ctr -pbkdf2 -pass file:pass.txt) ;;
    gpg) pipe_enc=("${gpg_common[@]}" --symmetric -o -); pipe_dec=("${gpg_common[@]}" --decrypt -o -) ;;
    age) pipe_enc=(age -r "$age_recipient"); pipe_dec=(age -d -i age.key) ;;
  esac
}

pipe_pair() {
  local k=$1 t=$2 enc_step=$3 dec_step=$4 why
  pipe_commands "$t"
  rm -f -- "$k.penc" "$k.pdec"
  timed_pipe "$k.bin" "$k.penc" "${pipe_enc[@]}"
  if check "$k.penc"; then record "$k" "$enc_step pipe" "$k.penc" 1; else record "$k" "$enc_step pipe" "$k.penc" 0 "$why"; fi
  timed_pipe "$k.penc" "$k.pdec" "${pipe_dec[@]}"
  if check "$k.pdec" "$k.bin"; then record "$k" "$dec_step pipe" "$k.pdec" 1; else record "$k" "$dec_step pipe" "$k.pdec" 0 "$why"; fi
  rm -f -- "$k.penc" "$k.pdec"
}

run_cp() {
  local k=$1 why
  run_cat_pipe "$k"
  rm -f -- "$k.cp"
  timed "$logdir/cp.out" cp --reflink=never -- "$k.bin" "$k.cp"
  if check "$k.cp" "$k.bin"; then record "$k" cp "$k.cp" 1; else record "$k" cp "$k.cp" 0 "$why"; fi
  rm -f -- "$k.cp"
  ((replace)) || return 0
  # Replacing durably: a copy onto a file already there, then its sync, timed together.
  cp --reflink=never -- "$k.bin" "$k.cpr"
  sync -- "$k.cpr"
  timed "$logdir/cp.out" sh -c 'cp --reflink=never -- "$1" "$2" && sync -- "$2"' sh "$k.bin" "$k.cpr"
  if check "$k.cpr" "$k.bin"; then record "$k" "cp+sync replace" "$k.cpr" 1; else record "$k" "cp+sync replace" "$k.cpr" 0 "$why"; fi
  rm -f -- "$k.cpr"
}

# Input-data files end their lines with CR LF; names are relative to the work files.
write_cfg() {
  local file=$1 line
  shift
  : >"$file"
  chmod 600 "$file"
  for line in "$@"; do printf '%s\r\n' "$line" >>"$file"; done
}

# orv writes its report only after a run without failure, so the report is the proof.
check_orv() {
  local report=$1 out=${2:-} plain=${3:-}
  if ((T_RC != 0)); then why="exit status $T_RC"; return 1; fi
  if grep -qiE 'aborted|error' "$logdir/orv.out"; then why="$(grep -iE -m1 'aborted|error' "$logdir/orv.out")"; return 1; fi
  if [[ ! -s $report ]]; then why="no report $report"; return 1; fi
  [[ -z $out ]] || check "$out" "$plain"
}

orv_step() {
  local k=$1 step=$2 report=$3 out=$4 plain=$5 why
  shift 5
  rm -f -- "$report"
  timed "$logdir/orv.out" "$orv" "$@"
  if check_orv "$report" "$out" "$plain"; then record "$k" "$step" "$out" 1; else record "$k" "$step" "$out" 0 "$why"; fi
}

# Encoding and decoding with a session log, before the plain run in odd repetitions and
# after it in even ones, so neither of the two always runs first.
run_orv_logged_encode() {
  local k=$1
  write_cfg "$k-s.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "DESCRIPTION=s:compare" \
    "FILE_DECODE=s:$k.bin" "FILE_ENCODE=s:$k-s.orv"
  orv_step "$k" "orv e /s" "$k-s.rep" "$k-s.orv" "" e /i "$k-s.cfg" /r "$k-s.rep" /q /s "$k.log"
  rm -f -- "$k-s.orv" "$k-s.rep" "$k.log"
}

run_orv_logged_decode() {
  local k=$1 code=$2
  write_cfg "$k-ds.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "VLSI=s:$code" \
    "FILE_ENCODE=s:$k.orv" "FILE_DECODE=s:$k-s.unorv"
  orv_step "$k" "orv d /s" "$k-ds.rep" "$k-s.unorv" "$k.bin" d /i "$k-ds.cfg" /r "$k-ds.rep" /s "$k-d.log"
  rm -f -- "$k-s.unorv" "$k-ds.rep" "$k-d.log"
}

# Replacing: orv e and orv d onto a file already there (a synced copy of what they make).
run_orv_replace() {
  local k=$1 code=$2
  write_cfg "$k-er.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "DESCRIPTION=s:compare" \
    "FILE_DECODE=s:$k.bin" "FILE_ENCODE=s:$k-r.orv"
  cp --reflink=never -- "$k.orv" "$k-r.orv"
  sync -- "$k-r.orv"
  orv_step "$k" "orv e replace" "$k-er.rep" "$k-r.orv" "" e /i "$k-er.cfg" /r "$k-er.rep" /q --force
  rm -f -- "$k-r.orv" "$k-er.rep"
  write_cfg "$k-dr.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "VLSI=s:$code" \
    "FILE_ENCODE=s:$k.orv" "FILE_DECODE=s:$k-r.unorv"
  cp --reflink=never -- "$k.bin" "$k-r.unorv"
  sync -- "$k-r.unorv"
  orv_step "$k" "orv d replace" "$k-dr.rep" "$k-r.unorv" "$k.bin" d /i "$k-dr.cfg" /r "$k-dr.rep" --force
  rm -f -- "$k-r.unorv" "$k-dr.rep"
}

# orv as a filter, standard input and output both pipes: decode reads the container as it
# comes; encode sets the coded packs aside until the stream ends, as the heads go first.
run_orv_pipe() {
  local k=$1 cfg=$2 why
  rm -f -- "$k-pe.rep" "$k-pd.rep"
  timed_pipe "$k.bin" "$k-p.orv" "$orv" e --credentials "$cfg" --report "$k-pe.rep" --quiet -- - -
  if check_orv "$k-pe.rep" "$k-p.orv"; then record "$k" "orv e pipe" "$k-p.orv" 1; else record "$k" "orv e pipe" "$k-p.orv" 0 "$why"; fi
  timed_pipe "$k-p.orv" "$k-p.unorv" "$orv" d --credentials "$cfg" --report "$k-pd.rep" -- - -
  if check_orv "$k-pd.rep" "$k-p.unorv" "$k.bin"; then record "$k" "orv d pipe" "$k-p.unorv" 1; else record "$k" "orv d pipe" "$k-p.unorv" 0 "$why"; fi
  rm -f -- "$k-p.orv" "$k-p.unorv" "$k-pe.rep" "$k-pd.rep"
}

warm_decode() {
  local k=$1
  rm -f -- "$k.unorv" "$k-d.rep"
  "${pin[@]}" "$orv" d /i "$k-d.cfg" /r "$k-d.rep" </dev/null >"$logdir/orv.out" 2>&1 || true
  rm -f -- "$k.unorv" "$k-d.rep"
  sync
}

run_orv() {
  local k=$1 code
  write_cfg "$k-e.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "DESCRIPTION=s:compare" \
    "FILE_DECODE=s:$k.bin" "FILE_ENCODE=s:$k.orv"
  rm -f -- "$k.orv" "$k.unorv"
  ((orv_log && rep % 2 == 1)) && run_orv_logged_encode "$k"
  orv_step "$k" "orv e" "$k-e.rep" "$k.orv" "" e /i "$k-e.cfg" /r "$k-e.rep" /q
  ((orv_log && rep % 2 == 0)) && run_orv_logged_encode "$k"
  code=$(sed -n 's/^VLSI=s:\([^\r]*\)\r*$/\1/p' "$k-e.rep" 2>/dev/null | head -n 1 || true)
  write_cfg "$k-d.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "VLSI=s:$code" \
    "FILE_ENCODE=s:$k.orv" "FILE_DECODE=s:$k.unorv"
  # The first decode of a container just made spends up to a second more in the kernel
  # (initialising the pages its output takes) than the next one; an untimed decode first
  # gives every timed decode the same start, whichever of them runs first.
  warm_decode "$k"
  ((orv_log && rep % 2 == 1)) && run_orv_logged_decode "$k" "$code"
  orv_step "$k" "orv d" "$k-d.rep" "$k.unorv" "$k.bin" d /i "$k-d.cfg" /r "$k-d.rep"
  rm -f -- "$k.unorv"
  ((orv_log && rep % 2 == 0)) && run_orv_logged_decode "$k" "$code"
  orv_step "$k" "orv t" "$k-t.rep" "" "" t /i "$k-d.cfg" /r "$k-t.rep"
  if [[ -e $k.unorv ]]; then
    failures+=("rep $rep, $k: orv t: wrote $k.unorv")
    rm -f -- "$k.unorv"
  fi
  orv_step "$k" "orv i" "$k-i.rep" "" "" i /i "$k-d.cfg" /r "$k-i.rep"
  ((replace)) && run_orv_replace "$k" "$code"
  run_orv_pipe "$k" "$k-d.cfg"
  rm -f -- "$k.orv" "$k"-?.rep
}

run_tool() {
  local k=$1 t=$2
  case $t in
    cp) run_cp "$k" ;;
    orv) run_orv "$k" ;;
    zstd) pair "$k" "zstd -1" "$k.zst" "zstd -d" "$k.unzst"; pipe_pair "$k" zstd "zstd -1" "zstd -d" ;;
    gzip) pair "$k" "gzip -1" "$k.gz" "gunzip" "$k.ungz"; pipe_pair "$k" gzip "gzip -1" "gunzip" ;;
    openssl) pair "$k" "openssl enc" "$k.ossl" "openssl enc -d" "$k.unossl"
             pipe_pair "$k" openssl "openssl enc" "openssl enc -d" ;;
    gpg) pair "$k" "gpg -c" "$k.gpg" "gpg -d" "$k.ungpg"; pipe_pair "$k" gpg "gpg -c" "gpg -d" ;;
    age) pair "$k" "age -e" "$k.age" "age -d" "$k.unage"; pipe_pair "$k" age "age -e" "age -d" ;;
  esac
}

prepare_secrets() {
  printf '%s\n' "$PASSPHRASE" >pass.txt
  chmod 600 pass.txt
  if has_tool gpg; then
    export GNUPGHOME="$files/gnupg"
    mkdir -m 700 "$GNUPGHOME"
  fi
  if has_tool age; then
    age-keygen -o age.key 2>/dev/null
    age_recipient=$(age-keygen -y age.key)
  fi
}

# The harness's own cost: the median wall time of a command that does nothing.
measure_floor() {
  local samples=() i
  for ((i = 0; i < 5; i++)); do timed "$logdir/true.out" true; samples+=("$T_WALL_US"); done
  floor_us=$(printf '%s\n' "${samples[@]}" | sort -n | sed -n 3p)
}

# Sets the taskset prefix for one CPU list of --cpus ("" for none).
use_cpus() {
  pin=()
  pin_count=0
  [[ -n $1 ]] || return 0
  pin=(taskset -c "$1")
  pin_count=$(taskset -c "$1" nproc)
}

run_all() {
  local k t c
  echo "rep,kind,command,plain_bytes,out_bytes,wall_us,cpu_ms,peak_rss_kib,ok" >"$rawcsv"
  groups=""
  for c in ${cpu_sets:-""}; do
    use_cpus "$c"
    for k in $kinds; do groups+="${groups:+ }$(group_of "$k")"; done
  done
  for ((rep = 1; rep <= reps; rep++)); do
    for c in ${cpu_sets:-""}; do
      use_cpus "$c"
      for k in $kinds; do
        note "rep $rep/$reps, $(group_of "$k")${c:+ (taskset -c $c)}"
        for t in $tools; do run_tool "$k" "$t"; done
      done
    done
  done
  use_cpus ""
}

# --- small files: whole runs, many repetitions --------------------------------------------

# Runs a command with no terminal and leaves its wall time (µs) in Q_US and its status
# in Q_RC; no /usr/bin/time, whose own start would dwarf a run of a few milliseconds.
quick_timed() {
  local start end
  Q_RC=0
  # A fresh file, as in timed(): a command that writes into a file truncated from a full
  # one has its data flushed when it closes (ext4 does so for files truncated to zero),
  # which cost a 1 KiB `orv d`, which prints its progress, 0.7 to 0.9 ms that `cp` and
  # `orv e /q`, which print nothing, never paid.
  rm -f -- "$logdir/small.out"
  start=${EPOCHREALTIME/./}
  $detach "$@" </dev/null >"$logdir/small.out" 2>&1 || Q_RC=$?
  end=${EPOCHREALTIME/./}
  Q_US=$((end - start))
}

small_record() {
  local size=$1 step=$2 ok=$3
  echo "$size,$step,$r,$Q_US,$ok" >>"$smallcsv"
  ((ok)) || failures+=("small $size, rep $r: $step failed (status $Q_RC)")
}

# cp, orv e and orv d of the first bytes of the mixed data (else the first kind), in turn,
# many times; every output is removed before the next run, as in the main table.
run_small() {
  local src sz bytes base code ok
  src=${kinds%% *}.bin
  [[ " $kinds " == *" mixed "* ]] && src=mixed.bin
  echo "size,command,rep,wall_us,ok" >"$smallcsv"
  for sz in $small_sizes; do
    bytes=$(parse_size "$sz")
    ((bytes <= size)) || die "--small $sz is larger than the test files ($size bytes)"
    base=small-$sz
    head -c "$bytes" -- "$src" >"$base.bin"
    sync -- "$base.bin"
    write_cfg "$base-e.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "DESCRIPTION=s:compare" \
      "FILE_DECODE=s:$base.bin" "FILE_ENCODE=s:$base.orv"
    note "small files: $sz ($bytes bytes), $small_reps repetitions"
    for ((r = 1; r <= small_reps; r++)); do
      quick_timed true
      small_record "$sz" true 1
      rm -f -- "$base.cp"
      quick_timed cp --reflink=never -- "$base.bin" "$base.cp"
      ok=0; ((Q_RC == 0)) && cmp -s -- "$base.bin" "$base.cp" && ok=1
      small_record "$sz" cp "$ok"
      rm -f -- "$base.cp" "$base.orv" "$base-e.rep"
      quick_timed "$orv" e /i "$base-e.cfg" /r "$base-e.rep" /q
      ok=0; ((Q_RC == 0)) && [[ -s $base-e.rep ]] && ok=1
      small_record "$sz" "orv e" "$ok"
      code=$(sed -n 's/^VLSI=s:\([^\r]*\)\r*$/\1/p' "$base-e.rep" 2>/dev/null | head -n 1 || true)
      write_cfg "$base-d.cfg" "LOGIN=s:$LOGIN" "PASSWORD=s:$PASSPHRASE" "VLSI=s:$code" \
        "FILE_ENCODE=s:$base.orv" "FILE_DECODE=s:$base.unorv"
      rm -f -- "$base.unorv" "$base-d.rep"
      quick_timed "$orv" d /i "$base-d.cfg" /r "$base-d.rep"
      ok=0; ((Q_RC == 0)) && cmp -s -- "$base.bin" "$base.unorv" && ok=1
      small_record "$sz" "orv d" "$ok"
      rm -f -- "$base.unorv" "$base.orv" "$base"-?.rep
    done
    rm -f -- "$base.bin"
  done
}

# Medians per size and command, as ratios to cp and as the time above cp's; "true" is the
# harness's own cost, included in every figure.
summarise_small() {
  awk -F, '
    function median(list,   n, a, i, j, t) {
      n = split(list, a, " ")
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    NR == 1 { next }
    {
      key = $1 SUBSEP $2
      if (!(key in seen)) { seen[key] = 1; order[++groups] = key }
      runs[key]++
      if ($5 == 1) { good[key]++; wall[key] = wall[key] " " $4 }
    }
    END {
      print "| size | command | runs | median ms | ×cp | above cp, ms |"
      print "|---|---|--:|--:|--:|--:|"
      for (g = 1; g <= groups; g++) {
        key = order[g]; split(key, p, SUBSEP)
        if (!good[key]) { printf "| %s | %s | 0/%d | failed | | |\n", p[1], p[2], runs[key]; continue }
        w = median(wall[key]); base = p[1] SUBSEP "cp"; bw = good[base] ? median(wall[base]) : 0
        x = bw > 0 ? sprintf("%.2f", w / bw) : "-"; above = bw > 0 ? sprintf("%+.3f", (w - bw) / 1000) : "-"
        printf "| %s | %s | %d | %.3f | %s | %s |\n", p[1], p[2], good[key], w / 1000, x, above
      }
    }' "$smallcsv"
}

# The coder's own rates on one CPU (the first of the first --cpus set, else the script's
# choice), after the whole runs so that it does not share the machine with them.
run_coder() {
  local args=() first
  [[ -z $coder_bench ]] || args+=(--bench "$coder_bench")
  if [[ -n $cpu_sets ]]; then
    first=${cpu_sets%% *}
    first=${first%%[,-]*}
    args+=(--cpu "$first")
  fi
  ((coder_quick)) && args+=(--min-time 0.05 --reps 1)
  note "measuring the coder on one CPU"
  if ! "$ROOT/bench/coder_rates.sh" "${args[@]}" >"$work/coder.md"; then
    failures+=("bench/coder_rates.sh failed")
    note "FAILED: bench/coder_rates.sh"
  fi
}

# --- results ----------------------------------------------------------------------------

machine_notes() {
  local dev
  dev=$(df --output=source "$work" | tail -n 1)
  echo "| CPU | $(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2- | sed 's/^ *//'), $(nproc) logical CPUs |"
  echo "| memory | $(awk '/MemTotal/ { printf "%.1f GiB", $2 / 1048576 }' /proc/meminfo) |"
  echo "| disk | $dev, $(df --output=fstype "$work" | tail -n 1), $(df -h --output=size "$work" | tail -n 1 | tr -d ' ') |"
  echo "| kernel | $(uname -sr) |"
  echo "| tools | $(tool_versions) |"
}

tool_versions() {
  local v=() t
  for t in $tools; do
    case $t in
      cp) v+=("$(cp --version | head -n 1)") ;;
      orv) v+=("orv ${orv#"$ROOT"/} (built $(stat -c %y "$orv" | cut -c1-16); source tree at $orv_commit when the run began)") ;;
      zstd) v+=("zstd $(zstd -V | sed -n 's/.* v\([0-9.]*\).*/\1/p')") ;;
      gzip) v+=("$(gzip --version | head -n 1)") ;;
      openssl) v+=("$(openssl version | cut -d' ' -f1-2)") ;;
      gpg) v+=("$(gpg --version | head -n 1)") ;;
      age) v+=("age $(age --version)") ;;
    esac
  done
  local joined
  joined=$(printf "%s; " "${v[@]}")
  echo "${joined%; }"
}

# Medians per file and command over the successful repetitions, each as a ratio to cp
# of the same file; writes results.csv, the markdown table and the plot's data.
summarise() {
  awk -F, -v csv="$work/results.csv" -v dat="$work/plot.dat" -v kinds="$groups" '
    function median(list,   n, a, i, j, t) {
      n = split(list, a, " ")
      for (i = 2; i <= n; i++) { t = a[i]; for (j = i - 1; j >= 1 && a[j] + 0 > t + 0; j--) a[j + 1] = a[j]; a[j + 1] = t }
      return n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2
    }
    function ratio(x, base) { return base > 0 ? sprintf("%.2f", x / base) : "-" }
    NR == 1 { next }
    {
      key = $2 SUBSEP $3
      if (!(key in seen)) { seen[key] = 1; order[++groups] = key; if (!($3 in cmdseen)) { cmdseen[$3] = 1; cmds[++ncmd] = $3 } }
      runs[key]++
      if ($9 != 1) next
      good[key]++; plain[key] = $4; outb[key] = $5
      wall[key] = wall[key] " " $6; cpu[key] = cpu[key] " " $7; rss[key] = rss[key] " " $8
    }
    END {
      print "command,data,reps_ok,reps,plain_bytes,out_bytes,wall_s,wall_x_cp,mb_per_s,mb_per_s_x_cp,cpu_s,cpu_x_cp,peak_rss_mib,peak_rss_x_cp" > csv
      print "| data | command | wall s | ×cp | MB/s | ×cp | CPU s | ×cp | peak RSS MiB | ×cp | output % | wall against | × |"
      print "|---|---|--:|--:|--:|--:|--:|--:|--:|--:|--:|---|--:|"
      for (g = 1; g <= groups; g++) {
        key = order[g]; split(key, p, SUBSEP); kind = p[1]; cmd = p[2]
        if (!good[key]) { printf "| %s | %s | failed | | | | | | | | | | |\n", kind, cmd; continue }
        w = median(wall[key]); c = median(cpu[key]); r = median(rss[key])
        base = kind SUBSEP "cp"
        bw = good[base] ? median(wall[base]) : 0; bc = good[base] ? median(cpu[base]) : 0; br = good[base] ? median(rss[base]) : 0
        info = (cmd == "orv i")
        mbs = w > 0 ? plain[key] / w : 0; bmbs = bw > 0 ? plain[key] / bw : 0
        tput[kind, cmd] = info ? "-" : sprintf("%.1f", mbs)
        outpct = (outb[key] > 0 && cmd !~ /-d( pipe)?$|^gunzip( pipe)?$|^orv d|^cp|^cat/) ? sprintf("%.1f", 100 * outb[key] / plain[key]) : ""
        # A second reference: replacing against the durable copy, /s against the same run
        # without it, a filter against cat in the same pipe.
        ref = cmd ~ / replace$/ && cmd !~ /^cp/ ? "cp+sync replace" : (cmd ~ / \/s$/ ? substr(cmd, 1, length(cmd) - 3) : "")
        if (cmd ~ / pipe$/ && cmd != "cat pipe") ref = "cat pipe"
        rkey = kind SUBSEP ref; rw = ref != "" && good[rkey] ? median(wall[rkey]) : 0
        printf "| %s | %s | %.3f | %s | %s | %s | %.2f | %s | %.1f | %s | %s | %s | %s |\n", kind, cmd, w / 1e6, ratio(w, bw),
          tput[kind, cmd], info ? "-" : ratio(mbs, bmbs), c / 1000, ratio(c, bc), r / 1024, ratio(r, br), outpct,
          ref, (ref != "" ? ratio(w, rw) : "")
        printf "%s,%s,%d,%d,%d,%d,%.6f,%s,%s,%s,%.3f,%s,%.1f,%s\n", cmd, kind, good[key], runs[key], plain[key], outb[key],
          w / 1e6, ratio(w, bw), tput[kind, cmd], info ? "-" : ratio(mbs, bmbs), c / 1000, ratio(c, bc), r / 1024, ratio(r, br) > csv
      }
      nk = split(kinds, ks, " ")
      line = "command"; for (i = 1; i <= nk; i++) line = line " " ks[i]; print line > dat
      for (i = 1; i <= ncmd; i++) {
        if (cmds[i] == "orv i") continue
        line = "\"" cmds[i] "\""
        for (j = 1; j <= nk; j++) { v = tput[ks[j], cmds[i]]; line = line " " (v == "" ? "-" : v) }
        print line > dat
      }
    }' "$rawcsv"
}

# The size in MiB or GiB when it is a whole number of them, else in bytes.
size_text() {
  if ((size % (1 << 30) == 0)); then echo "$((size >> 30)) GiB"
  elif ((size % (1 << 20) == 0)); then echo "$((size >> 20)) MiB"
  elif ((size == ORV_MAX_PLAIN)); then echo "1 GiB - 16 KiB"
  else echo "$size bytes"; fi
}

write_results() {
  local md="$work/results.md"
  {
    echo "# orv side-by-side comparison"
    echo
    echo "$(date -u '+%Y-%m-%d %H:%M UTC'): $size bytes ($(size_text)) per file, $reps repetition(s), medians; MB = 10^6 bytes of the plain file."
    echo
    echo "Wall times are taken around each command and include about $((floor_us / 1000)).$(printf %03d $((floor_us % 1000))) ms of harness cost (the median wall time of \`true\` measured the same way)."
    echo
    echo "| machine | |"
    echo "|---|---|"
    machine_notes
    echo
    echo "| data | SHA-256 (first 16 hex digits) |"
    echo "|---|---|"
    printf '%s\n' "${data_notes[@]}"
    [[ -z $corpus_note ]] || { echo; echo "Mixed data: $corpus_note."; }
    echo
    summarise
    if [[ -n $small_sizes ]]; then
      echo
      echo "Small files (whole runs, $small_reps repetitions each, medians; no /usr/bin/time):"
      echo
      summarise_small
    fi
    if ((coder)) && [[ -s $work/coder.md ]]; then
      echo
      cat "$work/coder.md"
    fi
  } >"$md"
  cat "$md"
}

plot() {
  command -v gnuplot >/dev/null || return 0
  gnuplot -e "datafile='$work/plot.dat'; outfile='$work/throughput.png'; heading='Throughput, $(size_text) files, median of $reps'" \
    "$ROOT/bench/plot.gp" || { failures+=("gnuplot failed"); return 0; }
  note "plot: $work/throughput.png"
}

cleanup() {
  if [[ -n ${GNUPGHOME:-} && -d ${GNUPGHOME:-} ]] && command -v gpgconf >/dev/null; then
    gpgconf --homedir "$GNUPGHOME" --kill gpg-agent 2>/dev/null || true
  fi
  [[ -n ${files:-} && -d ${files:-} ]] || return 0
  if ((keep)); then note "kept the test files in $files"; else rm -rf -- "$files"; fi
}

main() {
  parse_args "$@"
  select_tools
  orv_commit=$(git -C "$ROOT" rev-parse --short HEAD 2>/dev/null || echo unknown)
  if has_tool orv && ((size > ORV_MAX_PLAIN)); then
    note "a container holds at most $MAX_PACKS packs ($ORV_MAX_PLAIN bytes); orv e may refuse $size bytes"
  fi
  mkdir -p "$work"
  work=$(realpath -- "$work")
  files=$(mktemp -d "$work/files.XXXXXX")
  logdir="$work/logs"
  mkdir -p "$logdir"
  rawcsv="$work/raw.csv"
  smallcsv="$work/small.csv"
  pin=()
  pin_count=0
  groups=""
  timefile="$logdir/time.txt"
  errfile="$logdir/stderr.txt"
  corpus_note=""
  detach=""
  if ( : </dev/tty ) 2>/dev/null; then detach=setsid; fi
  data_notes=()
  trap cleanup EXIT
  trap 'exit 130' INT
  trap 'exit 143' TERM
  cd "$files"
  make_data
  prepare_secrets
  measure_floor
  note "measuring: ${tools// /, }; data: ${kinds// /, }"
  run_all
  [[ -z $small_sizes ]] || run_small
  ((coder == 0)) || run_coder
  write_results
  plot
  note "results: $work/results.md, $work/results.csv, raw: $rawcsv"
  if ((${#failures[@]})); then
    note "${#failures[@]} failure(s):"
    printf '  %s\n' "${failures[@]}" >&2
    exit 1
  fi
  note "every command ran and every output round-tripped"
}

main "$@"
