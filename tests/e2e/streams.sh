#!/usr/bin/env bash
# orv in pipelines: "-" as standard input and output, the console on standard error,
# credentials from files, FIFOs and process substitution, no prompt without a terminal.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

export TMPDIR="$WORK/tmp"  # where the copies of standard input go: checked to stay empty
mkdir -p "$TMPDIR"
setsid_run() { setsid -w "$@"; }  # without a controlling terminal

printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n' > key.cfg
chmod 600 key.cfg
mkdir -p tree/sub
make_plain tree/notes.txt
head -c 100000 /dev/urandom > tree/sub/noise.bin

# The first encode makes the code; the credentials file then serves every run.
tar cf - tree | "$ORV" e --credentials key.cfg -- - tree.tar.orv > enc.out 2> enc.err
expect_eq "tar encode status" 0 $?
code="$(code_in enc.out)"
expect_eq "code length" 32 "${#code}"
printf 'VLSI=s:%s\r\n' "$code" >> key.cfg
grep -q '^|FILE_DECODE: -$' enc.out || fail "encode box: $(grep FILE_ enc.out)"
expect_eq "per-pack lines off a terminal" 1 "$(grep -c '^Complete' enc.out)"
grep -q '^Complete 100% /' enc.out || fail "no last progress line"
"$ORV" i tree.tar.orv > info.out 2>&1
grep -q '^|FILE_DECODE: tree.tar$' info.out || fail "stored name from the container name: $(grep FILE_ info.out)"

mkdir out
"$ORV" d --credentials key.cfg -- tree.tar.orv - 2> dec.err | tar xf - -C out
expect_eq "tar decode status" "0 0" "${PIPESTATUS[*]}"
diff -r tree out/tree > /dev/null || fail "the tree came back different"
grep -q '^Decoding file `tree.tar.orv` to `-`' dec.err || fail "console not on standard error: $(head -n 2 dec.err)"
grep -q 'Orvantis 3.00' dec.err || fail "banner not on standard error"
grep -q $'\e' dec.err && fail "escape sequences on a standard error that is a file"
expect_eq "per-pack lines on standard error" 1 "$(grep -c '^Complete' dec.err)"

# Standard input to standard output and back: standard output holds only data.
make_plain plain.txt
"$ORV" e --credentials key.cfg -- - - < plain.txt > c.orv 2> c.err
expect_eq "stdin to stdout encode" 0 $?
expect_eq "standard output starts with the mark head" 76 "$(head -c 1 c.orv | od -An -tu1 | tr -d ' ')"
grep -q '^   VLSI: '"$code"'$' c.err || fail "the code of the credentials file was not kept"
cat plain.txt | "$ORV" e --credentials key.cfg -- - - 2> /dev/null | "$ORV" d --credentials key.cfg -- - - 2> /dev/null > back.txt
cmp -s back.txt plain.txt || fail "stdin to stdout round trip differs"
"$ORV" i - < c.orv > i.out 2>&1
expect_eq "info from standard input" 0 $?
grep -q '^|FILE_DECODE: stdin$' i.out || fail "stored name for a stream: $(grep FILE_ i.out)"
"$ORV" i --input-data <(printf 'FILE_ENCODE=s:-\r\n') < c.orv > idash.out 2>&1
expect_eq "\"-\" named in an input-data file" 0 $?
grep -q '^|FILE_DECODE: stdin$' idash.out || fail "input-data \"-\": $(cat idash.out)"
cat c.orv | "$ORV" t --credentials key.cfg -- - > t.out 2>&1
expect_eq "test from a pipe" 0 $?
cat c.orv | "$ORV" e --credentials key.cfg --name report.txt -- - named.orv > /dev/null 2>&1
"$ORV" i named.orv > named.out 2>&1
grep -q '^|FILE_DECODE: report.txt$' named.out || fail "--name not stored"

# A damaged second pack: decode to standard output stops before that pack's bytes.
head -c 50000 /dev/urandom > rnd.bin
"$ORV" e --credentials key.cfg rnd.bin rnd.orv > /dev/null 2>&1
name_len=7  # "rnd.bin"
first=$((94 + 2 * name_len))
p1=$(od -An -tu2 -j "$first" -N2 rnd.orv | tr -d ' ')
at=$((first + 4 + p1 + 4 + 100))
byte=$(od -An -tu1 -j "$at" -N1 rnd.orv | tr -d ' ')
printf "\\$(printf %o $((byte ^ 255)))" | dd of=rnd.orv bs=1 seek="$at" conv=notrunc status=none
"$ORV" d --credentials key.cfg -- rnd.orv - > part.bin 2> part.err
expect_eq "damaged pack status" 4 $?
cmp -s part.bin <(head -c 16384 rnd.bin) || fail "output is not exactly the first pack ($(stat -c %s part.bin) bytes)"
# The credentials fit the code: the defined message, then the line naming the damage.
expect_eq "damaged pack message" "Authentication error: Login/Password!" "$(tail -n 2 part.err | head -n 1)"
expect_eq "damaged pack reason" 'pack 2 of 4 is damaged; `orv d --salvage` recovers every intact pack' \
  "$(tail -n 1 part.err)"

# Exactly as much as a container holds, from a pipe into a pipe: a whole container.
head -c 1073725440 /dev/zero | "$ORV" e --credentials key.cfg -- - - 2> lim.err > lim.orv
expect_eq "at the limit status" "0 0" "${PIPESTATUS[*]}"
"$ORV" t --credentials key.cfg -- lim.orv > lim-t.out 2>&1
expect_eq "the container at the limit tests whole" 0 $?
rm -f lim.orv

# One byte more than a container holds: status 32, nothing left behind.
head -c 1073725441 /dev/zero | "$ORV" e --credentials key.cfg -- - big.orv > big.out 2> big.err
expect_eq "over the limit status" 32 "${PIPESTATUS[1]}"
[[ -e big.orv ]] && fail "a container was left for too large a stream"
compgen -G '.big.orv.orv-tmp-*' > /dev/null && fail "temporary file left beside the target"
grep -q 'is too large' big.err || fail "too large message not on standard error: $(cat big.err)"
head -c 1073725441 /dev/zero | "$ORV" e --credentials key.cfg -- - - 2> /dev/null | cat > big-pipe.orv
expect_eq "over the limit into a pipe status" 32 "${PIPESTATUS[1]}"
expect_eq "bytes of a container too large for a pipe" 0 "$(stat -c %s big-pipe.orv)"

# Messages: a write error on standard output, and a failure while it is a file.
"$ORV" i c.orv > /dev/full 2> full.err
expect_eq "/dev/full status" 64 $?
expect_eq "/dev/full message" "Orvantis aborted. Write error on standard output: No space left on device" "$(cat full.err)"
# An encode whose console cannot be written keeps its container: the new code goes to
# standard error with the message, or the container could never be opened.
printf 'LOGIN=s:bob\r\nPASSWORD=s:secret2\r\n' > bob.cfg
chmod 600 bob.cfg
"$ORV" e --credentials bob.cfg -- plain.txt full.orv > /dev/full 2> full.err
expect_eq "encode /dev/full status" 64 $?
grep -qF "Orvantis aborted. Write error on standard output: No space left on device" full.err ||
  fail "encode /dev/full message: $(cat full.err)"
full_code="$(code_in full.err)"
expect_eq "code on standard error" 32 "${#full_code}"
printf 'VLSI=s:%s\r\n' "$full_code" >> bob.cfg
"$ORV" t --credentials bob.cfg -- full.orv > /dev/null 2>&1
expect_eq "the container opens with that code" 0 $?
"$ORV" i missing.orv > miss.out 2> miss.err
expect_eq "missing status" 1 $?
expect_eq "failure message on standard error" "File: \`missing.orv\` not found!" "$(cat miss.err)"
grep -q 'not found' miss.out && fail "the failure message went into standard output"

# Help through a pipe: plain lines, both pages, then the long options.
"$ORV" --help < /dev/null | cat > help.out
expect_eq "help status" 0 "${PIPESTATUS[0]}"
grep -q $'\e' help.out && fail "escape sequences in piped help"
grep -q '^NOTE:$' help.out || fail "second help page missing"
grep -q -- '--credentials FILE' help.out || fail "long options missing"

# Without a terminal: the missing value is named, and status 64.
printf 'some data\n' | setsid_run "$ORV" e - x.orv > nt.out 2> nt.err
expect_eq "no terminal status" 64 $?
expect_eq "no terminal message" \
  "Orvantis aborted. No terminal to ask for the VLSI code: give it with --credentials FILE or --input-data FILE" \
  "$(cat nt.err)"
[[ -e x.orv ]] && fail "a container without credentials"

# Credentials from a FIFO, process substitution and standard input; a shared file warns.
mkfifo key.fifo
cat key.cfg > key.fifo &
"$ORV" t --credentials key.fifo -- c.orv > fifo.out 2>&1
expect_eq "credentials from a FIFO" 0 $?
"$ORV" t --credentials <(cat key.cfg) -- c.orv > procsub.out 2>&1
expect_eq "credentials from process substitution" 0 $?
"$ORV" t --credentials - -- c.orv < key.cfg > stdin.out 2>&1
expect_eq "credentials from standard input" 0 $?
"$ORV" t --input-data <(printf 'FILE_ENCODE=s:c.orv\r\n'; cat key.cfg) > idata.out 2>&1
expect_eq "input data from process substitution" 0 $?
chmod 644 key.cfg
"$ORV" t --credentials key.cfg -- c.orv > shared.out 2>&1
expect_eq "shared credentials status" 0 $?
grep -q '^Warning: credentials file `key.cfg` is readable by others than its owner$' shared.out ||
  fail "no warning for a shared credentials file"
chmod 600 key.cfg

# A file named "-" is reached as ./-
cp plain.txt ./-
"$ORV" e --credentials key.cfg ./- dash.orv > dash.out 2>&1
expect_eq "./- encode" 0 $?
"$ORV" i dash.orv > dash-info.out 2>&1
# The container stores "-"; what a decode would write under it is ./-, never standard output.
grep -q '^|FILE_DECODE: \./-$' dash-info.out || fail "stored name of ./-: $(cat dash.out dash-info.out)"
rm ./-
"$ORV" d --credentials key.cfg dash.orv ./- > /dev/null 2>&1
cmp -s ./- plain.txt || fail "./- decode"

# Warnings go to standard error: a redirected standard output never hides them.
cp key.cfg shared.cfg
chmod 644 shared.cfg
"$ORV" e --credentials shared.cfg -- plain.txt warned.orv > warn.out 2> warn.err
expect_eq "shared credentials: status" 0 $?
grep -qF 'Warning: credentials file `shared.cfg` is readable by others than its owner' warn.err ||
  fail "no warning on standard error: $(cat warn.err)"
grep -qF 'Warning:' warn.out && fail "a warning on standard output"
"$ORV" i warned.orv /t > key.out 2> key.err
expect_eq "unused key: status" 0 $?
grep -qF 'Key /t is not used' key.err || fail "no unused-key warning on standard error: $(cat key.err)"
grep -qF 'Key /t' key.out && fail "the unused-key warning on standard output"

# A new code is never shown nowhere: a nightly script whose output goes to /dev/null is
# refused before anything is written; a report, or a code kept, lets it run.
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n' > nocode.cfg
chmod 600 nocode.cfg
nowhere='Orvantis aborted. The new VLSI code would be shown nowhere: give --report FILE, or a VLSI line in the credentials file'
"$ORV" e --credentials nocode.cfg -- plain.txt nightly.orv > /dev/null 2> nightly.err
expect_eq "code shown nowhere: status" 64 $?
expect_eq "code shown nowhere: message" "$nowhere" "$(cat nightly.err)"
[[ -e nightly.orv ]] && fail "code shown nowhere: a container was written"
"$ORV" e --credentials nocode.cfg --report nightly.cfg -- plain.txt nightly.orv > /dev/null 2>&1
expect_eq "code in the report: status" 0 $?
grep '^VLSI=' nightly.cfg | cat nocode.cfg - > kept.cfg
chmod 600 kept.cfg
"$ORV" e --credentials kept.cfg --force -- plain.txt nightly.orv > /dev/null 2>&1
expect_eq "code kept: status" 0 $?

# --quiet: nothing at all on success, so a new code needs a report.
"$ORV" e --quiet --credentials nocode.cfg --report quiet.cfg -- plain.txt quiet.orv > quiet.out 2> quiet.err
expect_eq "quiet: status" 0 $?
expect_eq "quiet: standard output" 0 "$(wc -c < quiet.out)"
expect_eq "quiet: standard error" 0 "$(wc -c < quiet.err)"
"$ORV" t -q --credentials kept.cfg -- nightly.orv > quiet.out 2> quiet.err
expect_eq "quiet test: status" 0 $?
expect_eq "quiet test: output" 0 "$(cat quiet.out quiet.err | wc -c)"
"$ORV" e -q --credentials nocode.cfg -- plain.txt quiet2.orv > quiet.out 2> quiet.err
expect_eq "quiet without a report: status" 64 $?
expect_eq "quiet without a report: message" "$nowhere" "$(cat quiet.err)"
[[ -e quiet2.orv ]] && fail "quiet without a report: a container was written"
# The same for many files: the batch's one new code needs a reader or a report.
cp plain.txt many1.txt
cp plain.txt many2.txt
"$ORV" e --each --credentials nocode.cfg many1.txt many2.txt > /dev/null 2> many.err
expect_eq "many files, code shown nowhere: status" 64 $?
expect_eq "many files, code shown nowhere: message" "$nowhere" "$(cat many.err)"
[[ -e many1.txt.orv ]] && fail "many files, code shown nowhere: a container was written"
"$ORV" e -q -m --credentials nocode.cfg --report many.cfg many1.txt many2.txt > quiet.out 2> quiet.err
expect_eq "many files, quiet: status" 0 $?
expect_eq "many files, quiet: output" 0 "$(cat quiet.out quiet.err | wc -c)"
grep -q '^VLSI=' many.cfg || fail "many files, quiet: no code in the report"
"$ORV" t -q --credentials kept.cfg -- plain.txt > quiet.out 2> quiet.err
expect_eq "quiet failure: status" 8 $?
expect_eq "quiet failure: standard output" 0 "$(wc -c < quiet.out)"
grep -qF 'is incorrect or unknow file format!' quiet.err || fail "quiet failure: $(cat quiet.err)"

# An input that is missing or empty ends with its own status and message, quiet or with
# the console on /dev/null: no new code can come of it.
: > empty.txt
for input in empty.txt absent.txt; do
  "$ORV" e -q --credentials nocode.cfg -- "$input" refused.orv > quiet.out 2> quiet.err
  expect_eq "quiet, $input: status" 1 $?
  grep -qF "File: \`$input\` not found!" quiet.err || fail "quiet, $input: $(cat quiet.err)"
  "$ORV" e --credentials kept.cfg -- "$input" refused.orv > /dev/null 2> quiet.err
  expect_eq "console to /dev/null, $input: status" 1 $?
done

# A closed standard output takes no data: the run fails rather than lose it and end 0.
"$ORV" e -q --credentials kept.cfg -- plain.txt - >&- 2> closed.err
expect_eq "container to a closed output: status" 64 $?
expect_eq "container to a closed output: message" \
  "Orvantis aborted. Write error on standard output: Bad file descriptor" "$(cat closed.err)"
"$ORV" d -q --credentials kept.cfg -- nightly.orv - >&- 2> closed.err
expect_eq "decode to a closed output: status" 64 $?
"$ORV" t -q --salvage --salvage-map - --credentials kept.cfg -- nightly.orv >&- 2> closed.err
expect_eq "map to a closed output: status" 64 $?
"$ORV" t -q --credentials kept.cfg -- nightly.orv >&- 2> closed.err
expect_eq "test with a closed output: status" 0 $?

expect_eq "temporary files left" "" "$(ls -A "$TMPDIR")"
finish
