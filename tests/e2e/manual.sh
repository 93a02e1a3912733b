#!/usr/bin/env bash
# The manual page formats without a single groff warning (skipped where groff is missing).
set -uo pipefail
manual="$(dirname "${BASH_SOURCE[0]}")/../../docs/orv.1"
if ! command -v groff > /dev/null 2>&1; then
  echo "groff is not installed: skipped"
  exit 77
fi
warnings="$(groff -ww -man -Tutf8 -z "$manual" 2>&1)"
if [[ -n "$warnings" ]]; then
  echo "FAIL: groff -ww warns:" >&2
  echo "$warnings" >&2
  exit 1
fi
echo "ok"
