# Running orv in a private tmux server with an 80x25 window: a plain shell in the pane,
# keys sent to it, and the screen read back with capture-pane, polling with a timeout.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

if ! command -v tmux > /dev/null 2>&1; then
  echo "tmux is not installed: skipped"
  exit 77
fi

TMUX_SOCKET="orv-test-$$"
tmux_cmd() { tmux -L "$TMUX_SOCKET" "$@"; }
cleanup_hooks+=("tmux -L '$TMUX_SOCKET' kill-server 2> /dev/null")

# A shell with a short prompt in the working directory, keeping no history file (it
# would write one into the directory while the directory is being removed).
tmux_cmd -f /dev/null new-session -d -x 80 -y 25 -s orv \
  "cd '$WORK' && env -i HOME='$WORK' PATH='$PATH' TERM=xterm-256color PS1='$ ' HISTFILE= bash --norc --noprofile"
tmux_cmd set-option -g status off > /dev/null

screen_text() { tmux_cmd capture-pane -p -t orv; }
screen_colours() { tmux_cmd capture-pane -p -e -t orv; }
type_keys() { tmux_cmd send-keys -t orv "$@"; }
# Types a command line and Enter.
run_line() { tmux_cmd send-keys -t orv -l "$1"; tmux_cmd send-keys -t orv Enter; }

# wait_for TEXT [SECONDS]: until the screen shows TEXT (a fixed string).
wait_for() {
  local limit=$(( ${2:-10} * 20 ))
  for _ in $(seq 1 "$limit"); do
    screen_text | grep -qF -- "$1" && return 0
    sleep 0.05
  done
  fail "the screen never showed [$1]; it shows:"
  screen_text >&2
  return 1
}

# answer_credentials CODE LOGIN PASSWORD: types the three answers of a decode or test as
# their prompts come up.
answer_credentials() {
  wait_for "Enter VLSI (32 chars):"
  type_keys -l "$1"; type_keys Enter
  wait_for "Enter Login:"
  type_keys -l "$2"; type_keys Enter
  wait_for "Enter Password:"
  type_keys -l "$3"; type_keys Enter
}

# encode_to_password LOGIN: at an encode's prompts, the offered output name and no code
# taken and LOGIN typed, until the password field waits.
encode_to_password() {
  wait_for "Enter FileOUT:"
  type_keys Enter Enter
  wait_for "Enter Login:"
  type_keys -l "$1"; type_keys Enter
  wait_for "Enter Password:"
}

# answer_new_encode LOGIN PASSWORD DESCRIPTION: types the answers of an encode that makes
# a new code (no code taken, the password twice) as their prompts come up.
answer_new_encode() {
  wait_for "Enter VLSI (32 chars):"
  type_keys Enter
  wait_for "Enter Login:"
  type_keys -l "$1"; type_keys Enter
  wait_for "Enter Password:"
  type_keys -l "$2"; type_keys Enter
  repeat_password "$2"
  wait_for "Enter Description:"
  [[ -z $3 ]] || type_keys -l "$3"
  type_keys Enter
}

# repeat_password PASSWORD: answers the second password question of an encode that
# makes a new code on a terminal.
repeat_password() {
  wait_for "Repeat Password:"
  type_keys -l "$1"; type_keys Enter
}

# The process id of the orv that the pane's shell runs; "" when none shows up within
# two seconds.
pane_orv_pid() {
  local shell_pid pid=""
  shell_pid="$(tmux_cmd display-message -p -t orv '#{pane_pid}')"
  for _ in $(seq 1 200); do
    pid="$(pgrep -P "$shell_pid" -x "$(basename "$ORV")" | head -n 1)"
    [[ -n "$pid" ]] && break
    sleep 0.01
  done
  printf '%s' "$pid"
}

# The shell is ready once its prompt is on the screen.
wait_for '$'
