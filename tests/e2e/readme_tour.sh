#!/usr/bin/env bash
# The README's tour, run as written from start to end in a scratch directory: every
# command of its examples in order, the questions answered through a pipe, each exit
# status checked. A command added to or changed in the tour shows up here as a count or
# a status that no longer fits, so the tour and this list stay one.
README="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)/README.md"
source "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
export PATH="$(dirname "$ORV"):$PATH"
mkdir tmp

# The tour's commands, one a record (NUL-separated): the indented lines of its section,
# a here-document kept with the command that opens it.
tour_commands() {
  awk '
    /^## / { inside = ($0 == "## A short tour") ; next }
    !inside { next }
    /^    / {
      line = substr($0, 5)
      if (doc != "") {
        cmd = cmd "\n" line
        if (line == doc) { printf "%s%c", cmd, 0; cmd = ""; doc = "" }
        next
      }
      if (match(line, /<<.?EOF.?$/)) { cmd = line; doc = "EOF"; next }
      printf "%s%c", line, 0
    }
  ' "$README"
}
mapfile -d '' commands < <(tour_commands)

# A damaged container for the salvage example: three packs, one byte of the second changed.
make_damaged() {
  head -c 40000 /dev/urandom > old.plain
  printf 'LOGIN=s:alice\r\nPASSWORD=s:secret1\r\nFILE_DECODE=s:old.plain\r\nFILE_ENCODE=s:old.orv\r\n' > old.in
  orv e /i old.in /r old.rep /q > /dev/null 2>&1 || fail "the damaged container's encode"
  local byte
  byte="$(od -An -tu1 -j 20000 -N 1 old.orv | tr -d ' ')"
  printf "$(printf '\\%03o' $(( (byte + 1) % 256 )))" | dd of=old.orv bs=1 seek=20000 conv=notrunc 2> /dev/null
  rm old.plain
}

code=""
# Per command: the exit status the tour promises, and what a person would type.
#   status|answers (printf format; "@C" is the code the first encode showed, "@O" the
#   damaged container's)
expected=(
  "0|"                           # printf ... > notes.txt
  "0|\n\nalice\nsecret1\nmy notes\n"  # orv e notes.txt: name, code, login, password, text
  "0|"                           # orv i notes.orv
  "0|@C\nalice\nsecret1\n"        # orv t notes.orv
  "0|@C\nalice\nsecret1\n"        # orv d notes.orv notes-restored.txt
  "0|\nalice\nsecret1\nbatch\n"  # orv e --each *.txt --report batch.cfg
  "0|"                           # echo PASSWORD=s:secret1 >> batch.cfg
  "0|"                           # orv t -m --input-data batch.cfg -- *.txt.orv
  "0|"                           # orv i -m *.orv
  "0|"                           # cat > enc.cfg <<'EOF'
  "0|"                           # orv e /i enc.cfg /r weekly.cfg /q
  "0|"                           # echo PASSWORD=s:secret1 >> weekly.cfg
  "0|"                           # cp notes.txt notes.txt.orig
  "0|"                           # orv d /i weekly.cfg --force && cmp ...
  "0|@C\nalice\nsecret1\n"        # orv t "$PWD/notes.orv" /s /tmp/check.log
  "0|\nalice\nsecret1\n\n"       # orv e --log "$PWD/run.log" -- "$PWD/notes.txt" /tmp/notes.orv
  "0|"                           # orv t --input-data="$PWD/weekly.cfg" --report /tmp/check.cfg
  "4|@O\nalice\nsecret1\n"        # orv d old.orv old.txt --salvage --salvage-map old.map
  "0|"                           # printf 'LOGIN=...' > key.cfg && chmod 600 key.cfg
  "0|"                           # tar c dir | orv e --credentials key.cfg ...
  "0|"                           # grep '^VLSI=' dir.cfg >> key.cfg
  "0|"                           # orv d --credentials key.cfg -- dir.tar.orv - | tar x
  "0|"                           # orv i - < dir.tar.orv
  "0|"                           # orv e --credentials key.cfg -- notes.txt notes-key.orv
  "0|"                           # orv t --each --credentials key.cfg -- dir.tar.orv notes-key.orv
  "0|"                           # orv e -q --credentials key.cfg --report ... quiet.orv
)
expect_eq "commands in the tour" "${#expected[@]}" "${#commands[@]}"

for i in "${!commands[@]}"; do
  cmd="${commands[$i]//\/tmp\//$WORK/tmp/}"  # the system's /tmp is not the tour's to fill
  want="${expected[$i]:-0|}"
  status_wanted="${want%%|*}"
  typed="${want#*|}"
  case "$cmd" in
    *old.orv*) make_damaged; typed="${typed//@O/$(report_code old.rep)}" ;;
    "tar c dir"*) mkdir -p dir && make_plain dir/a.txt && printf 'b\n' > dir/b.txt ;;
  esac
  typed="${typed//@C/$code}"
  # shellcheck disable=SC2059
  printf "$typed" | bash -c "set -o pipefail; $cmd" > "out.$i" 2>&1
  status=$?
  [[ "$status" == "$status_wanted" ]] ||
    fail "tour command $((i + 1)) [$cmd] ended $status, not $status_wanted: $(tail -n 3 "out.$i")"
  [[ $i -eq 1 ]] && code="$(code_in "out.$i")"
done
expect_eq "code of the first encode" 32 "${#code}"
cmp -s notes.txt notes-restored.txt || fail "the tour's decode gave another file"

finish
