#!/usr/bin/env bash
# A Cyrillic login and password typed at the prompts in a real terminal are the same
# credentials as the UTF-8 text of an input-data file, both ways round; a character
# that code page 866 lacks is refused at the prompt and never enters the value.
export LC_ALL=C.UTF-8  # the terminal between the keys and orv speaks UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain notes.txt
cp notes.txt notes.orig

run_line "clear; '$ORV' e notes.txt notes.orv; echo EXIT=\$?"
wait_for "Enter VLSI (32 chars):"
type_keys Enter
wait_for "Enter Login:"
type_keys -l "Иван"; type_keys Enter
wait_for "Enter Password:"
grep -qxF "Enter Login:    Иван" <<< "$(screen_text | sed 's/ *$//')" || fail "the login as typed"
type_keys -l "пароль1"
wait_for "Enter Password: *******"
type_keys Enter
repeat_password "пароль1"
wait_for "Enter Description:"
type_keys -l "отчёт за год"; type_keys Enter
wait_for "EXIT=0"
code="$(screen_text | code_in -)"
expect_eq "code length" 32 "${#code}"
grep -qxF "|DESCRIPTION: отчёт за год" <<< "$(screen_text | sed 's/ *$//')" || fail "the box"

# Typed, then given by a file.
printf 'VLSI=s:%s\r\nLOGIN=s:Иван\r\nPASSWORD=s:пароль1\r\nFILE_ENCODE=s:notes.orv\r\nFILE_DECODE=s:back.txt\r\n' \
  "$code" > dec.cfg
run_line "clear; '$ORV' d /i dec.cfg; echo EXIT=\$?"
wait_for "EXIT=0"
cmp -s back.txt notes.orig || fail "the decoded file differs"

# Given by a file, then typed, with a refused character before the password.
printf 'LOGIN=s:Иван\r\nPASSWORD=s:пароль1\r\nFILE_DECODE=s:notes.txt\r\nFILE_ENCODE=s:second.orv\r\n' > enc.cfg
"$ORV" e /i enc.cfg /r second.cfg /q < /dev/null > enc.out 2>&1
expect_eq "encode from the file" 0 $?
code="$(report_code second.cfg)"
# Starts a test of second.orv and answers up to the password prompt.
test_up_to_password() {
  run_line "clear; '$ORV' t second.orv; echo EXIT=\$?"
  wait_for "Enter VLSI (32 chars):"
  type_keys -l "$code"; type_keys Enter
  wait_for "Enter Login:"
  type_keys -l "Иван"; type_keys Enter
  wait_for "Enter Password:"
}
test_up_to_password
type_keys -l "密"
type_keys -l "пароль1"
wait_for "Enter Password: *******"
screen_text | grep -qF "Enter Password: ********" && fail "the refused character took a place"
type_keys Enter
wait_for "EXIT=0"

# The length rule counts characters: three Cyrillic letters are too few.
test_up_to_password
type_keys -l "пар"; type_keys Enter
wait_for "EXIT=64"
screen_text | grep -qF "Orvantis aborted. PASSWORD ERROR (5 and more characters)" || fail "the length rule"

finish
