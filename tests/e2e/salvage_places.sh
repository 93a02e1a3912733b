#!/usr/bin/env bash
# The salvage map in places that refuse it: another user's file in a shared sticky
# directory ends the run before the output is touched; a file system that fills up
# under the map keeps the output and the status that says packs were lost, and the run
# says why the map is missing. Both need root (setpriv for the second user, mount for a
# small tmpfs); they are skipped elsewhere.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_keyed_container
# One byte of the first pack's data changed: its CRC fails (status 4).
cp notes.orv damaged.orv
printf '\x55' | dd of=damaged.orv bs=1 seek=$((94 + 2 * 9 + 4 + 100)) conv=notrunc \
  status=none
"$ORV" t --credentials key.cfg -- damaged.orv < /dev/null > test.out 2>&1
expect_eq "setup: the damaged container fails its test" 4 $?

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
# is written.
head -c 1M /dev/zero > "$full/filler" 2> /dev/null
printf 'before' > out.bin
"$ORV" d --salvage --salvage-map "$full/m.map" --force --credentials key.cfg \
  -- damaged.orv out.bin < /dev/null > full.out 2>&1
expect_eq "full file system: the status of the lost pack" 4 $?
grep -q "No space left on device" full.out ||
  fail "full file system: no line says why the map is missing: $(tail -n 3 full.out)"
expect_eq "full file system: the salvaged output is in place" 1 "$(cmp -s out.bin notes.txt; echo $?)"
expect_eq "full file system: the output's size" "$(stat -c %s notes.txt)" "$(stat -c %s out.bin)"
finish
