#!/usr/bin/env bash
# Installs the Debian packages that building and testing orv needs, when run as root;
# otherwise says which ones are missing. Quiet when everything is present.
set -euo pipefail

packages=(cmake ninja-build g++ clang-format libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-14-dev)
if [[ "${1:-}" == "--extra" ]]; then
  packages+=(valgrind gnuplot hyperfine zstd gzip openssl gpg age)
fi

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

if [[ $(id -u) -eq 0 ]]; then
  echo "setup: installing ${missing[*]}" >&2
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq >&2
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >&2
else
  echo "setup: missing Debian packages: ${missing[*]}" >&2
  echo "setup: install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
