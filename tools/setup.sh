#!/usr/bin/env bash
# Installs what building and rendering need on a fresh Debian 12 machine, and with --tests what the
# test command needs as well. Packages that are already there are left alone, so a prepared machine
# needs no network. Nothing else on the machine is changed.
set -euo pipefail
usage='usage: tools/setup.sh [--tests]
    installs the Debian packages that building and rendering need and that are missing (apt-get, as
    root or through sudo); --tests adds those the test command needs'

# The Release build of the plug-ins, modules and tools.
packages=(cmake ninja-build g++ pkg-config libsndfile1-dev libpng-dev libx11-dev nettle-dev)
# The sanitized and fuzzed builds, the tests and benchmarks, the input injection and the private X
# server of the window tests, and the locale sources of the test command's comma-decimal locale.
test_packages=(clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev libxtst-dev xvfb locales)

for arg in "$@"; do
  case "$arg" in
    -h|--help) echo "$usage"; exit 0 ;;
  esac
done
for arg in "$@"; do
  case "$arg" in
    --tests) packages+=("${test_packages[@]}") ;;
    -*) echo "setup.sh: unknown option $arg" >&2; echo "$usage" >&2; exit 2 ;;
    *) echo "setup.sh: takes no arguments but --tests, not $arg" >&2; echo "$usage" >&2; exit 2 ;;
  esac
done

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
