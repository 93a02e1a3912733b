#!/usr/bin/env bash
# Many files on a terminal: the credentials are asked once for three files, the question
# before an existing output is asked per file with "a" answering for all the rest, and
# the three containers open with the one code shown.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain one.txt
head -c 30000 /dev/urandom > two.bin
printf 'three\n' > three.txt
for f in one.txt two.bin three.txt; do cp "$f" "$f.orig"; done

run_line "clear; '$ORV' e --each one.txt two.bin three.txt; echo EXIT=\$?"
answer_new_encode Alice secret1 three
wait_for "EXIT=0"
wait_for "3 files: 3 done"
screen="$(screen_text)"
expect_eq "login asked once" 1 "$(grep -c 'Enter Login:' <<< "$screen")"
expect_eq "password asked once" 1 "$(grep -c 'Enter Password:' <<< "$screen")"
expect_eq "and repeated once" 1 "$(grep -c 'Repeat Password:' <<< "$screen")"
expect_eq "code shown once" 1 "$(grep -c '^   VLSI: ' <<< "$screen")"
code="$(sed -n 's/^   VLSI: //p' <<< "$screen" | head -n 1)"
expect_eq "code length" 32 "${#code}"
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nVLSI=s:%s\r\n' "$code" > key.cfg
chmod 600 key.cfg
for f in one.txt two.bin three.txt; do
  "$ORV" d --credentials key.cfg -- "$f.orv" "$f.out" < /dev/null > /dev/null 2>&1 ||
    fail "$f.orv does not open with the code shown"
  cmp -s "$f.out" "$f.orig" || fail "$f.orv does not give $f back"
done

# Decoding to the three files, which exist: "n" keeps the first, "a" replaces the second
# and, unasked, the third.
printf 'mine\n' > one.txt
printf 'mine\n' > two.bin
printf 'mine\n' > three.txt
run_line "clear; '$ORV' d -m one.txt.orv two.bin.orv three.txt.orv; echo EXIT=\$?"
answer_credentials "$code" alice secret1
wait_for "File \`one.txt\` exists. Replace it? (y/N/a=all)"
type_keys -l n; type_keys Enter
wait_for "File \`two.bin\` exists. Replace it? (y/N/a=all)"
type_keys -l a; type_keys Enter
wait_for "EXIT=2"
wait_for "3 files: 2 done, 1 refused (one.txt.orv)"
expect_eq "three.txt asked" 0 "$(screen_text | grep -c 'three.txt. exists')"
expect_eq "n keeps one.txt" mine "$(cat one.txt)"
cmp -s two.bin two.bin.orig || fail "a did not replace two.bin"
cmp -s three.txt three.txt.orig || fail "a did not replace three.txt unasked"

finish
