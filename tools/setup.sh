#!/usr/bin/env bash
# Installs what building, testing and rendering need on a fresh Debian 12 machine. Packages that are
# already there are left alone, so a prepared machine needs no network.
set -euo pipefail
source "$(dirname "${BASH_SOURCE[0]}")/script_arguments.sh"
takes_no_arguments 'usage: tools/setup.sh
    installs the Debian packages that building, testing and rendering need and that are missing
    (apt-get, as root or through sudo)' "$@"

packages=(cmake ninja-build g++ clang libclang-rt-14-dev libgtest-dev libgmock-dev libbenchmark-dev
          libsndfile1-dev libpng-dev pkg-config locales libx11-dev libxtst-dev xvfb nettle-dev)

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

# The number-formatting tests prove independence from a comma-decimal locale; give them one.
if ! locale -a 2>/dev/null | grep -qi '^de_DE\.utf-\?8$'; then
  if [ "$(id -u)" -eq 0 ] && [ -f /etc/locale.gen ]; then
    sed -i 's/^# *de_DE.UTF-8 UTF-8/de_DE.UTF-8 UTF-8/' /etc/locale.gen
    grep -q '^de_DE.UTF-8 UTF-8' /etc/locale.gen || echo 'de_DE.UTF-8 UTF-8' >> /etc/locale.gen
    locale-gen >/dev/null || true
  fi
fi
