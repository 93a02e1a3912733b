#!/usr/bin/env bash
# Text beyond ASCII through the real binary: UTF-8 file names, input-data values and
# piped answers on the way in, the console's UTF-8 lines and the stored code page 866
# name on the way out, refusals, and --charset=cp866 passing every byte unchanged.
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"

make_plain "отчёт.txt"
cp "отчёт.txt" notes.orig
printf 'LOGIN=s:Иван\r\nPASSWORD=s:пароль1\r\nFILE_DECODE=s:отчёт.txt\r\nFILE_ENCODE=s:отчёт.orv\r\nDESCRIPTION=s:отчёт за год\r\n' > enc.cfg
"$ORV" e /i enc.cfg < /dev/null > enc.out 2>&1
expect_eq "encode status" 0 $?
grep -qF 'Encoding file `отчёт.txt` to `отчёт.orv`' enc.out || fail "encode line: $(cat enc.out)"
code="$(code_in enc.out)"

"$ORV" i "отчёт.orv" < /dev/null > info.out 2>&1
expect_eq "info status" 0 $?
grep -qxF '|FILE_DECODE: отчёт.txt' info.out || fail "info box: $(cat info.out)"
grep -qxF '|DESCRIPTION: отчёт за год' info.out || fail "info description"
# The stored name itself, in the code page 866 bytes the container holds.
"$ORV" --charset=cp866 i "отчёт.orv" /r raw.cfg < /dev/null > /dev/null 2>&1
grep -q $'^FILE_DECODE=s:\xae\xe2\xe7\xf1\xe2.txt\r$' raw.cfg || fail "stored name bytes: $(cat -v raw.cfg)"

# The name on the command line is stored the same way.
printf 'LOGIN=s:Иван\r\nPASSWORD=s:пароль1\r\n' > key.cfg
"$ORV" e "отчёт.txt" cl.orv --credentials key.cfg /q < /dev/null > cl.out 2>&1
expect_eq "command line name status" 0 $?
"$ORV" --charset=cp866 i cl.orv /r cl.cfg < /dev/null > /dev/null 2>&1
grep -q $'^FILE_DECODE=s:\xae\xe2\xe7\xf1\xe2.txt\r$' cl.cfg || fail "command line name bytes: $(cat -v cl.cfg)"

# Answers piped in as UTF-8 (the output name left empty) are the same password; the
# decode writes the UTF-8 name.
rm "отчёт.txt"
printf '\n%s\nИван\nпароль1\n' "$code" | "$ORV" d "отчёт.orv" --force > dec.out 2>&1
expect_eq "decode status" 0 $?
cmp -s "отчёт.txt" notes.orig || fail "decoded file: $(ls)"

# A name code page 866 lacks: opened as it is, stored with "_".
cp notes.orig "密码.txt"
printf 'LOGIN=s:u\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:密码.txt\r\nFILE_ENCODE=s:密码.orv\r\n' > cn.cfg
"$ORV" e /i cn.cfg /q < /dev/null > cn.out 2>&1
expect_eq "chinese name status" 0 $?
grep -qF 'Encoding file `密码.txt` to `密码.orv`' cn.out || fail "chinese name line: $(cat cn.out)"
[[ -s "密码.orv" ]] || fail "container under its real name: $(ls)"

# A password code page 866 lacks: refused, nothing written.
printf 'LOGIN=s:u\r\nPASSWORD=s:密码abcde\r\nFILE_DECODE=s:notes.orig\r\nFILE_ENCODE=s:refused.orv\r\n' > bad.cfg
"$ORV" e /i bad.cfg < /dev/null > bad.out 2>&1
expect_eq "refused status" 64 $?
expect_eq "refused message" "Orvantis aborted. PASSWORD ERROR (a character not in code page 866)" "$(tail -n 1 bad.out)"
[[ -e refused.orv ]] && fail "a container was written"

# --charset=cp866: the UTF-8 bytes are stored as they are and key the cipher as they are.
"$ORV" --charset=cp866 e /i enc.cfg /r cp.cfg /q --force < /dev/null > cp.out 2>&1
expect_eq "cp866 encode status" 0 $?
"$ORV" --charset=cp866 i "отчёт.orv" /r cpi.cfg < /dev/null > /dev/null 2>&1
grep -qF $'FILE_DECODE=s:отчёт.txt\r' cpi.cfg || fail "cp866 stored name: $(cat -v cpi.cfg)"
printf 'PASSWORD=s:пароль1\r\n' >> cp.cfg
"$ORV" --charset=cp866 t /i cp.cfg < /dev/null > cpt.out 2>&1
expect_eq "cp866 test status" 0 $?
"$ORV" t /i cp.cfg < /dev/null > cpu.out 2>&1
expect_eq "the code page 866 form is another password" 4 $?

# Latin letters code page 866 lacks are stored unaccented, and encode says so on
# standard error; decode to the stored name writes the unaccented one.
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\n' > latin.cfg
chmod 600 latin.cfg
for name in "café" "café-résumé"; do
  stored="${name//é/e}"
  cp notes.orig "$name.txt"
  "$ORV" e --credentials latin.cfg --report latin.rep -- "$name.txt" "$name.orv" > latin.out 2> latin.err
  expect_eq "$name: encode status" 0 $?
  expect_eq "$name: notice" \
    "The container stores the name as \`$stored.txt\`: code page 866 lacks some of its characters" \
    "$(cat latin.err)"
  grep -qF 'code page 866 lacks' latin.out && fail "$name: the notice on standard output"
  "$ORV" i "$name.orv" < /dev/null > info.out 2>&1
  grep -qxF "|FILE_DECODE: $stored.txt" info.out || fail "$name: stored as: $(grep FILE_DECODE info.out)"
  rm "$name.txt"
  grep '^VLSI=' latin.rep > code.cfg
  cat latin.cfg code.cfg > latin-code.cfg
  chmod 600 latin-code.cfg
  "$ORV" d --credentials latin-code.cfg -- "$name.orv" > /dev/null 2>&1
  expect_eq "$name: decode status" 0 $?
  cmp -s "$stored.txt" notes.orig || fail "$name: decoded to the stored name"
done
"$ORV" e --credentials latin.cfg -- notes.orig plain.orv > plain.out 2> plain.err
[[ -s plain.err ]] && fail "a notice for a name code page 866 holds: $(cat plain.err)"

# The console names files on this system by their real names; what a container stores
# (decode's output name taken from it, info's heads) in the stored form. The log and the
# report keep their contents: the log the stored form, the report the names on disk.
cp notes.orig "crème-brûlée.txt"
"$ORV" e --credentials latin.cfg /s real.log -- "crème-brûlée.txt" > real.out 2> real.err
expect_eq "real names: encode status" 0 $?
for line in 'Encoding file `crème-brûlée.txt` to `crème-brûlée.orv`' \
  '|FILE_ENCODE: crème-brûlée.orv' '|FILE_DECODE: crème-brûlée.txt'; do
  grep -qxF -- "$line" real.out || fail "real names: [$line] in: $(cat real.out)"
done
grep -qF 'creme-brulee' real.out && fail "real names: the stored form on the console"
tr -d '\r' < real.log | grep -qxF 'FILE_IN:       creme-brulee.txt' || fail "real names: the log: $(cat real.log)"
code="$(code_in real.out)"
printf 'VLSI=s:%s\r\n' "$code" | cat latin.cfg - > real-code.cfg
chmod 600 real-code.cfg
"$ORV" i "crème-brûlée.orv" < /dev/null > real-i.out 2>&1
grep -qxF 'Info file: `crème-brûlée.orv` Ok' real-i.out || fail "real names: info line: $(cat real-i.out)"
grep -qxF '|FILE_DECODE: creme-brulee.txt' real-i.out || fail "real names: info's stored name"
"$ORV" d --credentials real-code.cfg --report real.rep -- "crème-brûlée.orv" > real-d.out 2>&1
expect_eq "real names: decode status" 0 $?
grep -qxF 'Decoding file `crème-brûlée.orv` to `creme-brulee.txt`' real-d.out ||
  fail "real names: decode line: $(cat real-d.out)"
grep -qF $'FILE_ENCODE=s:crème-brûlée.orv\r' real.rep || fail "real names: the report: $(cat real.rep)"
grep -qF $'FILE_DECODE=s:creme-brulee.txt\r' real.rep || fail "real names: the report's output"
# A message naming the input, on the console and in the log.
"$ORV" e --credentials latin.cfg /s miss.log -- "nicht-gefunden-ß.txt" < /dev/null > miss.out 2>&1
expect_eq "real names: missing input" 1 $?
grep -qxF 'File: `nicht-gefunden-ß.txt` not found!' miss.out || fail "real names: message: $(cat miss.out)"
grep -qF 'File: `nicht-gefunden-ss.txt` not found!' miss.log || fail "real names: logged: $(cat miss.log)"
# A name whose bytes are no UTF-8, or hold a control byte, drives nothing: such bytes
# are shown as the code page 866 characters they are, as before.
cp notes.orig $'x\e[2J\xe9.txt'
"$ORV" e --credentials latin.cfg -- $'x\e[2J\xe9.txt' ctl.orv > ctl.out 2>&1
expect_eq "control bytes: encode status" 0 $?
grep -qF $'\e' ctl.out && fail "control bytes: an escape reached the console"
grep -qxF 'Encoding file `x←[2Jщ.txt` to `ctl.orv`' ctl.out || fail "control bytes: $(cat -v ctl.out)"

# --each says for each file, in the batch's order, what its container stores.
cp notes.orig "über.txt"
cp notes.orig "plain.txt"
cp notes.orig "ñandú.txt"
"$ORV" e --each --credentials latin.cfg --report each.rep -- "über.txt" plain.txt "ñandú.txt" \
  > each.out 2> each.err
expect_eq "--each status" 0 $?
expect_eq "--each notices" \
  "The container stores the name as \`uber.txt\`: code page 866 lacks some of its characters
The container stores the name as \`nandu.txt\`: code page 866 lacks some of its characters" \
  "$(cat each.err)"
grep -qF 'über.txt' each.out || fail "--each: the real name in its line: $(cat each.out)"

# --each info's line (console and report) holds the description in UTF-8 too.
printf 'LOGIN=s:u\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:notes.orig\r\nFILE_ENCODE=s:desc.orv\r\nDESCRIPTION=s:отчёт за год\r\n' > desc.cfg
"$ORV" e /i desc.cfg /r desc.rep < /dev/null > /dev/null 2>&1 || fail "--each info: the container"
"$ORV" i -m desc.orv --report info-each.rep < /dev/null > info-each.out 2>&1
expect_eq "--each info status" 0 $?
grep -qF '"отчёт за год"' info-each.out || fail "--each info line: $(cat info-each.out)"
grep -qF '"отчёт за год"' info-each.rep || fail "--each info report: $(cat -v info-each.rep)"

# The report's line-break notice is a warning: on standard error.
printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:notes.orig\r\nFILE_ENCODE=s:lb.orv\r\nDESCRIPTION=s:two\rlines\r\n' > lb.cfg
"$ORV" e /i lb.cfg /r lb.rep < /dev/null > lb.out 2> lb.err
expect_eq "line breaks: status" 0 $?
expect_eq "line breaks: the notice" 'Report `lb.rep`: line breaks in DESCRIPTION written as blanks' \
  "$(cat lb.err)"
grep -qF 'line breaks' lb.out && fail "line breaks: the notice on standard output"

# Piped answers to the file name questions are names as they are: characters code page
# 866 lacks reach the name; with --charset=cp866 the answer's bytes are the name.
make_plain "naïve-密.txt"
printf 'naïve-密.txt\r\n\r\n\r\nalice\r\nsecret1\r\n\r\n' | "$ORV" e > piped-name.out 2>&1
expect_eq "piped name: status" 0 $?
[[ -f naïve-密.orv ]] || fail "piped name: no naïve-密.orv: $(ls) $(cat piped-name.out)"
grep -qF 'Enter FileOUT:  naïve-密.orv' piped-name.out || fail "piped name: the offered name"
printf 'x\r\n' > $'l\xe9.txt'
printf 'l\xe9.txt\r\n\r\n\r\nalice\r\nsecret1\r\n\r\n' |
  "$ORV" --charset=cp866 e > piped-cp866.out 2>&1
expect_eq "piped name, --charset=cp866: status" 0 $?
[[ -f $'l\xe9.orv' ]] || fail "piped name, --charset=cp866: the name's bytes"

finish
