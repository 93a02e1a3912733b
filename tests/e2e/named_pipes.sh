#!/usr/bin/env bash
# A pipe given by name as the input (process substitution's /dev/fd/N, a FIFO made by
# mkfifo) is read as standard input is; a device is refused with its reason; and every
# input or output that fails to open under a small descriptor limit says the system's
# reason on the line after the message.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

export TMPDIR="$WORK/tmp"  # where copies of a piped input go: checked to stay empty
mkdir -p "$TMPDIR"
make_keyed_container

# Process substitution: the name says nothing of the data, so the container stores the
# output's stem, as an encode from standard input does.
"$ORV" e --credentials key.cfg <(cat notes.txt) sub.orv < /dev/null > e.out 2>&1
expect_eq "encode <(...): status" 0 $?
"$ORV" i sub.orv < /dev/null > i.out 2>&1
grep -q '^|FILE_DECODE: sub$' i.out || fail "encode <(...): stored name: $(grep FILE_ i.out)"
"$ORV" i <(cat sub.orv) < /dev/null > i2.out 2>&1
expect_eq "info <(...): status" 0 $?
grep -q '^|FILE_DECODE: sub$' i2.out || fail "info <(...): $(grep FILE_ i2.out)"
"$ORV" t --credentials key.cfg <(cat notes.orv) < /dev/null > t.out 2>&1
expect_eq "test <(...): status" 0 $?
"$ORV" d --credentials key.cfg <(cat notes.orv) back.txt < /dev/null > d.out 2>&1
expect_eq "decode <(...): status" 0 $?
cmp -s back.txt notes.txt || fail "decode <(...): the bytes differ"
"$ORV" d --salvage --credentials key.cfg <(cat notes.orv) salvaged.txt < /dev/null > ds.out 2>&1
expect_eq "salvage <(...): status" 0 $?
cmp -s salvaged.txt notes.txt || fail "salvage <(...): the bytes differ"
# With no output named, the decode writes the stored name here.
mkdir here && (cd here && "$ORV" d --credentials ../key.cfg <(cat ../sub.orv) < /dev/null \
  > ../dh.out 2>&1)
expect_eq "decode <(...) to its stored name: status" 0 $?
cmp -s here/sub notes.txt || fail "decode <(...) to its stored name: $(ls here)"
# Offered with no output: stdin.orv, never a file beside /dev/fd.
(cd here && "$ORV" e --credentials ../key.cfg <(cat ../notes.txt) < /dev/null > ../ed.out 2>&1)
expect_eq "encode <(...) with no output: status" 0 $?
[[ -f here/stdin.orv ]] || fail "encode <(...) with no output: $(ls here)"

# Standard input named as /dev/stdin or /dev/fd/0 carries the data, so no answer to a
# prompt is read from it: the data's lines are not taken for a code and a login.
printf '%032d\nlogin\n' 0 | "$ORV" e /dev/stdin si.orv > si.out 2>&1
expect_eq "/dev/stdin with nothing to answer the prompts: status" 64 $?
grep -q '^Orvantis aborted. No terminal to ask for the VLSI code' si.out ||
  fail "/dev/stdin with nothing to answer the prompts: $(tail -n 2 si.out)"
[[ -e si.orv ]] && fail "/dev/stdin with nothing to answer the prompts: a container was made"
cat notes.orv | "$ORV" d --credentials key.cfg /dev/fd/0 fd0.txt > fd0.out 2>&1
expect_eq "decode of /dev/fd/0: status" 0 $?
cmp -s fd0.txt notes.txt || fail "decode of /dev/fd/0: the bytes differ"

# A FIFO made by mkfifo keeps its own name, and its writer may come after the run starts.
mkdir fifo
mkfifo fifo/notes.fifo
# feed_fifo FILE: FILE into the FIFO after a moment, giving up when no reader comes.
feed_fifo() { timeout 5 sh -c 'sleep 0.3; cat "$0" > fifo/notes.fifo' "$1" & }
feed_fifo notes.txt
"$ORV" e --credentials key.cfg fifo/notes.fifo < /dev/null > ef.out 2>&1
expect_eq "encode of a FIFO: status" 0 $?
wait
"$ORV" i fifo/notes.orv < /dev/null > if.out 2>&1
grep -q '^|FILE_DECODE: notes.fifo$' if.out || fail "FIFO stored name: $(grep FILE_ if.out)"
feed_fifo notes.orv
"$ORV" d --credentials key.cfg fifo/notes.fifo fifo-back.txt < /dev/null > df.out 2>&1
expect_eq "decode of a FIFO: status" 0 $?
wait
cmp -s fifo-back.txt notes.txt || fail "decode of a FIFO: the bytes differ"
# A writer that sends nothing: the message says so.
feed_fifo /dev/null
"$ORV" t --credentials key.cfg fifo/notes.fifo < /dev/null > tf.out 2>&1
expect_eq "an empty FIFO: status" 1 $?
wait
grep -q '^the pipe gave no bytes$' tf.out || fail "an empty FIFO: $(tail -n 2 tf.out)"
# A FIFO with no writer waits; an interrupt ends the wait at once.
timeout 5 "$ORV" t --credentials key.cfg fifo/notes.fifo < /dev/null > int.out 2>&1 &
pid=$!
sleep 0.3
kill -INT "$pid"
wait "$pid"
expect_eq "a FIFO without a writer, interrupted: status" 130 $?
# The same FIFO as input and output is one file.
timeout 5 "$ORV" e --credentials key.cfg fifo/notes.fifo fifo/notes.fifo < /dev/null \
  > same.out 2>&1
expect_eq "a FIFO as input and output: status" 2 $?
# --each takes files: a pipe is refused before anything.
"$ORV" t -m --credentials key.cfg notes.orv <(cat notes.orv) < /dev/null > each.out 2>&1
expect_eq "--each with a pipe: status" 64 $?
grep -q 'is a pipe: --each takes files' each.out || fail "--each with a pipe: $(tail -n 1 each.out)"
expect_eq "nothing copied aside" "" "$(ls -A "$TMPDIR")"

# A device is no file and no pipe: refused at once with its reason, never read.
timeout 5 "$ORV" e --credentials key.cfg /dev/zero zero.orv < /dev/null > zero.out 2>&1
expect_eq "/dev/zero as the input: status" 1 $?
grep -q '^it is not a regular file or a pipe$' zero.out || fail "/dev/zero: $(tail -n 2 zero.out)"
[[ -e zero.orv ]] && fail "/dev/zero: a container was made"

# Under a small descriptor limit every input or output that does not open says why.
# The limit is set in a child shell, after the redirections are made.
limited() {
  local n=$1
  shift
  bash -c 'ulimit -n "$0" && exec "$@"' "$n" "$ORV" "$@" < /dev/null > limited.out 2>&1
}
# A sanitizer build cannot start (its runtime is a shared library) or check itself (it
# reads its own maps) with so few descriptors: the loop is for the plain binary.
if sanitizer_build; then
  echo "descriptor limits: a sanitizer build, skipped"
  finish
fi
for n in 3 4 5 6; do
  for cmd in "i notes.orv" "t --credentials key.cfg notes.orv" \
    "d --force --credentials key.cfg notes.orv lim.txt" \
    "e --force --credentials key.cfg notes.txt lim.orv"; do
    # shellcheck disable=SC2086
    limited "$n" $cmd
    status=$?
    [[ $status -eq 0 ]] && continue
    message="$(grep -n -E 'not found!|access error!' limited.out | head -n 1)"
    if [[ -n $message ]]; then
      line=${message%%:*}
      reason="$(sed -n "$((line + 1))p" limited.out)"
      [[ -n $reason ]] || fail "ulimit -n $n, $cmd: status $status with no reason: $message"
    else
      grep -q -E 'Too many open files' limited.out ||
        fail "ulimit -n $n, $cmd: status $status without the cause: $(tail -n 2 limited.out)"
    fi
  done
done
finish
