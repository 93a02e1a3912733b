#!/usr/bin/env bash
# The file name fields on a real terminal in a UTF-8 locale hold the name as it is: the
# offered output name shows in its own characters and, accepted, names the container;
# typed characters that code page 866 lacks enter the name; the cursor, Backspace and
# the field's scrolling go by character, a wide one taking two columns. In a locale that
# is not UTF-8 the fields edit the stored form, as ever.
export LC_ALL=C.UTF-8  # tmux itself draws UTF-8
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

rows() { screen_text | sed 's/ *$//'; }
# expect_cursor WHAT COLUMN: the cursor reaches 0-based COLUMN within two seconds.
expect_cursor() {
  local column=""
  for _ in $(seq 1 40); do
    column="$(tmux_cmd display-message -p -t orv '#{cursor_x}')"
    [[ "$column" == "$2" ]] && return 0
    sleep 0.05
  done
  fail "$1: the cursor in column $column, not $2"
}

# Offered and accepted as it is.
make_plain "café-résumé.txt"
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e café-résumé.txt; echo EXIT=\$?"
wait_for "Enter FileOUT:  café-résumé.orv"
rows | grep -qxF "Enter FileOUT:  café-résumé.orv" || fail "the offered name as it is: $(screen_text)"
expect_cursor "cursor on the field's first cell" 16
type_keys Enter
answer_new_encode alice secret1 ""
wait_for "EXIT=0"
[[ -f café-résumé.orv ]] || fail "no café-résumé.orv; the directory: $(ls)"

# Typed at FileIN, then the offered name edited: a wide and an accented character typed
# before ".orv", Backspace taking the accented one whole.
make_plain "naïve-密.txt"
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e; echo EXIT=\$?"
wait_for "Enter FileIN:"
type_keys -l "naïve-密.txt"; type_keys Enter
wait_for "Enter FileOUT:  naïve-密.orv"
rows | grep -qxF "Enter FileOUT:  naïve-密.orv" || fail "the offered name of a typed input"
type_keys End Left Left Left Left
expect_cursor "cursor before .orv" $((16 + 8))
type_keys -l "ü码"
wait_for "naïve-密ü码.orv"
expect_cursor "cursor after the wide character" $((16 + 11))
type_keys BSpace BSpace
wait_for "Enter FileOUT:  naïve-密.orv"
type_keys -l "é"
wait_for "Enter FileOUT:  naïve-密é.orv"
type_keys Enter
answer_new_encode alice secret1 ""
wait_for "EXIT=0"
[[ -f naïve-密é.orv ]] || fail "no naïve-密é.orv; the directory: $(ls)"

# A name longer than the field scrolls by whole characters: the field's 62 columns hold
# 31 wide characters, a blank where the 32nd would not fit, then ">"; at its end "<" and
# the tail, the cursor after it.
wide="$(printf '密%.0s' $(seq 1 40))"
make_plain "$wide.txt"
run_line "clear; LC_ALL=C.UTF-8 '$ORV' e $wide.txt; echo EXIT=\$?"
wait_for "Enter FileOUT:  $(printf '密%.0s' $(seq 1 31))"
expect_eq "the field's start" "Enter FileOUT:  $(printf '密%.0s' $(seq 1 31)) >" "$(rows | sed -n 1p)"
type_keys End
wait_for "Enter FileOUT:  <$(printf '密%.0s' $(seq 1 29)).orv"
expect_eq "the field's end" "Enter FileOUT:  <$(printf '密%.0s' $(seq 1 29)).orv" "$(rows | sed -n 1p)"
expect_cursor "cursor after the text, on the last cell" $((16 + 63))
type_keys C-c
wait_for "EXIT="

# A locale that is not UTF-8: the stored form, and a character code page 866 lacks is
# refused.
run_line "clear; LC_ALL=C '$ORV' e café-résumé.txt; echo EXIT=\$?"
wait_for "Enter FileOUT:  cafe-resume.orv"
rows | grep -qxF "Enter FileOUT:  cafe-resume.orv" || fail "C locale: the stored form: $(screen_text)"
type_keys End; type_keys -l "密x"
wait_for "Enter FileOUT:  cafe-resume.orvx"
type_keys C-c
wait_for "EXIT="

finish
