#!/usr/bin/env bash
# Failure exit statuses of the real binary, each with its one-line message, and signals
# that end a run: nothing half-written is left behind.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_plain a.txt
printf 'x' > x.txt
mkdir outdir repdir
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:a.txt\r\nFILE_ENCODE=s:a.orv\r\n' > enc.cfg
"$ORV" e /i enc.cfg < /dev/null > enc.out 2>&1 || fail "setup encode"
code="$(code_in enc.out)"
cp a.orv bad.orv && printf 'z' >> bad.orv

# status | answers (\n separated) | arguments | last line of the output
cases=(
  "64||e /i none.cfg|Orvantis aborted. File param \`none.cfg\` ERROR"
  "64|   |i|Orvantis aborted. FILE_IN ERROR"
  "64|\nshort|d a.orv|Orvantis aborted. VLSI ERROR"
  "64|\n\n|e a.txt|Orvantis aborted. LOGIN ERROR"
  "64|$code\nalice\nabc|t a.orv|Orvantis aborted. PASSWORD ERROR (5 and more characters)"
  "1|\n\nalice\nsecret1\n|e none.txt|File: \`none.txt\` not found!"
  "2|\nalice\nsecret1\n|e a.txt outdir|File: \`outdir\` access error!|it is a directory"
  "4|$code\nalice\nwrong1|t a.orv|Authentication error: Login/Password!"
  "8||i x.txt|Version of the file: \`x.txt\` is incorrect or unknow file format!"
  "16||i bad.orv|File's data integrity error: \`bad.orv\`"
  "64|VLSI-MALFORMED-CODE-OF-32-CHARS!\nalice\nsecret1|t a.orv|Error (VLSI.Load) Не верный VLSI!|the VLSI code is 32 characters of the form \`123456 123456 VL12AB34C-QC 12345\`"
  "64||i a.orv /r repdir|File report \`repdir\` access denied: it is a directory"
  "64||i a.orv /s outdir|Log file \`outdir\` cannot be opened: it is a directory"
)
for c in "${cases[@]}"; do
  IFS='|' read -r status typed args message reason <<< "$c"
  # shellcheck disable=SC2086
  printf "$typed" | "$ORV" $args > out.txt 2>&1
  got=$?
  expect_eq "status of '$args'" "$status" "$got"
  # The message is the defined line; a reason, where there is one, is the line below it.
  if [[ -n "$reason" ]]; then
    expect_eq "message of '$args'" "$message" "$(tail -n 2 out.txt | head -n 1)"
    expect_eq "reason of '$args'" "$reason" "$(tail -n 1 out.txt)"
  else
    expect_eq "message of '$args'" "$message" "$(tail -n 1 out.txt)"
  fi
done

# A log that cannot be written (no room for it to grow): status 64 and a line naming the
# file. The screen goes through a pipe, which the size limit does not bind.
(ulimit -f 0; exec "$ORV" i a.orv --log full.log < /dev/null 2>&1) | tail -n 1 > full.out
expect_eq "status with a full log" 64 "${PIPESTATUS[0]}"
expect_eq "full log message" 'Log file `full.log` cannot be written: File too large' "$(cat full.out)"
# A device is no log: it is refused before anything is written to it.
"$ORV" i a.orv --log /dev/full < /dev/null > device.out 2>&1
expect_eq "status with a device as the log" 64 $?
expect_eq "device log message" 'Log file `/dev/full` cannot be opened: it is not a regular file; name a regular one' \
  "$(tail -n 1 device.out)"

# SIGTERM while a field waits for its answer: status 143, nothing written.
mkfifo answers
"$ORV" e a.txt new.orv < answers > field.out 2>&1 &
pid=$!
exec 3> answers
printf '\nalice\n' >&3
for _ in $(seq 1 100); do grep -q '^Enter Login:' field.out && break; sleep 0.05; done
kill -TERM "$pid"
wait "$pid"
expect_eq "SIGTERM in a field" 143 $?
exec 3>&-
expect_eq "SIGTERM message" "Orvantis aborted. Terminated (SIGTERM)" "$(tail -n 1 field.out)"
[[ -e new.orv ]] && fail "a container after SIGTERM in a field"

# SIGINT while the packs of a large file are coded: no container, no temporary file.
truncate -s 1000M huge.bin
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:huge.bin\r\nFILE_ENCODE=s:huge.orv\r\n' > huge.cfg
"$ORV" e /i huge.cfg < /dev/null > packs.out 2>&1 &
pid=$!
for _ in $(seq 1 200); do grep -q '^Encoding file' packs.out && break; sleep 0.05; done
kill -INT "$pid"
wait "$pid"
expect_eq "SIGINT while coding" 130 $?
expect_eq "SIGINT message" "Orvantis aborted. Interrupted (Ctrl-C)" "$(tail -n 1 packs.out)"
leftovers="$(find . -name '*orv-tmp*' -o -name 'huge.orv')"
expect_eq "files left after SIGINT" "" "$leftovers"

finish
