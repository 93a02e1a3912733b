#!/usr/bin/env bash
# Many files in one run (--each): one set of credentials and one new code for every
# container, one line per file, a summary, and a status that tells what went wrong;
# a failing file never stops the others, and nothing is written for a refused batch.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Four files of three kinds: text, random bytes over several packs, long runs of one byte.
make_plain notes.txt
head -c 50000 /dev/urandom > data.bin
head -c 70000 /dev/zero > zeros.img
printf 'short text\n' > a.2024.txt
for f in notes.txt data.bin zeros.img a.2024.txt; do cp "$f" "$f.orig"; done
enc_answers=$'\nAlice\nsecret1\nweekly\n'

printf '%s' "$enc_answers" | "$ORV" e --each notes.txt data.bin zeros.img a.2024.txt \
  --log run.log --report batch.cfg > enc.out 2>&1
expect_eq "encode status" 0 $?
expect_eq "encode summary" "4 files: 4 done" "$(grep -a 'files:' enc.out)"
expect_eq "one line per file" "notes.txt: done -> notes.txt.orv" "$(grep -a '^notes.txt:' enc.out)"
expect_eq "asked once" 1 "$(grep -ac 'Enter Login:' enc.out)"
expect_eq "code shown once, as a single run shows it" 1 "$(grep -ac '^   VLSI: ' enc.out)"
code="$(report_code batch.cfg)"
expect_eq "code length" 32 "${#code}"
expect_file_mode batch.cfg 600
expect_eq "report file lines" 4 "$(grep -ac '^# .*: done -> ' batch.cfg)"
expect_eq "report summary" "# 4 files: 4 done" "$(tail -n 1 batch.cfg | tr -d '\r')"
expect_eq "one log" 1 "$(grep -ac 'Start session' run.log)"
expect_eq "every run logged" 4 "$(grep -ac 'ENCODE Starting' run.log)"
# Each container opens with the one code, in a single run, and gives its file back.
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nVLSI=s:%s\r\n' "$code" > key.cfg
chmod 600 key.cfg
for f in notes.txt data.bin zeros.img a.2024.txt; do
  "$ORV" d --credentials key.cfg -- "$f.orv" "$f.single" < /dev/null > single.out 2>&1
  expect_eq "single decode of $f.orv" 0 $?
  cmp -s "$f.single" "$f.orig" || fail "$f: decoded differs"
done
# Each file's log lines are a single run's, the date and time apart, also for files coded
# side by side (the first runs alone, the other three on the pool).
printf 'one\n' > log1.txt && make_plain log2.txt && printf 'three\n' > log3.txt && cp log1.txt log4.txt
"$ORV" e --credentials key.cfg --log single.log -- log2.txt single.orv < /dev/null > /dev/null 2>&1
"$ORV" e -m --credentials key.cfg --log batch.log log1.txt log2.txt log3.txt log4.txt \
  < /dev/null > /dev/null 2>&1
expect_eq "log in the given order" "log1.txt log2.txt log3.txt log4.txt" \
  "$(sed -n 's/^FILE_IN: *//p' batch.log | tr -d '\r' | tr '\n' ' ' | sed 's/ $//')"
undated() { grep -av -e '-- Start session --' -e '-- Finish session --' -e 'DATE_CREATE' \
  -e 'TIME_CREATE' -e '^files:' -e ' files: ' | tr -d '\r' | grep -av '^$'; }
second_run="$(awk '/^ENCODE Starting/ { n++ } n == 2' batch.log | undated)"
expect_eq "a file's log lines" "$(undated < single.log)" "$second_run"

# The batch report, with its password line added, is a later run's input data.
printf 'PASSWORD=s:secret1\r\n' >> batch.cfg
"$ORV" t -m --input-data batch.cfg -- notes.txt.orv data.bin.orv zeros.img.orv a.2024.txt.orv \
  < /dev/null > tdata.out 2>&1
expect_eq "test from the report" 0 $?
expect_eq "test from the report summary" "4 files: 4 done" "$(grep -a 'files:' tdata.out)"

# Without a report the new code is shown once, after every file.
mkdir shown && cp notes.txt a.2024.txt shown/
printf '%s' "$enc_answers" | "$ORV" e -m shown/notes.txt shown/a.2024.txt > shown.out 2>&1
expect_eq "shown status" 0 $?
expect_eq "code shown once" 1 "$(grep -ac '^   VLSI: ' shown.out)"
expect_eq "code after the summary" "2 files: 2 done" \
  "$(grep -a -B3 '^   VLSI: ' shown.out | grep -a 'files:')"

# d --each: each to its stored name, beside its container.
mkdir out && mv notes.txt.orv data.bin.orv out/
rm -f notes.txt data.bin
"$ORV" d -m --credentials key.cfg out/notes.txt.orv out/data.bin.orv zeros.img.orv \
  < /dev/null > dec.out 2>&1
expect_eq "decode status" 2 $?  # zeros.img exists: kept without --force
cmp -s out/notes.txt notes.txt.orig || fail "out/notes.txt differs"
cmp -s out/data.bin data.bin.orig || fail "out/data.bin differs"
[[ -e notes.txt ]] && fail "decode wrote into the current directory"
expect_eq "kept line" \
  'zeros.img.orv: refused: File: `zeros.img` access error! It exists: give --force to replace it' \
  "$(grep -a '^zeros.img.orv:' dec.out)"
expect_eq "decode summary" "3 files: 2 done, 1 refused (zeros.img.orv)" "$(grep -a 'files:' dec.out)"
cmp -s zeros.img zeros.img.orig || fail "zeros.img changed"

# t --each: the damaged one is named and gives its bit, the others pass.
cp zeros.img.orv cut.orv && truncate -s -5 cut.orv
"$ORV" t -m --credentials key.cfg out/notes.txt.orv cut.orv a.2024.txt.orv < /dev/null > test.out 2>&1
expect_eq "test status" 16 $?
expect_eq "test summary" "3 files: 2 done, 1 damaged (cut.orv)" "$(grep -a 'files:' test.out)"
expect_eq "test passes the others" "a.2024.txt.orv: done" "$(grep -a '^a.2024.txt.orv:' test.out)"
# Statuses add up: a missing file and a damaged one give 1 | 16.
"$ORV" t -m --credentials key.cfg cut.orv nothing.orv a.2024.txt.orv < /dev/null > or.out 2>&1
expect_eq "or of the statuses" 17 $?

# Salvage per file: the damaged one is found, the status is plain test's.
cp out/data.bin.orv hurt.orv && printf 'ZZZZ' | dd of=hurt.orv bs=1 seek=2000 conv=notrunc 2> /dev/null
"$ORV" t -m --salvage --credentials key.cfg hurt.orv a.2024.txt.orv < /dev/null > salv.out 2>&1
expect_eq "salvage status" 4 $?
expect_eq "salvage line" "hurt.orv: denied: salvage found damaged packs" "$(grep -a '^hurt.orv:' salv.out)"

# i --each needs no credentials and asks nothing.
"$ORV" i -m out/notes.txt.orv a.2024.txt.orv < /dev/null > info.out 2>&1
expect_eq "info status" 0 $?
grep -aq '^a.2024.txt.orv: done: a.2024.txt, .*, "weekly"$' info.out ||
  fail "info line: $(grep -a '^a.2024.txt.orv:' info.out)"
grep -aq 'Enter' info.out && fail "info asked for something"

# One existing container is kept without --force while the others are done; --force
# replaces it.
printf 'one\n' > one.txt && printf 'two\n' > two.txt && printf 'old\n' > two.txt.orv
"$ORV" e -m --credentials key.cfg one.txt two.txt < /dev/null > exist.out 2>&1
expect_eq "existing status" 2 $?
expect_eq "existing kept" "old" "$(cat two.txt.orv)"
[[ -s one.txt.orv ]] || fail "one.txt.orv not made beside the kept one"
# --quiet keeps a failing file's line and the summary, on standard error.
rm one.txt.orv
"$ORV" e -m -q --credentials key.cfg one.txt two.txt < /dev/null > quiet.out 2> quiet.err
expect_eq "quiet, one kept: status" 2 $?
expect_eq "quiet, one kept: standard output" 0 "$(wc -c < quiet.out)"
expect_eq "quiet, one kept: standard error" \
  "two.txt: refused: File: \`two.txt.orv\` access error! Not a container: encode replaces only containers
2 files: 1 done, 1 refused (two.txt)" "$(cat quiet.err)"
# --force replaces a container, never a file that is not one.
"$ORV" e -m -f --credentials key.cfg one.txt two.txt < /dev/null > forced.out 2>&1
expect_eq "forced over a plain file: status" 2 $?
expect_eq "forced over a plain file: kept" "old" "$(cat two.txt.orv)"
grep -aq '^two.txt: refused: .*Not a container: encode replaces only containers$' forced.out ||
  fail "forced over a plain file: $(grep -a '^two.txt:' forced.out)"
rm two.txt.orv
"$ORV" e --credentials key.cfg -- one.txt two.txt.orv < /dev/null > /dev/null 2>&1
old_sum="$(md5sum < two.txt.orv)"
"$ORV" e -m -f --credentials key.cfg one.txt two.txt < /dev/null > forced.out 2>&1
expect_eq "forced status" 0 $?
[[ "$(md5sum < two.txt.orv)" == "$old_sum" ]] && fail "forced: two.txt.orv not replaced"

# Refused before anything is written: a file twice, an input that is another's output,
# two containers that store one name in one directory.
rm -f one.txt.orv two.txt.orv
refused_case() {  # WHAT STATUS MESSAGE ARGS...
  local what="$1" status="$2" message="$3"
  shift 3
  "$ORV" "$@" < /dev/null > refused.out 2>&1
  expect_eq "$what: status" "$status" $?
  expect_eq "$what: message" "$message" "$(tail -n 1 refused.out)"
  [[ -e one.txt.orv || -e two.txt.orv || -e refused.log ]] && fail "$what: a file was made"
  rm -f one.txt.orv two.txt.orv refused.log
}
refused_case "twice" 64 "File: \`one.txt\` is given twice (also as \`./one.txt\`): --each takes each file once" \
  e -m --credentials key.cfg --log refused.log one.txt two.txt ./one.txt
refused_case "output is input" 2 "File: \`one.txt.orv\` is both an input and the output of \`one.txt\`!" \
  e -m --credentials key.cfg --log refused.log one.txt.orv one.txt two.txt
cp out/notes.txt.orv out/twin.orv
refused_case "one stored name" 2 \
  "File: \`out/notes.txt\` is the output of both \`out/notes.txt.orv\` and \`out/twin.orv\`!" \
  d -m -f --credentials key.cfg --log refused.log out/notes.txt.orv out/twin.orv
# With no input there to read nothing is asked: each file is missing.
"$ORV" e -m gone1.txt gone2.txt < /dev/null > gone.out 2>&1
expect_eq "nothing there: status" 1 $?
expect_eq "nothing there: summary" "2 files: 2 missing (gone1.txt, gone2.txt)" \
  "$(grep -a 'files:' gone.out)"
refused_case "log is an input" 64 "File: \`one.txt\` is both the input file and the log file!" \
  e -m --credentials key.cfg --log ./one.txt one.txt two.txt
refused_case "report is an output" 2 "File: \`two.txt.orv\` is both the output file and the report file!" \
  e -m --credentials key.cfg --report two.txt.orv one.txt two.txt
refused_case "credentials are an input" 64 "File: \`key.cfg\` is both the input file and the credentials file!" \
  t -m --credentials key.cfg a.2024.txt.orv key.cfg
refused_case "no files" 64 "orv: --each needs the files to work on (see orv --help)" e -m /q

# An interrupt mid-batch: the finished containers stay and decode, the one broken off
# leaves no temporary file, the rest are not started.
mkdir big
for i in 1 2 3 4 5 6; do head -c 40000000 /dev/urandom > "big/f$i"; done
"$ORV" e -m --credentials key.cfg big/f1 big/f2 big/f3 big/f4 big/f5 big/f6 \
  < /dev/null > int.out 2>&1 &
pid=$!
for _ in $(seq 1 400); do [[ -e big/f1.orv ]] && break; sleep 0.02; done
kill -INT "$pid"
wait "$pid"
expect_eq "interrupt status" 130 $?
[[ -e big/f1.orv ]] || fail "interrupt: the finished container is gone"
[[ -e big/f6.orv ]] && fail "interrupt: the batch went on to the end"
leftover="$(find big -name '.*orv-tmp*' | head -n 1)"
expect_eq "interrupt: no temporary file" "" "$leftover"
grep -aq 'not started' int.out || fail "interrupt: no file reported as not started"
for f in big/*.orv; do
  "$ORV" t --credentials key.cfg -- "$f" < /dev/null > /dev/null 2>&1 || fail "interrupt: $f does not pass"
done

finish
