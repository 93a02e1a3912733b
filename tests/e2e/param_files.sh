#!/usr/bin/env bash
# Parameter files (--credentials, --input-data) as an unlucky or a hostile place hands
# them over: a device or a huge sparse file ends the run at once with 64 and little
# memory; a FIFO without a writer, or a FIFO or pipe whose writer holds its data back,
# gives way to SIGINT, SIGTERM and SIGHUP at once; another user's file is refused, and so
# is root's decode onto a file another user planted in a shared directory.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_keyed_container
"$ORV" t --credentials key.cfg -- notes.orv < /dev/null > test.out 2>&1
expect_eq "setup: the credentials file opens the container" 0 $?

# 1. Too large to be a parameter file: refused with its reason before anything is written,
# in well under a second (the timeout only guards the script), with the address space
# held to 512 MiB where the build can run so (a sanitizer's reservations cannot).
memory_kib=$((512 * 1024))
plain_build=0
if (ulimit -v "$memory_kib"; exec "$ORV" --version) > /dev/null 2>&1; then
  plain_build=1
  bounded() { (ulimit -v "$memory_kib"; exec "$@"); }
else
  echo "memory limit: this build does not run under ulimit -v, so none is set"
  bounded() { "$@"; }
fi
truncate -s 100G huge.cfg
reason="ERROR: larger than 1 MiB, more than a parameter file holds"
for name in /dev/zero huge.cfg; do
  bounded timeout 30 "$ORV" t --credentials "$name" --log big.log -- notes.orv < /dev/null > big.out 2>&1
  expect_eq "$name as credentials: status" 64 $?
  expect_eq "$name as credentials: message" \
    "Orvantis aborted. File credentials \`$name\` $reason" "$(tail -n 1 big.out)"
  bounded timeout 30 "$ORV" d --input-data "$name" --log big.log < /dev/null > big.out 2>&1
  expect_eq "$name as input data: status" 64 $?
  expect_eq "$name as input data: message" \
    "Orvantis aborted. File param \`$name\` $reason" "$(tail -n 1 big.out)"
done

# 2. Held parameter files. The signal is sent once the run catches it (its handler is in
# /proc/PID/status) and holds the FIFO open: then the run is in its open or its wait.
catches() { # PID SIGNAL
  local mask
  mask="$(sed -n 's/^SigCgt:[[:space:]]*//p' "/proc/$1/status" 2>/dev/null)"
  [[ -n "$mask" ]] && (((16#$mask >> ($2 - 1)) & 1))
}
holds() { # PID FILE
  local fd
  for fd in /proc/"$1"/fd/*; do
    [[ "$(readlink "$fd" 2>/dev/null)" == "$2" ]] && return 0
  done
  return 1
}
mkfifo held.fifo
writer=""
stop_writer() {
  [[ -n "$writer" ]] && kill "$writer" 2>/dev/null && wait "$writer" 2>/dev/null
  writer=""
}
cleanup_hooks+=("stop_writer")
for signal in INT TERM HUP; do
  signo="$(kill -l "$signal")"
  case $signal in
    INT) want="Orvantis aborted. Interrupted (Ctrl-C)" ;;
    TERM) want="Orvantis aborted. Terminated (SIGTERM)" ;;
    HUP) want="Orvantis aborted. Hung up (SIGHUP)" ;;
  esac
  # none: a FIFO no one writes to; held: a FIFO whose writer gave the login and waits;
  # stdin: the same FIFO as standard input behind "-".
  for kind in none held stdin; do
    what="SIG$signal with the credentials $kind"
    if [[ $kind != none ]]; then
      sh -c 'head -c 16 key.cfg; exec sleep 60' > held.fifo &
      writer=$!
    fi
    if [[ $kind == stdin ]]; then
      "$ORV" t --credentials - -- notes.orv < held.fifo > held.out 2>&1 &
    else
      "$ORV" t --credentials held.fifo -- notes.orv < /dev/null > held.out 2>&1 &
    fi
    pid=$!
    for _ in $(seq 1 500); do
      catches "$pid" "$signo" && holds "$pid" "$WORK/held.fifo" && break
      sleep 0.01
    done
    sleep 0.1
    kill "-$signal" "$pid"
    # A run that did not end at once is ended here, so the status shows it.
    for _ in $(seq 1 1000); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.01
    done
    kill -KILL "$pid" 2>/dev/null
    wait "$pid"
    status=$?
    stop_writer
    expect_eq "$what: status" "$((128 + signo))" "$status"
    expect_eq "$what: message" "$want" "$(tail -n 1 held.out)"
  done
done

# 3. An open that fails names the system's reason: with few descriptors allowed, each of
# the input-data file, the log and the report meets "Too many open files" at some limit,
# and none of them is refused without a reason.
# A sanitizer build needs descriptors of its own to start, so it is not run so.
cp key.cfg data.cfg
printf 'FILE_ENCODE=s:notes.orv\r\n' >> data.cfg
fd_cases=(input-data log report)
if [[ $plain_build -eq 0 ]]; then
  echo "too many open files: this build needs descriptors of its own, skipped"
  fd_cases=()
fi
for what in "${fd_cases[@]}"; do
  case $what in
    input-data) args=(t --input-data data.cfg) pattern='File param `data.cfg` ERROR' ;;
    log) args=(i notes.orv --log fd.log) pattern='Log file `fd.log` cannot be opened' ;;
    report) args=(i notes.orv --report fd.cfg) pattern='File report `fd.cfg` access denied' ;;
  esac
  named=0
  for limit in 3 4 5 6 7 8; do
    sh -c 'ulimit -n "$1"; shift; exec "$@"' _ "$limit" "$ORV" "${args[@]}" < /dev/null > fd.out 2>&1
    line="$(tail -n 1 fd.out)"
    [[ "$line" == *"$pattern"* ]] || continue
    if [[ "$line" == *"$pattern: Too many open files" ]]; then
      named=1
    else
      fail "$what under ulimit -n $limit: no reason: $line"
    fi
  done
  expect_eq "$what: refused for too many open files at some limit" 1 "$named"
done

# 4. Another user's parameter file is refused, a FIFO or a regular file, whoever runs
# orv; root's file and the user's own pipes are the user's. As two users where this runs
# as root with setpriv.
if [[ $(id -u) -ne 0 ]] || ! command -v setpriv > /dev/null; then
  echo "another user's files: not root or no setpriv, skipped"
  finish
fi
as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
as_other=(setpriv --reuid=65533 --regid=65533 --clear-groups)
chmod 711 "$WORK"
chmod 644 notes.orv key.cfg
mkdir -m 1777 shared
(umask 0; "${as_other[@]}" cp key.cfg shared/her.cfg; "${as_other[@]}" mkfifo shared/her.fifo)
cp key.cfg shared/her.data
printf 'FILE_ENCODE=s:%s/notes.orv\r\n' "$WORK" >> shared/her.data
chown 65533:65533 shared/her.data
foreign="access denied! It belongs to another user: use a file of your own"
for runner in user root; do
  run_as=()
  [[ $runner == user ]] && run_as=("${as_user[@]}")
  for file in shared/her.cfg shared/her.fifo; do
    timeout 30 "${run_as[@]}" "$ORV" t --credentials "$file" -- notes.orv < /dev/null > her.out 2>&1
    expect_eq "$runner with $file: status" 64 $?
    expect_eq "$runner with $file: message" \
      "Orvantis aborted. File credentials \`$file\` $foreign" "$(tail -n 1 her.out)"
  done
  timeout 30 "${run_as[@]}" "$ORV" t --input-data shared/her.data < /dev/null > her.out 2>&1
  expect_eq "$runner with her input data: status" 64 $?
  expect_eq "$runner with her input data: message" \
    "Orvantis aborted. File param \`shared/her.data\` $foreign" "$(tail -n 1 her.out)"
done
"${as_user[@]}" "$ORV" t --credentials key.cfg -- notes.orv < /dev/null > root-file.out 2>&1
expect_eq "user with root's credentials file" 0 $?
"${as_user[@]}" bash -c '"$1" t --credentials <(cat key.cfg) -- notes.orv' _ "$ORV" \
  < /dev/null > substituted.out 2>&1
expect_eq "user with process substitution" 0 $?
"${as_user[@]}" bash -c 'cat key.cfg | "$1" t --credentials - -- notes.orv' _ "$ORV" \
  > piped.out 2>&1
expect_eq "user with a pipe as standard input" 0 $?
# A pipe that another user's process made is the user's all the same when it is handed
# over as standard input, as a pipe into "sudo orv" is: here root runs orv on a pipe
# that uid 65533 made.
if command -v python3 > /dev/null; then
  python3 -c '
import os, subprocess, sys
os.seteuid(65533)
r, w = os.pipe()
os.seteuid(0)
os.write(w, open("key.cfg", "rb").read())
os.close(w)
sys.exit(subprocess.call(sys.argv[1:], stdin=r, stdout=subprocess.DEVNULL))
' "$ORV" t --credentials - -- notes.orv
  expect_eq "root with a pipe another user made" 0 $?
else
  echo "a pipe another user made: no python3 to make one, skipped"
fi

# An unreadable file names the system's reason.
cp key.cfg locked.cfg
chmod 000 locked.cfg
"${as_user[@]}" "$ORV" t --credentials locked.cfg -- notes.orv < /dev/null > locked.out 2>&1
expect_eq "unreadable credentials: status" 64 $?
expect_eq "unreadable credentials: message" \
  "Orvantis aborted. File credentials \`locked.cfg\` ERROR: Permission denied" \
  "$(tail -n 1 locked.out)"

# 5. Root decoding with --force onto a file another user planted in the shared directory:
# refused as the kernel refuses root's open of it, the file hers and as it was.
(umask 0; "${as_other[@]}" sh -c 'printf "hers\n" > shared/planted.txt')
"$ORV" d --credentials key.cfg --force -- notes.orv shared/planted.txt < /dev/null > planted.out 2>&1
expect_eq "decode onto a planted file: status" 2 $?
expect_eq "decode onto a planted file: the file" "65533 666 hers" \
  "$(stat -c '%u %a' shared/planted.txt) $(cat shared/planted.txt)"
grep -qF "\`shared/planted.txt\` is another user's file in a shared directory, not replaced" planted.out ||
  fail "decode onto a planted file: message: $(tail -n 1 planted.out)"
[[ -z "$(find shared -name '*.orv-tmp-*')" ]] || fail "decode onto a planted file: temporary file left"

finish
