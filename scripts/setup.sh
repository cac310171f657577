#!/usr/bin/env bash
# Installs what Tesmora needs on Debian 12, as root. Cheap when nothing is
# missing: it only asks dpkg. Usage: scripts/setup.sh run|test
set -euo pipefail

need=(g++ cmake ninja-build zlib1g-dev qt6-base-dev qt6-qpa-plugins qt6-translations-l10n libgl-dev fonts-ipafont-gothic fonts-noto-cjk)
if [[ "${1:-run}" == test ]]; then
    need+=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-format libclang-rt-14-dev
           xvfb xauth xdotool x11-utils imagemagick desktop-file-utils valgrind time python3
           dbus-daemon at-spi2-core python3-pyatspi)
fi

missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    if [[ $(id -u) -ne 0 ]]; then
        echo "Run as root (or install these with sudo apt-get install)." >&2
        exit 1
    fi
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
