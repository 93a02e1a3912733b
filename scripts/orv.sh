#!/usr/bin/env bash
# Builds orv (release preset) if needed and runs it with the given arguments.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"
if [[ ! -f "$root/build/release/build.ninja" ]]; then
  cmake --preset release -S "$root" >/dev/null
fi
cmake --build "$root/build/release" --target orv >/dev/null
exec "$root/build/release/orv" "$@"
