#!/usr/bin/env bash
# Faults during real runs of the binary: a write that fails part-way, an input that
# shrinks or vanishes, SIGINT, SIGTERM and SIGKILL during encode and decode of a large
# file. After each the target is as it was before the run, no temporary file is left
# (after SIGKILL exactly the one the manual names), and the run ends with the documented
# message and exit status.
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/lib.sh"

readonly big_size=$((256 * 1024 * 1024))  # 16384 packs of data that does not compress
readonly before="the target as it was before the run"

mkdir out
printf '%s\n' "$before" > before.txt
answers() { printf '%s\na\nbbbbb\n' "$code" > answers.txt; }

# encode_cfg NAME PLAIN CONTAINER: an input-data file that encodes without prompts.
encode_cfg() {
  printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:%s\r\nFILE_ENCODE=s:%s\r\n' "$2" "$3" > "$1"
}

# The container of a large file, and its code, for the decode cases. Random bytes, since
# zeros code so fast that a run could end before the poll below stops it.
head -c "$big_size" /dev/urandom > big.bin
encode_cfg big.cfg big.bin big.orv
"$ORV" e /i big.cfg < /dev/null 2>&1 | tail -n 40 > big.out
code="$(code_in big.out)"
[[ ${#code} -eq 32 ]] || { echo "setup: no code from encoding big.bin" >&2; exit 1; }
answers

# Each run replaces an existing target on purpose: --force, since no one is asked.
# What stands where a run writes: for an encode a container, as encode replaces nothing
# else; for a decode a plain file.
encode_cfg before.cfg before.txt before.orv
"$ORV" e /i before.cfg /r before.rep < /dev/null > /dev/null 2>&1 || fail "the container that stands in the way"
target_before() {
  if [[ "$1" == *.orv || "$1" == *-encode.target ]]; then echo before.orv; else echo before.txt; fi
}
reset_target() { cp "$(target_before "$1")" "$1"; }

expect_untouched() {
  cmp -s "$(target_before "$1")" "$1" || fail "$2: the existing target was changed"
}

temp_files() { find . -name '.*.orv-tmp-*' | sort; }

expect_no_temp() {
  local left
  left="$(temp_files)"
  [[ -z "$left" ]] || fail "$1: temporary file left: $left"
}

# start_stopped IN OUT ORV ARGS...: starts the binary itself (so $pid is its own) with its
# input from IN and its output in OUT, and stops it with SIGSTOP once it reports that its
# pack loop begins (off a terminal the per-pack lines are left out), while its result is
# still being written.
# The run is held to one CPU, so that its pack loop lasts long enough to be caught.
one_cpu=()
if command -v taskset > /dev/null 2>&1; then
  one_cpu=(taskset -c "$(taskset -cp $$ | sed 's/.*: //; s/[-,].*//')")
fi
start_stopped() {
  local in="$1" out="$2"
  shift 2
  "${one_cpu[@]}" "$@" < "$in" > "$out" 2>&1 &
  pid=$!
  for _ in $(seq 1 2000); do
    grep -Eq '^(En|De)coding file' "$out" 2>/dev/null && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.01
  done
  kill -STOP "$pid"
  if [[ -z "$(temp_files)" ]]; then
    fail "$out: stopped without a temporary file (the run was not in its pack loop)"
  fi
}

# finish_run: lets the stopped run go on and collects its exit status in $status.
finish_run() {
  kill -CONT "$pid"
  wait "$pid"
  status=$?
}

# start_op OP TARGET OUT: encode big.bin or decode big.orv into TARGET, stopped mid-run.
start_op() {
  if [[ $1 == encode ]]; then
    local cfg="${2##*/}.cfg"  # a key value cannot hold "/"
    encode_cfg "$cfg" big.bin "$2"
    start_stopped /dev/null "$3" "$ORV" e /i "$cfg" --force
  else
    start_stopped answers.txt "$3" "$ORV" d big.orv "$2" --force
  fi
}

# 1. A write that fails part-way: the file size limit stops the output after 1 MiB; orv
# ignores SIGXFSZ itself, so the write returns EFBIG and the run ends with a write error.
# The pipe keeps the screen output unlimited.
head -c $((8 * 1024 * 1024)) /dev/urandom > random.bin
encode_cfg random.cfg random.bin random.orv
"$ORV" e /i random.cfg < /dev/null 2>&1 | tail -n 40 > random.out
random_code="$(code_in random.out)"
limited() { (ulimit -f 1024; exec "$@"); }

encode_cfg limited.cfg random.bin out/limited.orv
reset_target out/limited.orv
limited "$ORV" e /i limited.cfg --force < /dev/null 2>&1 | tail -n 1 > limited-e.out
expect_eq "encode past the size limit: status" 64 "${PIPESTATUS[0]}"
expect_eq "encode past the size limit: message" \
  "Write error on \`out/limited.orv\`: File too large" "$(cat limited-e.out)"
expect_untouched out/limited.orv "encode past the size limit"
expect_no_temp "encode past the size limit"

reset_target out/limited.bin
printf '%s\na\nbbbbb\n' "$random_code" |
  limited "$ORV" d random.orv out/limited.bin --force 2>&1 | tail -n 1 > limited-d.out
expect_eq "decode past the size limit: status" 64 "${PIPESTATUS[1]}"
expect_eq "decode past the size limit: message" \
  "Write error on \`out/limited.bin\`: File too large" "$(cat limited-d.out)"
expect_untouched out/limited.bin "decode past the size limit"
expect_no_temp "decode past the size limit"

# 2. An input that shrinks during the run: encode reports a read error, decode finds the
# container shorter than its heads say (damaged data).
cp big.bin shrink.bin
encode_cfg shrink.cfg shrink.bin out/shrink.orv
reset_target out/shrink.orv
start_stopped /dev/null shrink-e.out "$ORV" e /i shrink.cfg --force
truncate -s 1M shrink.bin
finish_run
expect_eq "encode of a shrinking file: status" 64 "$status"
expect_eq "encode of a shrinking file: message" \
  "Read error on \`shrink.bin\`: the file became shorter while it was read" \
  "$(tail -n 1 shrink-e.out)"
expect_untouched out/shrink.orv "encode of a shrinking file"
expect_no_temp "encode of a shrinking file"

cp big.orv shrink.orv
reset_target out/shrink.bin
start_stopped answers.txt shrink-d.out "$ORV" d shrink.orv out/shrink.bin --force
truncate -s 1M shrink.orv
finish_run
expect_eq "decode of a shrinking container: status" 16 "$status"
expect_eq "decode of a shrinking container: message" \
  "File's data integrity error: \`shrink.orv\`" "$(tail -n 1 shrink-d.out)"
expect_untouched out/shrink.bin "decode of a shrinking container"
expect_no_temp "decode of a shrinking container"

# An input removed during the run is still read through the open file: the run succeeds.
cp big.bin vanish.bin
encode_cfg vanish.cfg vanish.bin out/vanish.orv
start_stopped /dev/null vanish.out "$ORV" e /i vanish.cfg
rm vanish.bin
finish_run
expect_eq "encode of a removed file: status" 0 "$status"
vanish_code="$(code_in vanish.out)"
printf '%s\na\nbbbbb\n' "$vanish_code" | "$ORV" t out/vanish.orv > vanish-t.out 2>&1
expect_eq "test of the container of a removed file" 0 $?
expect_no_temp "encode of a removed file"
rm -f out/vanish.orv

# 3. Every signal that would end the process, during encode and decode: the run unwinds
# at the next pack with 128 + the signal's number.
for signal in INT TERM QUIT HUP USR1 USR2 ALRM VTALRM PROF; do
  want_status=$((128 + $(kill -l "$signal")))
  case $signal in
    INT) want_message="Orvantis aborted. Interrupted (Ctrl-C)" ;;
    TERM) want_message="Orvantis aborted. Terminated (SIGTERM)" ;;
    QUIT) want_message="Orvantis aborted. Quit (SIGQUIT)" ;;
    HUP) want_message="Orvantis aborted. Hung up (SIGHUP)" ;;
    *) want_message="Orvantis aborted. Stopped by SIG$signal" ;;
  esac
  for op in encode decode; do
    target="out/$signal-$op.target"
    reset_target "$target"
    start_op "$op" "$target" "$signal-$op.out"
    kill "-$signal" "$pid"
    finish_run
    expect_eq "SIG$signal during $op: status" "$want_status" "$status"
    expect_eq "SIG$signal during $op: message" "$want_message" "$(tail -n 1 "$signal-$op.out")"
    expect_untouched "$target" "SIG$signal during $op"
    expect_no_temp "SIG$signal during $op"
  done
done

# 4. SIGKILL during encode and decode: nothing can run, so the target is untouched and the
# temporary file stays beside it as ".<target name>.orv-tmp-XXXXXX".
for op in encode decode; do
  target="out/kill-$op.target"
  reset_target "$target"
  start_op "$op" "$target" "kill-$op.out"
  kill -KILL "$pid"
  wait "$pid" 2>/dev/null
  expect_eq "SIGKILL during $op: status" 137 $?
  expect_untouched "$target" "SIGKILL during $op"
  left="$(temp_files)"
  [[ "$left" =~ ^\./out/\.kill-$op\.target\.orv-tmp-[A-Za-z0-9]{6}$ ]] ||
    fail "SIGKILL during $op: expected one temporary file beside the target, found [$left]"
  rm -f $left
done

# 5. Crash signals during encode: the temporary file is removed before the process dies
# of the signal. A sanitizer build would report such a signal itself and exit 1; it is
# told to leave these signals alone (a plain build ignores the setting).
saved_asan_options="${ASAN_OPTIONS-}"
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}handle_segv=0:handle_sigbus=0:handle_abort=0"
for signal in SEGV BUS ABRT; do
  target="out/crash-$signal.orv"
  reset_target "$target"
  start_op encode "$target" "crash-$signal.out"
  kill "-$signal" "$pid"
  finish_run
  expect_eq "SIG$signal during encode: status" "$((128 + $(kill -l "$signal")))" "$status"
  expect_untouched "$target" "SIG$signal during encode"
  expect_no_temp "SIG$signal during encode"
done
export ASAN_OPTIONS="$saved_asan_options"

# 6. Closed standard descriptors: no file of the run takes their numbers, so the screen
# text goes nowhere and the container and the plain file come out whole.
encode_cfg closed.cfg random.bin closed.orv
"$ORV" e /i closed.cfg /r closed.rsp <&- >&- 2>&-
expect_eq "encode with descriptors 0-2 closed: status" 0 $?
expect_eq "encode with descriptors 0-2 closed: size" "$(stat -c %s random.orv)" "$(stat -c %s closed.orv)"
closed_code="$(report_code closed.rsp)"
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nVLSI=s:%s\r\nFILE_ENCODE=s:closed.orv\r\nFILE_DECODE=s:closed.bin\r\n' \
  "$closed_code" > closed-d.cfg
"$ORV" t /i closed-d.cfg <&- >&-
expect_eq "test of that container: status" 0 $?
"$ORV" d /i closed-d.cfg <&- >&- 2>&-
expect_eq "decode with descriptors 0-2 closed: status" 0 $?
cmp -s random.bin closed.bin || fail "decode with descriptors 0-2 closed: the plain file differs"

# 7. A link planted in a shared sticky directory while another user's encode runs: never
# followed, nothing replaced, status 2. As two users where this runs as root with
# setpriv; otherwise both sides are this user, which runs the same race.
as_victim=() as_other=()
if [[ $(id -u) -eq 0 ]] && command -v setpriv > /dev/null; then
  as_victim=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  as_other=(setpriv --reuid=65533 --regid=65533 --clear-groups)
  chmod 711 "$WORK"
else
  echo "two-user race: not root or no setpriv, so one user plays both sides"
fi
mkdir -m 1777 shared
mkdir -m 700 private
printf 'private notes\n' > private/notes
chmod 644 big.bin
[[ ${#as_victim[@]} -gt 0 ]] && chown 65534:65534 private private/notes
encode_cfg race.cfg "$WORK/big.bin" "$WORK/shared/big.orv"
chmod 644 race.cfg
start_stopped /dev/null race.out "${as_victim[@]}" "$ORV" e /i race.cfg
if [[ ${#as_victim[@]} -gt 0 ]]; then
  # 8. The run is non-dumpable: its /proc files belong to root, not to the user it runs as.
  expect_eq "owner of a running encode's /proc status" root "$(stat -c %U "/proc/$pid/status")"
fi
"${as_other[@]}" ln -s "$WORK/private/notes" shared/big.orv
finish_run
expect_eq "link planted during encode: status" 2 "$status"
expect_eq "link planted during encode: victim" "private notes" "$(cat private/notes)"
[[ -L shared/big.orv ]] || fail "link planted during encode: the link itself was replaced"
expect_no_temp "link planted during encode"
# The reason, below the message, is longer than a screen line: joined again before it is
# compared.
race_message="$(tail -n 3 race.out | tr -d '\n')"
[[ "$race_message" == *"access error!File \`$WORK/shared/big.orv\` was replaced"* ]] ||
  fail "link planted during encode: message: $race_message"

# A link another user planted there before the run is not followed either, not even
# with --force: status 2, the file it points to untouched.
if [[ ${#as_victim[@]} -gt 0 ]]; then
  "${as_other[@]}" ln -s "$WORK/private/notes" shared/early.orv
  encode_cfg early.cfg "$WORK/random.bin" "$WORK/shared/early.orv"
  chmod 644 early.cfg random.bin
  "${as_victim[@]}" "$ORV" e /i early.cfg --force < /dev/null > early.out 2>&1
  expect_eq "link planted before encode: status" 2 $?
  expect_eq "link planted before encode: victim" "private notes" "$(cat private/notes)"
  expect_no_temp "link planted before encode"
fi

# 9. Log and report files planted in a shared directory: a link is never followed, a file
# of another user is neither emptied nor read, and the run ends at once with status 64
# and a line naming the file and the reason; a world-readable file of the user's own is
# made 0600. The report goes through a temporary file, so a failed write keeps the old.
printf 'private notes\n' > victim.txt
cp big.cfg planted.cfg
# expect_refused WHAT FILE MESSAGE ORV-ARGS...: the run ends with MESSAGE, FILE unchanged.
expect_refused() {
  local what="$1" file="$2" message="$3" before_state
  shift 3
  before_state="$(stat -c '%U %a %s' "$file"; cat "$file")"
  "$ORV" "$@" < /dev/null > refused.out 2>&1
  expect_eq "$what: status" 64 $?
  expect_eq "$what: message" "$message" "$(tail -n 1 refused.out)"
  expect_eq "$what: the file" "$before_state" "$(stat -c '%U %a %s' "$file"; cat "$file")"
  [[ -e planted.orv ]] && fail "$what: the run went on and wrote a container"
}
encode_cfg planted.cfg big.bin planted.orv
ln -s victim.txt link.log
expect_refused "log that is a link" victim.txt \
  'Log file `link.log` cannot be opened: it is a symbolic link; name its target' \
  e /i planted.cfg --log link.log
ln -s victim.txt link.cfg
expect_refused "report that is a link" victim.txt \
  'File report `link.cfg` access denied: it is a symbolic link; name its target' \
  e /i planted.cfg --report link.cfg
if [[ $(id -u) -eq 0 ]] && command -v setpriv > /dev/null; then
  # Another user's files, made with umask 0 as a second user would.
  (umask 0; setpriv --reuid=65533 --regid=65533 --clear-groups touch shared/their.log shared/their.cfg)
  expect_refused "log of another user" shared/their.log \
    'Log file `shared/their.log` cannot be opened: owned by another user; remove it' \
    e /i planted.cfg --log shared/their.log
  expect_refused "report of another user" shared/their.cfg \
    'File report `shared/their.cfg` access denied: owned by another user; remove it' \
    e /i planted.cfg --report shared/their.cfg
else
  echo "files of another user: not root or no setpriv, skipped"
fi
printf 'an old report\r\n' > own.cfg
printf 'an old log\r\n' > own.log
chmod 644 own.cfg own.log
"$ORV" i big.orv --report own.cfg --log own.log < /dev/null > own.out 2>&1
expect_eq "own world-readable report and log: status" 0 $?
expect_file_mode own.cfg 600
expect_file_mode own.log 600
grep -q '^FILE_ENCODE=s:big.orv' own.cfg || fail "own report: not rewritten"
cp own.cfg own.before
(ulimit -f 0; exec "$ORV" i big.orv --report own.cfg < /dev/null 2>&1) | tail -n 1 > own-limited.out
expect_eq "report past the size limit: status" 64 "${PIPESTATUS[0]}"
expect_eq "report past the size limit: message" \
  'File report `own.cfg` access denied: File too large' "$(cat own-limited.out)"
cmp -s own.before own.cfg || fail "report past the size limit: the old report was changed"
expect_no_temp "report past the size limit"

# 10. A stored name with escape sequences reaches the log in caret form, so showing the
# log cannot drive the terminal; the log's CR LF line ends stay.
evil=$'evil\e[2J\e]0;owned\a.txt'
printf 'plain\n' > "$evil"
encode_cfg evil.cfg "$evil" evil.orv
"$ORV" e /i evil.cfg /r evil.rsp --log evil-e.log < /dev/null > evil.out 2>&1
expect_eq "encode of a name with escapes: status" 0 $?
evil_code="$(report_code evil.rsp)"
printf '%s\na\nbbbbb\n' "$evil_code" | "$ORV" d evil.orv evil.bin --log evil-d.log > evil-d.out 2>&1
expect_eq "decode of a name with escapes: status" 0 $?
for log in evil-e.log evil-d.log; do
  [[ "$(tr -d '\r\n' < "$log" | tr -d '[:print:]' | wc -c)" -eq 0 ]] ||
    fail "$log: control bytes other than CR LF"
  grep -qF 'evil^[[2J^[]0;owned^G.txt' "$log" || fail "$log: the name is not in caret form"
  [[ "$(grep -c $'\r$' "$log")" -eq "$(wc -l < "$log")" ]] || fail "$log: a line without CR LF"
done
grep -qF ' --> FILE_OUT:      evil^[[2J' evil-d.log || fail "decode log: the stored name line"

finish
