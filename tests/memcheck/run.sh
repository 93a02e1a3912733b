#!/usr/bin/env bash
# Runs the unit test programs of a build without sanitizers (build/release by default)
# under valgrind's memcheck: any memory error or leak fails the run.
#
#   tests/memcheck/run.sh [build directory] [test program...]
set -uo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="${1:-$root/build/release}"
[[ $# -gt 0 ]] && shift
programs=("$@")
if [[ ${#programs[@]} -eq 0 ]]; then
  programs=(text_tests codec_tests format_tests params_tests io_tests term_tests ui_tests
            pack_tests ops_tests cli_tests tests/fuzz_replay/fuzz_replay_tests)
fi

# Tests that valgrind's own signal handling cannot host: it keeps real-time signals for
# itself (raise() of one fails) and does not stop a child on SIGTSTP. They run in every
# other build.
valgrind_unfit='Interrupt.EverySignalThatWouldEndTheProcessIsRecorded:Interrupt.CtrlZStopsWithTheTerminalRestored'

failed=0
for p in "${programs[@]}"; do
  if [[ ! -x "$build/$p" ]]; then
    echo "memcheck: $build/$p is missing" >&2
    failed=1
    continue
  fi
  start=$SECONDS
  log="$(mktemp)"
  ORV_BINARY="$build/orv" valgrind -q --error-exitcode=99 --leak-check=full \
    --errors-for-leak-kinds=definite,indirect,possible \
    --suppressions="$root/tests/memcheck/gtest.supp" \
    "$build/$p" --gtest_brief=1 --gtest_filter="-$valgrind_unfit" >"$log" 2>&1
  rc=$?
  if [[ $rc -eq 0 ]]; then
    echo "memcheck: $p clean ($((SECONDS - start)) s)"
  else
    cat "$log"
    echo "memcheck: $p FAILED (status $rc)" >&2
    failed=1
  fi
  rm -f "$log"
done
exit "$failed"
