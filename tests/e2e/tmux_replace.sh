#!/usr/bin/env bash
# The question before an existing output is replaced, in a real terminal: "n" keeps the
# file, "y", "yes" and "Yes" replace it, and a decode to the stored name asks the same.
# Encode asks only before a container: a plain file is refused unasked.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain notes.txt
cp notes.txt notes.orig
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:keep.orv\r\n' > enc.cfg
"$ORV" e /i enc.cfg /r older.rep < /dev/null > /dev/null 2>&1 || fail "the older container"
cp keep.orv kept.orig
question="File \`keep.orv\` exists. Replace it? (y/N)"

printf 'plain\n' > plain.orv
sed 's/keep.orv/plain.orv/' enc.cfg > plain.cfg
run_line "clear; '$ORV' e /i plain.cfg; echo EXIT=\$?"
wait_for "EXIT=2"
screen_text | grep -qF "Replace it?" && fail "asked before a plain file"
screen_text | grep -qxF "not a container: encode replaces only containers" ||
  fail "no reason for the plain file: $(screen_text)"
expect_eq "a plain file is kept" plain "$(cat plain.orv)"

run_line "clear; '$ORV' e /i enc.cfg /r keep.cfg; echo EXIT=\$?"
wait_for "$question"
type_keys -l n; type_keys Enter
wait_for "EXIT=2"
wait_for "File: \`keep.orv\` access error!"
wait_for "you answered no"
cmp -s keep.orv kept.orig || fail "answer n did not keep the file"

for answer in yes Yes y; do
  cp kept.orig keep.orv
  run_line "clear; '$ORV' e /i enc.cfg /r keep.cfg; echo EXIT=\$?"
  wait_for "$question"
  type_keys -l "$answer"; type_keys Enter
  wait_for "EXIT=0"
  cmp -s keep.orv kept.orig && fail "answer $answer did not replace the file"
done

# The report plus a password is the input data of the decode, which writes notes.txt.
printf 'PASSWORD=s:bbbbb\r\n' >> keep.cfg
printf 'newer\n' > notes.txt
run_line "clear; '$ORV' d /i keep.cfg; echo EXIT=\$?"
wait_for "File \`notes.txt\` exists. Replace it? (y/N)"
type_keys Enter
wait_for "EXIT=2"
expect_eq "an empty answer keeps the file" newer "$(cat notes.txt)"

finish
