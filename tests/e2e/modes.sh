#!/usr/bin/env bash
# Permission bits travel with the data: a container has its input's, a decoded file its
# container's, whatever the umask; a container read from a pipe decodes to 0600.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

umask 022
make_plain secret.txt
chmod 600 secret.txt
cfg() {  # cfg IN OUT [CODE]
  printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:%s\r\nFILE_ENCODE=s:%s\r\n' "$1" "$2"
  [[ -n "${3:-}" ]] && printf 'VLSI=s:%s\r\n' "$3"
}
cfg secret.txt secret.orv > enc.cfg
"$ORV" e /i enc.cfg /r secret.rep > enc.out 2>&1
expect_eq "encode status" 0 $?
expect_file_mode secret.orv 600
code="$(report_code secret.rep)"
cfg back.txt secret.orv "$code" > dec.cfg
"$ORV" d /i dec.cfg > dec.out 2>&1
expect_eq "decode status" 0 $?
expect_file_mode back.txt 600
cmp -s back.txt secret.txt || fail "decoded file differs"

# Other modes, under a umask that would narrow a new file, and over an existing target.
for mode in 640 755 444; do
  for mask in 022 077; do
    rm -f "m$mode.txt" "m$mode.out"
    cp secret.txt "m$mode.txt"
    chmod "$mode" "m$mode.txt"
    : > "m$mode.out"
    chmod 666 "m$mode.out"
    (umask "$mask"
     cfg "m$mode.txt" "m$mode.orv" "$code" > m.cfg
     "$ORV" e /i m.cfg /v --force > /dev/null 2>&1 || echo "encode $mode $mask: $?"
     cfg "m$mode.out" "m$mode.orv" "$code" > m.cfg
     "$ORV" d /i m.cfg --force > /dev/null 2>&1 || echo "decode $mode $mask: $?") > m.err
    [[ -s m.err ]] && fail "$(cat m.err)"
    expect_file_mode "m$mode.orv" "$mode"
    expect_file_mode "m$mode.out" "$mode"
    rm -f "m$mode.orv"
  done
done

# Streams have no mode of their own: a container made from a pipe is a new file (0666
# less the umask), and the plain data of a container read from a pipe is kept to its
# owner (0600).
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nVLSI=s:%s\r\n' "$code" > key.cfg
chmod 600 key.cfg
cat secret.txt | "$ORV" e --credentials key.cfg /v -- - piped.orv > /dev/null 2>&1
expect_eq "encode from a pipe" 0 $?
expect_file_mode piped.orv 644
cat secret.orv | "$ORV" d --credentials key.cfg -- - piped.txt > /dev/null 2>&1
expect_eq "decode from a pipe" 0 $?
expect_file_mode piped.txt 600
cmp -s piped.txt secret.txt || fail "decoded from a pipe differs"

finish
