#!/usr/bin/env bash
# The salvage map in places that refuse it: another user's file in a shared sticky
# directory ends the run before the output is touched; a file system that fills up
# under the map leaves the old output untouched, keeps the status that says packs were
# lost, and the run says why the map is missing. Both need root (setpriv for the second user, mount for a
# small tmpfs); they are skipped elsewhere.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_keyed_container
# One byte of the first pack's data changed: its CRC fails (status 4).
cp notes.orv damaged.orv
flip_byte damaged.orv $((94 + 2 * 9 + 4 + 100))
"$ORV" t --credentials key.cfg -- damaged.orv < /dev/null > test.out 2>&1
expect_eq "setup: the damaged container fails its test" 4 $?

# "--salvage-map -": the map on standard output, which then holds nothing else (the
# console goes to standard error); refused before anything when standard output carries
# the decoded data.
"$ORV" d --salvage --salvage-map file.map --credentials key.cfg -- damaged.orv f.bin \
  < /dev/null > /dev/null 2>&1
expect_eq "map to a file: status" 4 $?
"$ORV" d --salvage --salvage-map - --credentials key.cfg -- damaged.orv s.bin \
  < /dev/null > stdout.map 2> map.err
expect_eq "map to standard output: status" 4 $?
cmp -s stdout.map file.map || fail "map to standard output: [$(cat stdout.map)] [$(cat file.map)]"
[[ -s stdout.map ]] || fail "map to standard output: empty"
[[ -e ./- ]] && fail "map to standard output: a file named - was made"
grep -q 'Orvantis 3.00' map.err || fail "map to standard output: the console is not on stderr"
cmp -s s.bin f.bin || fail "map to standard output: the output differs"
"$ORV" t --salvage --salvage-map - --credentials key.cfg -- damaged.orv \
  < /dev/null > test.map 2> /dev/null
expect_eq "test, map to standard output: status" 4 $?
cmp -s test.map file.map || fail "test, map to standard output: [$(cat test.map)]"
"$ORV" d --salvage --salvage-map - --credentials key.cfg -- damaged.orv - \
  < /dev/null > both.out 2> both.err
expect_eq "map and data on standard output: status" 64 $?
expect_eq "map and data on standard output: nothing on it" "" "$(head -c 20 both.out)"
grep -q -- '--salvage-map - needs standard output' both.err ||
  fail "map and data on standard output: $(tail -n 1 both.err)"

# --quiet: a salvage that lost bytes is no success, so its summary goes to standard
# error with the status; one that lost nothing stays silent.
"$ORV" d -q --salvage --credentials key.cfg -- damaged.orv q.bin < /dev/null > q.out 2> q.err
expect_eq "quiet salvage: status" 4 $?
expect_eq "quiet salvage: standard output" "" "$(cat q.out)"
expect_eq "quiet salvage: the line on standard error" \
  "damaged.orv: Salvaged 2 of 3 packs; 16384 bytes lost" "$(cat q.err)"
"$ORV" t -q --salvage --credentials key.cfg -- damaged.orv < /dev/null > q.out 2> q.err
expect_eq "quiet test salvage: status" 4 $?
expect_eq "quiet test salvage: the line on standard error" \
  "damaged.orv: Intact 2 of 3 packs; 16384 bytes lost" "$(cat q.out q.err)"
# In a batch the file's own line says it, once.
"$ORV" t -m -q --salvage --credentials key.cfg -- damaged.orv < /dev/null > q.out 2> q.err
expect_eq "quiet batch salvage: status" 4 $?
grep -q 'Intact' q.err && fail "quiet batch salvage: a second line: $(cat q.err)"
grep -q '^damaged.orv: ' q.err || fail "quiet batch salvage: no line for the file: $(cat q.err)"
"$ORV" t -q --salvage --credentials key.cfg -- notes.orv < /dev/null > q.out 2> q.err
expect_eq "quiet salvage, nothing lost: status" 0 $?
expect_eq "quiet salvage, nothing lost: silent" "" "$(cat q.out q.err)"

if [[ $(id -u) -ne 0 ]] || ! command -v setpriv > /dev/null; then
  echo "another user's map: not root or no setpriv, skipped"
else
  chmod 711 "$WORK"
  mkdir -m 1777 shared
  setpriv --reuid=65533 --regid=65533 --clear-groups sh -c 'echo hers > shared/her.map'
  printf 'before' > out.bin
  "$ORV" d --salvage --salvage-map shared/her.map --force --credentials key.cfg \
    -- damaged.orv out.bin < /dev/null > her.out 2>&1
  expect_eq "another user's map: status" 64 $?
  expect_eq "another user's map: the output untouched" before "$(head -c 100 out.bin)"
  expect_eq "another user's map: her file untouched" hers "$(cat shared/her.map)"
fi

full=""
if [[ $(id -u) -eq 0 ]] && mkdir full && mount -t tmpfs -o size=64k tmpfs full 2> /dev/null; then
  full="$WORK/full"
  cleanup_hooks+=("umount '$full' 2> /dev/null")
fi
if [[ -z $full ]]; then
  echo "full file system: cannot mount a tmpfs here, skipped"
  finish
fi
# The map opens (its temporary file is empty), then the file system fills before the map
# is written: the map's bytes go out before the output is put in place, so the old output
# stays, and the run ends with the salvage's own status (4: a pack was lost), saying so.
head -c 1M /dev/zero > "$full/filler" 2> /dev/null
printf 'before' > out.bin
"$ORV" d --salvage --salvage-map "$full/m.map" --force --credentials key.cfg \
  -- damaged.orv out.bin < /dev/null > full.out 2>&1
expect_eq "full file system: the status of the lost pack" 4 $?
grep -q "No space left on device" full.out ||
  fail "full file system: no line says why the map is missing: $(tail -n 3 full.out)"
grep -q "^the output \`out.bin\` is left as it was; the status is the salvage's own: 4$" full.out ||
  fail "full file system: no line says the output is kept: $(tail -n 3 full.out)"
expect_eq "full file system: the old output untouched" before "$(head -c 20 out.bin)"
expect_eq "full file system: no map and no temporary file" "filler" "$(ls -A "$full")"
expect_eq "full file system: no temporary output" "" "$(ls -A | grep orv-tmp)"
# A test's map fails after the test: one more line, also in the log, where the map's
# name stands in its stored form as every name there does.
"$ORV" t --salvage --salvage-map "$full/café.map" --log t.log --credentials key.cfg \
  -- damaged.orv < /dev/null > t-full.out 2>&1
expect_eq "full file system, test: the status of the lost pack" 4 $?
grep -q "café.map\` cannot be written: .*No space left on device" t-full.out ||
  fail "full file system, test: no line says why the map is missing: $(tail -n 3 t-full.out)"
grep -q "^Salvage map \`$full/cafe.map\` cannot be written" t.log ||
  fail "full file system, test: the log's line: $(grep 'Salvage map' t.log)"
# Every plain byte recovered but no map: the run failed (64), the old output stays.
printf 'before' > out.bin
"$ORV" d --salvage --salvage-map "$full/m.map" --force --credentials key.cfg \
  -- notes.orv out.bin < /dev/null > whole.out 2>&1
expect_eq "full file system, nothing lost: status" 64 $?
expect_eq "full file system, nothing lost: the old output untouched" before \
  "$(head -c 20 out.bin)"
finish
