# Shared pieces of the end-to-end scripts: the binary under test, a private working
# directory removed on exit, and checks that stop the script with a clear reason.
set -uo pipefail

ORV="${1:-${ORV_BINARY:-}}"
if [[ -z "$ORV" || ! -x "$ORV" ]]; then
  echo "usage: $0 path/to/orv" >&2
  exit 2
fi
ORV="$(cd "$(dirname "$ORV")" && pwd)/$(basename "$ORV")"

WORK="$(mktemp -d "${TMPDIR:-/tmp}/orv-e2e.XXXXXX")"
cleanup_hooks=()
cleanup() {
  local hook
  for hook in "${cleanup_hooks[@]}"; do eval "$hook"; done
  rm -rf "$WORK"
}
trap cleanup EXIT
cd "$WORK" || exit 2

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

# expect_eq WHAT EXPECTED ACTUAL
expect_eq() {
  if [[ "$2" != "$3" ]]; then fail "$1: expected [$2], got [$3]"; fi
}

# expect_file_mode FILE MODE
expect_file_mode() {
  expect_eq "mode of $1" "$2" "$(stat -c %a "$1" 2>/dev/null)"
}

# A plain file of a few packs with every byte value in it.
make_plain() {
  {
    for i in $(seq 1 2000); do printf 'line %d of the notes\r\n' "$i"; done
    printf "$(printf '\\%03o' $(seq 0 255))"
  } > "$1"
}

# The code of the "   VLSI: " line in a run's output ("-": standard input).
code_in() {
  sed -n 's/^   VLSI: //p' "$1" | head -n 1
}

# notes.txt, its container notes.orv, and key.cfg (mode 0600) holding the login, the
# password and the code notes.orv opens with.
make_keyed_container() {
  make_plain notes.txt
  printf 'LOGIN=s:a\r\nPASSWORD=s:bbbbb\r\n' > key.cfg
  chmod 600 key.cfg
  "$ORV" e --credentials key.cfg -- notes.txt notes.orv < /dev/null > encode.out 2>&1
  local code
  code="$(code_in encode.out)"
  [[ ${#code} -eq 32 ]] || { echo "setup: no code from encoding notes.txt" >&2; exit 1; }
  printf 'VLSI=s:%s\r\n' "$code" >> key.cfg
}

# The code a report file holds.
report_code() {
  sed -n 's/^VLSI=s://p' "$1" | tr -d '\r'
}

# Inverts the byte at OFFSET of FILE, so the byte is sure to change whatever it held.
flip_byte() {
  local file=$1 offset=$2 byte
  byte=$(od -An -tu1 -j "$offset" -N1 "$file")
  printf "\\x$(printf %02x $((byte ^ 0xFF)))" |
    dd of="$file" bs=1 seek="$offset" conv=notrunc status=none
}

# True for a build linked with a sanitizer's runtime (a shared library).
sanitizer_build() {
  local libraries
  libraries=$(ldd "$ORV" 2> /dev/null)
  [[ $libraries =~ lib(asan|tsan|ubsan) ]]
}

finish() {
  if [[ $failures -ne 0 ]]; then
    echo "$failures check(s) failed" >&2
    exit 1
  fi
  echo "ok"
  exit 0
}
