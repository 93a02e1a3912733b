#!/usr/bin/env bash
# No file lost by accident, with no terminal to ask on: an existing output is kept unless
# --force is given, and no two files of a run may be one file. Each case would have
# ended with status 0 and a file destroyed.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

printf 'a\n' > a.txt
printf 'the user'"'"'s b\n' > b.txt
printf 'c\n' > c.txt
cp b.txt b.orig
make_plain notes.txt
cp notes.txt notes.orig
enc_answers=$'\nAlice\nsecret1\n\n'

# orv e *.txt: a list of files is refused before anything is written; two names make
# b.txt the output, which is kept.
printf '%s' "$enc_answers" | "$ORV" e *.txt > glob.out 2>&1
expect_eq "glob status" 64 $?
expect_eq "glob message" \
  'orv: `c.txt` is one file too many: a run takes one input and one output; `--each` takes many' \
  "$(tail -n 1 glob.out)"
cmp -s b.txt b.orig || fail "glob: b.txt changed"
[[ -e a.orv ]] && fail "glob: a container was made"
printf '%s' "$enc_answers" | "$ORV" e a.txt b.txt > two.out 2>&1
expect_eq "two names status" 2 $?
expect_eq "two names message" "File: \`b.txt\` access error!" "$(tail -n 2 two.out | head -n 1)"
expect_eq "two names reason" "not a container: encode replaces only containers" "$(tail -n 1 two.out)"
cmp -s b.txt b.orig || fail "two names: b.txt changed"

# --force replaces a container on purpose, but never a plain file: that is data.
printf '%s' "$enc_answers" | "$ORV" e a.txt b.txt --force > force.out 2>&1
expect_eq "force over a plain file: status" 2 $?
expect_eq "force over a plain file: reason" "not a container: encode replaces only containers" \
  "$(tail -n 1 force.out)"
cmp -s b.txt b.orig || fail "force: the plain b.txt was replaced"
printf '%s' "$enc_answers" | "$ORV" e a.txt a.orv > first.out 2>&1
expect_eq "first container: status" 0 $?
cp a.orv a.first
printf '%s' "$enc_answers" | "$ORV" e b.txt a.orv > kept.out 2>&1
expect_eq "container kept: status" 2 $?
expect_eq "container kept: reason" "exists; --force replaces it" "$(tail -n 1 kept.out)"
printf '%s' "$enc_answers" | "$ORV" e b.txt a.orv --force > force.out 2>&1
expect_eq "force over a container: status" 0 $?
cmp -s a.orv a.first && fail "force: the container a.orv was not replaced"
rm a.orv a.first

# The log, the report or the input-data file naming the input or the output, also
# through a symbolic or a hard link: refused before any file changes, no log written.
ln -s notes.txt soft.txt
ln notes.txt hard.txt
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:new.orv\r\n' > data.cfg
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:self.cfg\r\n' > self.cfg
cp data.cfg data.orig
cp self.cfg self.orig
# same_file_case WHAT STATUS MESSAGE ARGS...
same_file_case() {
  local what="$1" status="$2" message="$3"
  shift 3
  printf '%s' "$enc_answers" | "$ORV" "$@" > same.out 2>&1
  expect_eq "$what: status" "$status" $?
  expect_eq "$what: message" "$message" "$(tail -n 1 same.out)"
  cmp -s notes.txt notes.orig || fail "$what: notes.txt changed"
  cmp -s data.cfg data.orig || fail "$what: data.cfg changed"
  cmp -s self.cfg self.orig || fail "$what: self.cfg changed"
  [[ -e new.orv || -e run.log ]] && fail "$what: a file was made"
  rm -f new.orv run.log
}
same_file_case "/s names the input" 64 "File: \`notes.txt\` is both the input file and the log file!" \
  e notes.txt new.orv /s notes.txt
same_file_case "/s names the input through a symbolic link" 64 \
  "File: \`notes.txt\` is both the input file and the log file!" e notes.txt new.orv /s soft.txt
same_file_case "/r names the input through a hard link" 64 \
  "File: \`notes.txt\` is both the input file and the report file!" e notes.txt new.orv /r hard.txt
same_file_case "/r names the output" 2 "File: \`new.orv\` is both the output file and the report file!" \
  e notes.txt new.orv /r new.orv
same_file_case "/i names the output" 2 "File: \`self.cfg\` is both the output file and the input-data file!" \
  e /i self.cfg --force
same_file_case "/s names the input data" 64 "File: \`data.cfg\` is both the log file and the input-data file!" \
  e /i data.cfg /s data.cfg

# A decode whose report names an existing file (the original, as an absolute path).
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:notes.orv\r\n' > enc.cfg
"$ORV" e /i enc.cfg /r notes.cfg < /dev/null > enc.out 2>&1
expect_eq "encode status" 0 $?
sed -i "s|^FILE_DECODE=s:.*|FILE_DECODE=s:$WORK/notes.txt\r|" notes.cfg
printf 'PASSWORD=s:bbbbb\r\n' >> notes.cfg
printf 'newer notes\n' > notes.txt
"$ORV" d /i notes.cfg < /dev/null > dec.out 2>&1
expect_eq "decode over the original: status" 2 $?
expect_eq "decode over the original: message" "File: \`$WORK/notes.txt\` access error!" \
  "$(tail -n 2 dec.out | head -n 1)"
expect_eq "decode over the original: reason" "exists; --force replaces it" "$(tail -n 1 dec.out)"
expect_eq "decode over the original: file" "newer notes" "$(cat notes.txt)"

# /v with a code made for other credentials: status 4 and no container.
code="$(report_code notes.cfg)"
printf '%s\nmallory\nsecret9\n\n' "$code" | "$ORV" e notes.txt foreign.orv /v > foreign.out 2>&1
expect_eq "/v with a foreign code: status" 4 $?
[[ -e foreign.orv ]] && fail "/v with a foreign code: a container was written"

# A report that fails after the container is in place still shows the new code, /q or not.
# A file size limit of 4 KiB lets the container of a short file through and stops its
# report, which holds the same long description and some 200 bytes more; the screen
# goes through a pipe, which the limit does not bind.
printf 'x\n' > short.txt
long_description="$(printf '%03900d' 0)"
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:short.txt\r\nFILE_ENCODE=s:short.orv\r\nDESCRIPTION=s:%s\r\n' \
  "$long_description" > long.cfg
"$ORV" e /i long.cfg /q /r long.rsp < /dev/null > /dev/null 2>&1
container_size="$(stat -c %s short.orv)" report_size="$(stat -c %s long.rsp)"
(( container_size <= 4096 && report_size > 4096 )) ||
  fail "failed report: sizes $container_size and $report_size do not straddle the limit"
rm -f short.orv long.rsp
(ulimit -f 4; exec "$ORV" e /i long.cfg /q --report long.rsp < /dev/null 2>&1) | cat > full.out
expect_eq "failed report: status" 64 "${PIPESTATUS[0]}"
full_code="$(code_in full.out)"
expect_eq "failed report: code shown" 32 "${#full_code}"
grep -qF "File report \`long.rsp\` access denied" full.out || fail "failed report: message"
[[ -e long.rsp ]] && fail "failed report: a partial report was left"
printf '%s\na\nbbbbb\n' "$full_code" | "$ORV" t short.orv > full-t.out 2>&1
expect_eq "failed report: the code shown opens the container" 0 $?

# A quoted name with a blank is one file name: "my notes.txt" is encoded, not "my" over
# "notes.txt".
printf 'mine\n' > my
printf 'spaced notes\n' > "my notes.txt"
cp notes.txt notes.before
printf '\n%s' "$enc_answers" | "$ORV" e "my notes.txt" > spaced.out 2>&1
expect_eq "spaced name: status" 0 $?
grep -qF 'Encoding file `my notes.txt` to `my notes.orv`' spaced.out || fail "spaced name: $(grep Encoding spaced.out)"
cmp -s notes.txt notes.before || fail "spaced name: notes.txt changed"
expect_eq "spaced name: my" mine "$(cat my)"

# Keys nothing reads are named, one line each, and the run goes on: a path whose
# directory does not exist is cut into keys.
"$ORV" i notes.orv /s /no-such-dir-of-orv/x.log < /dev/null > keys.out 2>&1
expect_eq "unread keys: status" 0 $?
expect_eq "unread keys: warnings" \
  "Key /n is not used (absolute paths go after -- or into --log=...)|Key /x is not used (absolute paths go after -- or into --log=...)" \
  "$(grep '^Key /' keys.out | paste -sd '|')"

finish
