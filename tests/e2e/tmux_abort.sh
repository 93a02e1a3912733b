#!/usr/bin/env bash
# An aborted run in a real terminal leaves only its message on a cleared screen.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

run_line "echo some earlier output"
run_line "'$ORV' d; echo EXIT=\$?"
wait_for "Enter FileIN:"
type_keys -l box.orv; type_keys Enter
wait_for "Enter FileOUT:"
type_keys Enter
wait_for "Enter VLSI (32 chars):"
type_keys -l short; type_keys Enter
wait_for "EXIT=64"
shown="$(screen_text | sed '/^$/d')"
expect_eq "screen after the abort" "Orvantis aborted. VLSI ERROR|EXIT=64|\$" "$(paste -sd '|' <<< "$shown")"
# The message is drawn in the terminal's plain colours.
first="$(screen_colours | head -n 1)"
[[ "$first" == *$'\e[44m'* ]] && fail "the message keeps the field's blue background"

finish
