#!/usr/bin/env bash
# The habits a shell user brings to the command line: absolute paths, a glob of many
# files, options of one dash, a missing input. Each run works on the files it names, or
# ends before it asks or writes anything.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

# Every file under the current directory, with its contents' sum: what a run left.
snapshot() {
  find . -type f -print0 | sort -z | xargs -0 -r md5sum
}

# The files of the runs live under $WORK/data, which starts with "/slog/" and "/rep/" as
# the keys /s and /r would read them; each run starts in the empty directory $WORK/cwd.
mkdir -p data/slog data/rep cwd
make_plain data/slog/plain.txt
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n' > k.cfg
chmod 600 k.cfg
"$ORV" e --credentials k.cfg --report r.cfg -- data/slog/plain.txt data/slog/in.orv \
  < /dev/null > setup.out 2>&1 || fail "setup encode"
grep '^VLSI=' r.cfg >> k.cfg
cp data/slog/plain.txt data/rep/x
cd cwd || exit 2

# orv t /abs/slog/in.orv: the container named, no log "log", no input data "n.orv".
"$ORV" t "$WORK/data/slog/in.orv" --credentials "$WORK/k.cfg" < /dev/null > ../t.out 2>&1
expect_eq "absolute test: status" 0 $?
grep -qF "Test file \`$WORK/data/slog/in.orv\`" ../t.out || fail "absolute test: $(tail -n 3 ../t.out)"
expect_eq "absolute test: current directory" "" "$(ls -A)"

# orv e /abs/rep/x: the container beside it, no report "ep".
"$ORV" e --credentials "$WORK/k.cfg" "$WORK/data/rep/x" < /dev/null > ../e.out 2>&1
expect_eq "absolute encode: status" 0 $?
[[ -s "$WORK/data/rep/x.orv" ]] || fail "absolute encode: no $WORK/data/rep/x.orv"
expect_eq "absolute encode: current directory" "" "$(ls -A)"

# The same with the answers typed (piped here): the container named, no report "ep"
# holding its code.
cp "$WORK/data/rep/x" "$WORK/data/rep/y"
printf '\n\nalice\nsecret1\n\n' | "$ORV" e "$WORK/data/rep/y" > ../typed.out 2>&1
expect_eq "absolute encode, answers typed: status" 0 $?
[[ -s "$WORK/data/rep/y.orv" ]] || fail "absolute encode, answers typed: no $WORK/data/rep/y.orv"
expect_eq "absolute encode, answers typed: current directory" "" "$(ls -A)"

# /s and /r right before an absolute path take it as their value.
"$ORV" t "$WORK/data/slog/in.orv" /s "$WORK/data/rep/run.log" /r "$WORK/data/rep/t.cfg" \
  --credentials "$WORK/k.cfg" < /dev/null > ../keys.out 2>&1
expect_eq "absolute key values: status" 0 $?
grep -qF -- "-- Finish session --" "$WORK/data/rep/run.log" || fail "absolute key values: no log"
grep -qF "FILE_ENCODE=s:$WORK/data/slog/in.orv" "$WORK/data/rep/t.cfg" ||
  fail "absolute key values: no report"
expect_eq "absolute key values: current directory" "" "$(ls -A)"
cd "$WORK" || exit 2

# orv e --force ... *.txt: a list of files ends the run, every file as it was.
mkdir glob
printf 'a\n' > glob/a.txt
printf 'b\n' > glob/b.txt
printf 'c\n' > glob/c.txt
cd glob || exit 2
before="$(snapshot)"
"$ORV" e --force --credentials "$WORK/k.cfg" *.txt < /dev/null > ../glob.out 2>&1
expect_eq "glob: status" 64 $?
expect_eq "glob: message" \
  'orv: `c.txt` is one file too many: a run takes one input and one output; `--each` takes many' \
  "$(cat ../glob.out)"
expect_eq "glob: files" "$before" "$(snapshot)"
cd "$WORK" || exit 2

# orv -V prints the version as --version does; -x is a usage error, nothing asked.
"$ORV" --version < /dev/null > long-version.out 2>&1
"$ORV" -V < /dev/null > version.out 2>&1
expect_eq "-V: status" 0 $?
expect_eq "-V: output" "$(cat long-version.out)" "$(cat version.out)"
grep -qx 'orv 3\.00' version.out || fail "-V: no version line in $(cat version.out)"
printf '\n\nalice\nsecret1\n\n' | "$ORV" -x > dash.out 2>&1
expect_eq "-x: status" 64 $?
expect_eq "-x: message" \
  "orv: unknown option '-x'; a file of that name goes after -- or as ./-x (see orv --help)" \
  "$(cat dash.out)"
# A file named -v is reached after -- or as ./-v; -f forces as --force does.
printf 'dash\n' > -v
cp data/slog/in.orv v.orv  # an older container, which only -f replaces
"$ORV" e -f --credentials k.cfg -- -v v.orv < /dev/null > v.out 2>&1
expect_eq "-f with a file named -v: status" 0 $?
grep -qF 'Encoding file `-v` to `v.orv`' v.out || fail "-f: $(grep Encoding v.out)"

# orv e missing.txt: the input is looked at before the questions, not after them.
printf '\n\nalice\nsecret1\n\n' | "$ORV" e missing.txt > missing.out 2>&1
expect_eq "missing input: status" 1 $?
expect_eq "missing input: output" 'File: `missing.txt` not found!' "$(cat missing.out)"
mkdir a-directory
: > empty.txt
for input in a-directory empty.txt; do
  printf '\n\nalice\nsecret1\n\n' | "$ORV" e "$input" > unusable.out 2>&1
  expect_eq "$input as the input: status" 1 $?
  grep -q '^Enter' unusable.out && fail "$input as the input: asked $(grep '^Enter' unusable.out)"
done
[[ -e missing.orv || -e a-directory.orv || -e empty.orv ]] && fail "a container of a missing input"

finish
