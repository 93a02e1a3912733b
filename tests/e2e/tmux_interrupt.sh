#!/usr/bin/env bash
# Ctrl-C and SIGTERM while a field is edited: the run ends with 130 or 143, its message
# alone on the screen, the terminal modes as before, and the shell works normally.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain notes.txt
run_line "stty -g > before.stty"
run_line "'$ORV' e notes.txt; echo EXIT=\$?; stty -g > after.stty"
wait_for "Enter FileOUT:"
type_keys Enter
wait_for "Enter VLSI (32 chars):"
type_keys Enter
wait_for "Enter Login:"
type_keys -l ali
type_keys C-c
wait_for "EXIT=130"
expect_eq "Ctrl-C message" "Orvantis aborted. Interrupted (Ctrl-C)" "$(screen_text | head -n 1)"
for _ in $(seq 1 100); do [[ -s after.stty ]] && break; sleep 0.05; done
cmp -s before.stty after.stty || fail "terminal modes changed: $(cat before.stty) -> $(cat after.stty)"

# The shell echoes and runs what is typed, as before.
run_line "echo typed-\$((6*7))"
wait_for "typed-42"
grep -qF 'echo typed-$((6*7))' <<< "$(screen_text)" || fail "the typed line was not echoed"

# SIGTERM from outside while the password field waits.
run_line "clear; '$ORV' e notes.txt; echo EXIT=\$?; stty -g > term.stty"
encode_to_password alice
orv_pid="$(pane_orv_pid)"
[[ -n "$orv_pid" ]] || fail "orv's process not found"
[[ -n "$orv_pid" ]] && kill -TERM "$orv_pid"
wait_for "EXIT=143"
expect_eq "SIGTERM message" "Orvantis aborted. Terminated (SIGTERM)" "$(screen_text | head -n 1)"
for _ in $(seq 1 100); do [[ -s term.stty ]] && break; sleep 0.05; done
cmp -s before.stty term.stty || fail "terminal modes changed after SIGTERM"
[[ -e notes.orv ]] && fail "a container after SIGTERM"
[[ -n "$(find . -name '*orv-tmp*')" ]] && fail "a temporary file after SIGTERM"

finish
