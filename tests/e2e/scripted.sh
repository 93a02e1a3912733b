#!/usr/bin/env bash
# Encode, test, info and decode through input-data and report files, each report serving
# as the input data of the next run; nothing is asked and no escape sequence is written.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_plain notes.txt
cp notes.txt notes.orig
printf 'LOGIN=s:Alice\r\nPASSWORD=s:Secret1\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:notes.orv\r\nDESCRIPTION=s:weekly notes\r\n' > enc.cfg

"$ORV" e /i enc.cfg /r notes.cfg /s enc.log /q < /dev/null > enc.out 2>&1
expect_eq "encode status" 0 $?
expect_eq "container made" yes "$([[ -s notes.orv ]] && echo yes)"
expect_file_mode notes.cfg 600
expect_file_mode enc.log 600
grep -q '^VLSI=s:' notes.cfg || fail "the report holds no code"
grep -qi 'secret1' notes.cfg && fail "the report holds the password"
grep -q 'VLSI' enc.out && fail "with /Q and /R the code was shown: $(cat enc.out)"
grep -q $'\e' enc.out && fail "escape sequences in piped output"
head -c 21 enc.log | cmp -s - <(printf -- '-- Start session --\r\n') || fail "log start marker"
tail -c 24 enc.log | cmp -s - <(printf -- '-- Finish session --\r\n\r\n') || fail "log finish marker"

# The report of the encode, with the password added, drives the next runs.
printf 'PASSWORD=s:secret1\r\n' >> notes.cfg
"$ORV" t /i notes.cfg /r test.cfg < /dev/null > test.out 2>&1
expect_eq "test status" 0 $?
grep -q '^FILE_ENCODE=s:notes.orv' test.cfg || fail "test report: $(cat test.cfg)"

"$ORV" i /i test.cfg /r info.cfg < /dev/null > info.out 2>&1
expect_eq "info status" 0 $?
grep -q '^DESCRIPTION=s:weekly notes' info.cfg || fail "info report: $(cat info.cfg)"
grep -q '^FILE_DECODE_SIZE=d:' info.cfg || fail "info report lacks the plain size"

rm notes.txt
printf 'PASSWORD=s:secret1\r\n' >> test.cfg
"$ORV" d /i test.cfg < /dev/null > dec.out 2>&1
expect_eq "decode status" 0 $?
cmp -s notes.txt notes.orig || fail "decoded file differs"
grep -q '^|FILE_DECODE: notes.txt' dec.out || fail "decode box: $(cat dec.out)"
grep -q '^|PASSWORD   : \*\{16\}$' dec.out || fail "password row"
grep -q 'Orvantis 3.00' dec.out || fail "banner missing"

# /B takes the log, report and input-data files from the program's own directory; the
# container of the first run is replaced on purpose.
mkdir -p prog
cp "$ORV" prog/orv
cp enc.cfg prog/enc.cfg
./prog/orv e /b /i enc.cfg /s base.log /r base.cfg --force < /dev/null > base.out 2>&1
expect_eq "/B status" 0 $?
[[ -f prog/base.log && -f prog/base.cfg && ! -e base.log ]] || fail "/B files: $(ls prog)"

# A key given twice: the last value counts.
"$ORV" i notes.orv /s one.log /s two.log < /dev/null > twice.out 2>&1
expect_eq "twice status" 0 $?
[[ -f two.log && ! -e one.log ]] || fail "a key given twice"

finish
