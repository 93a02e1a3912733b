#!/usr/bin/env bash
# Answers to the prompts piped in: LF or CR LF ends a field, the end of input ends it as
# Enter does; the output is plain lines.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_plain notes.txt
cp notes.txt notes.orig

# Empty tail: input name, default output name, new code, login, password, description.
printf 'notes.txt\n\n\nAlice\nsecret1\npiped notes\n' | "$ORV" > enc.out 2>&1
expect_eq "encode status" 0 $?
grep -q $'\e' enc.out && fail "escape sequences in piped output"
grep -q '^Enter FileIN:   notes.txt' enc.out || fail "input prompt: $(head -n 3 enc.out)"
grep -q '^Enter FileOUT:  notes.orv' enc.out || fail "output prompt offers the default name"
grep -q '^VLSI updated!$' enc.out || fail "VLSI updated line"
grep -q '^Enter Password: \*\*\*\*\*\*\* *$' enc.out || fail "password not masked"
grep -q 'secret1' enc.out && fail "password shown"
grep -q '^|DESCRIPTION: piped notes$' enc.out || fail "description row"
code="$(code_in enc.out)"
expect_eq "code length" 32 "${#code}"

# CR LF line ends, mixed case credentials; decode into a name of our own.
printf '%s\r\nALICE\r\nSECRET1\r\n' "$code" | "$ORV" d notes.orv back.txt > dec.out 2>&1
expect_eq "decode status" 0 $?
cmp -s back.txt notes.orig || fail "decoded file differs"

# The answers end early: the rest read as Enter, so the login is empty.
printf '%s\n' "$code" | "$ORV" t notes.orv > short.out 2>&1
expect_eq "short input status" 64 $?
expect_eq "short input message" "Orvantis aborted. LOGIN ERROR" "$(tail -n 1 short.out)"

# No input at all.
"$ORV" < /dev/null > none.out 2>&1
expect_eq "no input status" 64 $?
expect_eq "no input message" "Orvantis aborted. FILE_IN ERROR" "$(tail -n 1 none.out)"

# The reader of the output goes away during an encode: the run stops as for a signal,
# with status 128 + SIGPIPE, and leaves no temporary file beside the target.
head -c 40000000 /dev/urandom > big.bin
printf 'LOGIN=s:u\r\nPASSWORD=s:secret\r\nFILE_DECODE=s:big.bin\r\nFILE_ENCODE=s:big.orv\r\n' > big.cfg
"$ORV" e /i big.cfg | true
expect_eq "closed output status" 141 "${PIPESTATUS[0]}"
[[ -e big.orv ]] && fail "container left after the output closed"
compgen -G '.big.orv.orv-tmp-*' > /dev/null && fail "temporary file left after the output closed"

finish
