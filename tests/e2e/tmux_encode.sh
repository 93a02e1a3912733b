#!/usr/bin/env bash
# An interactive encode with an empty command tail in a real terminal: the prompts in
# order, the password as asterisks and asked twice, the yellow code line and the result
# box; then the decode of the container gives the file back. Two passwords that differ
# are both asked again.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain notes.txt
cp notes.txt notes.orig

run_line "clear; '$ORV'; echo EXIT=\$?"
wait_for "Enter FileIN:"
type_keys -l notes.txt; type_keys Enter
wait_for "Enter FileOUT:  notes.orv"
type_keys Enter
wait_for "Enter VLSI (32 chars):"
type_keys Enter
wait_for "VLSI updated!"
wait_for "Enter Login:"
type_keys -l Alice; type_keys Enter
wait_for "Enter Password:"
type_keys -l secret1
wait_for "Enter Password: *******"
screen_text | grep -q secret1 && fail "the password is shown"
type_keys Enter
wait_for "Repeat Password:"
type_keys -l secret1
wait_for "Repeat Password: *******"
screen_text | grep -q secret1 && fail "the repeated password is shown"
type_keys Enter
wait_for "Enter Description:"
# The prompts from the top of the screen, in order, each label where it belongs.
expect_eq "prompt rows" "Enter FileIN:   notes.txt|Enter FileOUT:  notes.orv|Enter VLSI (32 chars):|VLSI updated!|Enter Login:    Alice|Enter Password: *******|Repeat Password: *******|Enter Description:" \
  "$(screen_text | head -n 8 | sed 's/ *$//' | paste -sd '|')"
type_keys -l "typed in tmux"; type_keys Enter
wait_for "EXIT=0"

# The yellow line: colour 14 on 0 is bright yellow on black.
yellow="$(screen_colours | grep -F '   VLSI: ')"
[[ "$yellow" == *$'\e['*93*'m   VLSI: '* ]] || fail "the code line is not yellow: $(printf '%q' "$yellow")"
code="$(screen_text | code_in -)"
expect_eq "code length" 32 "${#code}"

run_line "clear; '$ORV' i notes.orv; echo EXIT=\$?"
wait_for "EXIT=0"
box="$(screen_text)"
for row in \
  "+-----------+----------------------- File information -------------------------+" \
  "|FILE_ENCODE: notes.orv" "|FILE_DECODE: notes.txt" "|DESCRIPTION: typed in tmux" \
  "+-----------+--------------------- Authentic information ----------------------+" \
  "|PASSWORD   : ****************" \
  "+-----------+------------------------------------------------------------------+"; do
  grep -qxF -- "$row" <<< "$box" || fail "the box lacks the row [$row]"
done

run_line "clear; '$ORV' d notes.orv back.txt; echo EXIT=\$?"
answer_credentials "$code" alice secret1
wait_for "EXIT=0"
cmp -s back.txt notes.orig || fail "the decoded file differs"

# A mistyped repetition: the run says so and asks for both again; the container opens
# with the password typed twice alike, not with the first one.
cp notes.txt second.txt
run_line "clear; '$ORV' e second.txt; echo EXIT=\$?"
encode_to_password alice
type_keys -l secret1; type_keys Enter
repeat_password secret2
wait_for "The passwords differ: enter both again"
expect_eq "asked again" 2 "$(screen_text | grep -c '^Enter Password:')"
type_keys -l secret3; type_keys Enter
repeat_password secret3
wait_for "Enter Description:"
type_keys Enter
wait_for "EXIT=0"
code="$(screen_text | code_in -)"
run_line "clear; '$ORV' t second.orv; echo EXIT=\$?"
answer_credentials "$code" alice secret1
wait_for "EXIT=4"
run_line "clear; '$ORV' t second.orv; echo EXIT=\$?"
answer_credentials "$code" alice secret3
wait_for "EXIT=0"

finish
