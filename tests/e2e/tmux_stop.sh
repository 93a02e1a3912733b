#!/usr/bin/env bash
# Ctrl-\ and Ctrl-Z at the password prompt of a real terminal. Ctrl-\ ends the run as
# SIGTERM does (status 131, its message, the modes as before, no core file). Ctrl-Z hands
# the shell a terminal with its modes as before; after fg what is typed is not echoed
# and goes into the field.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain notes.txt
run_line "stty -g > before.stty; ulimit -c unlimited"

run_line "clear; '$ORV' e notes.txt; echo EXIT=\$?; stty -g > quit.stty"
encode_to_password alice
type_keys -l sec
type_keys 'C-\'
wait_for "EXIT=131"
expect_eq "Ctrl-\\ message" "Orvantis aborted. Quit (SIGQUIT)" "$(screen_text | head -n 1)"
for _ in $(seq 1 100); do [[ -s quit.stty ]] && break; sleep 0.05; done
cmp -s before.stty quit.stty || fail "terminal modes changed after Ctrl-\\"
[[ -n "$(find . -name 'core*')" ]] && fail "a core file after Ctrl-\\"
[[ -e notes.orv ]] && fail "a container after Ctrl-\\"

# Alone on its line: a stopped job would let the rest of a list run on.
run_line "clear"
run_line "'$ORV' e notes.txt"
encode_to_password alice
type_keys -l sec
wait_for "Enter Password: ***"
type_keys C-z
wait_for "Stopped"
run_line "stty -g > stopped.stty"
for _ in $(seq 1 100); do [[ -s stopped.stty ]] && break; sleep 0.05; done
cmp -s before.stty stopped.stty || fail "terminal modes while stopped: $(cat stopped.stty)"
run_line "clear; fg"
sleep 0.5  # what is typed from here on is read by orv, never echoed by the terminal
type_keys -l ret99
wait_for "*****"
screen_text | grep -q 'ret99' && fail "keys typed after fg were echoed"
type_keys Enter
repeat_password secret99
wait_for "Enter Description:"
type_keys Enter
wait_for "Orvantis 3.00"
run_line "echo EXIT=\$?"
wait_for "EXIT=0"
code="$(screen_text | code_in -)"
expect_eq "code length" 32 "${#code}"

# The password is what was typed before and after the stop.
run_line "clear; printf '%s\\nalice\\nsecret99\\n' '$code' | '$ORV' t notes.orv > test.out; echo EXIT=\$?"
wait_for "EXIT="
expect_eq "test with the password typed around the stop" "EXIT=0" "$(screen_text | grep -o 'EXIT=[0-9]*')"

# Signals from outside during a large encode on the terminal: the progress bar's colours
# and cursor are reset, the modes are as before, and no temporary file is left.
truncate -s 1000M big.bin
printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\nFILE_DECODE=s:big.bin\r\nFILE_ENCODE=s:big.orv\r\n' > big.cfg
for signal in QUIT USR1 ALRM; do
  rm -f "$signal.stty"
  run_line "clear; '$ORV' e /i big.cfg; echo EXIT=\$?; stty -g > $signal.stty"
  orv_pid="$(pane_orv_pid)"
  [[ -n "$orv_pid" ]] || { fail "SIG$signal: orv's process not found"; continue; }
  wait_for "Complete"
  kill "-$signal" "$orv_pid"
  want=$((128 + $(kill -l "$signal")))
  wait_for "EXIT=$want"
  for _ in $(seq 1 100); do [[ -s "$signal.stty" ]] && break; sleep 0.05; done
  cmp -s before.stty "$signal.stty" || fail "SIG$signal during an encode: terminal modes changed"
  [[ -n "$(find . -name '*orv-tmp*')" ]] && fail "SIG$signal during an encode: a temporary file left"
  [[ -e big.orv ]] && fail "SIG$signal during an encode: a container"
  # The shell's prompt line after the run carries no colour left over from the bar.
  last="$(screen_colours | grep -F "EXIT=$want")"
  [[ "$last" == *$'\e[44m'* ]] && fail "SIG$signal during an encode: the bar's colour stayed"
done

finish
