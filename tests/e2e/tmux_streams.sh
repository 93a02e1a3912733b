#!/usr/bin/env bash
# A filter in a real terminal: with data on standard input the prompts read the keys
# from the terminal; with standard output in a file they are drawn on the terminal and
# the file gets none of them; help through a pipe ends by itself.
source "$(dirname "${BASH_SOURCE[0]}")/tmux_lib.sh"

make_plain notes.txt

# Standard input carries the plain file; every answer is typed on the terminal.
run_line "clear; cat notes.txt | '$ORV' e - piped.orv; echo EXIT=\$?"
answer_new_encode alice secret1 "from a pipe"
wait_for "EXIT=0"
code="$(screen_text | code_in -)"
expect_eq "code length" 32 "${#code}"

# Standard output in a file: the prompts on the terminal, the results in the file.
run_line "clear; '$ORV' d piped.orv back.txt > run.txt; echo EXIT=\$?"
answer_credentials "$code" alice secret1
wait_for "EXIT=0"
cmp -s back.txt notes.txt || fail "the file encoded from a pipe came back different"
grep -q 'Enter' run.txt && fail "prompts went into the redirected output: $(cat run.txt)"
grep -q '^|FILE_DECODE: back.txt$' run.txt || fail "the result box is not in the output: $(cat run.txt)"
grep -q $'\e' run.txt && fail "escape sequences in the redirected output"

# Decode to standard output inside a pipeline: the console on the terminal (standard
# error), the data through the pipe.
run_line "clear; '$ORV' d piped.orv - | cat > streamed.txt; echo EXIT=\$?"
answer_credentials "$code" alice secret1
wait_for "EXIT=0"
cmp -s streamed.txt notes.txt || fail "the data through the pipe differs"
screen_text | grep -qF "Decoding file \`piped.orv\` to \`-\`" || fail "the console is not on the terminal"

# With data on standard input the question before replacing is put on the terminal too.
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n' > key.cfg
chmod 600 key.cfg
before="$(cksum < piped.orv)"
run_line "clear; cat notes.txt | '$ORV' e --credentials key.cfg -- - piped.orv; echo EXIT=\$?"
wait_for "exists. Replace it? (y/N)"
type_keys -l y; type_keys Enter
wait_for "EXIT=0"
[[ "$(cksum < piped.orv)" != "$before" ]] || fail "the container was not replaced after yes"

# Standard input on the terminal carries no data: the keys would read it in raw mode,
# where no end of input can be typed.
run_line "clear; '$ORV' e --credentials key.cfg -- - typed.orv; echo EXIT=\$?"
wait_for "EXIT=1"
screen_text | grep -qF 'File: `-` is a terminal: redirect standard input from a file or a pipe' ||
  fail "no reason for the refusal of a terminal input: $(screen_text)"
[[ -e typed.orv ]] && fail "a container from a terminal input"

# Nor is a credentials or input-data file read from it: what is typed there would be
# echoed, the password among it. The run ends at once, nothing typed.
for option in --credentials --input-data; do
  run_line "clear; '$ORV' t $option - -- piped.orv; echo EXIT=\$?"
  wait_for "EXIT=64"
  screen_text | grep -qF -- "\`-\` ERROR: it is a terminal; redirect" ||
    fail "$option -: no reason for the refusal of a terminal: $(screen_text)"
done

# A container is no text for a terminal: encode to a standard output that is the
# terminal is refused before anything is written.
run_line "clear; '$ORV' e --credentials key.cfg -- notes.txt -; echo EXIT=\$?"
wait_for "EXIT=2"
screen_text | grep -qxF 'File: `-` access error!' || fail "no message for the refusal: $(screen_text)"
screen_text | grep -qxF 'it is a terminal: redirect it, or give --force' ||
  fail "no reason for the refusal: $(screen_text)"

# Nor is a decoded file: its bytes would drive the terminal as well. The refusal comes
# before anything is asked or written.
run_line "clear; '$ORV' d piped.orv -; echo EXIT=\$?"
wait_for "EXIT=2"
screen_text | grep -qxF 'File: `-` access error!' || fail "no message for the decode refusal: $(screen_text)"
screen_text | grep -qxF 'it is a terminal: redirect it, or give --force' ||
  fail "no reason for the decode refusal: $(screen_text)"
screen_text | grep -qF 'Enter' && fail "the decode to a terminal asked first: $(screen_text)"

# Help through a pager-like pipe: no key is waited for.
run_line "clear; '$ORV' --help | cat; echo EXIT=\$?"
wait_for "EXIT=0"
screen_text | grep -qF -- "--credentials FILE" || fail "the long options are not listed"

# The container on standard output and standard error thrown away: the questions are
# answered on the terminal, so the new code is shown there, not lost with the rest.
run_line "clear; '$ORV' e notes.txt - > dropped.orv 2>/dev/null; echo EXIT=\$?"
answer_new_encode alice secret1 ""
wait_for "EXIT=0"
dropped_code="$(screen_text | code_in -)"
expect_eq "code shown on the terminal" 32 "${#dropped_code}"
run_line "clear; printf '%s\\nalice\\nsecret1\\n' '$dropped_code' | '$ORV' t dropped.orv > /dev/null 2>&1; echo EXIT=\$?"
wait_for "EXIT=0"

finish
