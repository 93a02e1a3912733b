#!/usr/bin/env bash
# The help screen in a real terminal: the first page waits for a key, the second page
# follows it, and the run ends with status 0.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

run_line "'$ORV' /HELP; echo EXIT=\$?"
wait_for "/V        - Do not update VLSI"
first="$(screen_text)"
grep -qxF "Version: 3.00" <<< "$first" || fail "no version line"
grep -qxF "          orv [command] [file_in [file_out]] [/keys]" <<< "$first" || fail "no synopsis"
grep -qF "NOTE:" <<< "$first" && fail "the second page came before the key"
grep -qF "EXIT=" <<< "$first" && fail "the run ended before the key"
expect_eq "top row" "" "$(head -n 1 <<< "$first")"
grep -qF "Orvantis 3.00" <<< "$(sed -n 2p <<< "$first")" || fail "banner not on row 2"

type_keys -l x
wait_for "When /I key is skipped user will be asked for them."
wait_for "EXIT=0"
after="$(screen_text)"
grep -qxF "NOTE:" <<< "$after" || fail "no NOTE line"
grep -qxF "    VLSI code etc." <<< "$after" || fail "no second NOTE line"

finish
