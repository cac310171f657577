#!/usr/bin/env bash
# Installs what Tesmora needs on Debian 12 or 13. Cheap when nothing is
# missing: it only asks dpkg. Run it as yourself: only apt-get runs as root,
# through sudo.
# Usage: scripts/setup.sh run|test
set -euo pipefail

# The names that differ between releases. clang's runtime (the sanitizers and
# libFuzzer for the fuzz build) carries clang's version in its name.
release=$( (. /etc/os-release && echo "${VERSION_ID:-}") 2>/dev/null || true)
case "$release" in
    12) clang_rt=libclang-rt-14-dev ;;
    13) clang_rt=libclang-rt-19-dev ;;
    *)
        # A release not tested: take the runtime of the clang it installs.
        clang_version=$(apt-cache depends clang 2>/dev/null | grep -oE -m1 'Depends: clang-[0-9]+' | grep -oE '[0-9]+$' || true)
        clang_rt=libclang-rt-${clang_version:-19}-dev
        echo "setup.sh: Debian ${release:-(unknown)} is not a release Tesmora is tested on (12 and 13 are);" \
            "trying the names of Debian 13 with $clang_rt." >&2
        ;;
esac

need=(g++ cmake ninja-build zlib1g-dev qt6-base-dev qt6-qpa-plugins qt6-wayland qt6-translations-l10n libgl-dev fonts-ipafont-gothic fonts-noto-cjk)
if [[ "${1:-run}" == test ]]; then
    need+=(libgtest-dev libgmock-dev libbenchmark-dev clang clang-format-19 "$clang_rt"
           xvfb xauth xdotool x11-utils xclip imagemagick python3-pil desktop-file-utils valgrind time python3
           dbus-daemon at-spi2-core python3-pyatspi
           sway grim wtype wl-clipboard
           dpkg-dev file fakeroot lintian appstream man-db)
fi

missing=()
for p in "${need[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if ((${#missing[@]})); then
    echo "Installing: ${missing[*]}"
    by_hand="apt-get install --no-install-recommends ${missing[*]}"
    if [[ $(id -u) -eq 0 ]]; then
        as_root=()
    elif command -v sudo >/dev/null; then
        echo "(apt-get runs through sudo, which may ask for your password)"
        as_root=(sudo)
    else
        echo "Installing packages needs root, and sudo is not installed. As root, run:" >&2
        echo "  $by_hand" >&2
        echo "then run this command again as yourself." >&2
        exit 1
    fi
    if ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq ||
        ! "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
            apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null; then
        echo "Could not install the packages above. With root rights, run:" >&2
        echo "  $by_hand" >&2
        exit 1
    fi
fi

# A build folder left by an earlier run as root cannot be written by anyone
# else; say so plainly instead of letting CMake fail on its cache.
root=$(cd "$(dirname "$0")/.." && pwd)
for dir in build build-test build-asan build-fuzz; do
    if [[ -e $root/$dir && ! -w $root/$dir ]] || [[ -e $root/$dir/CMakeCache.txt && ! -w $root/$dir/CMakeCache.txt ]]; then
        echo "$dir/ belongs to $(stat -c %U "$root/$dir") and you cannot write to it;" \
            "remove it (sudo rm -rf $root/$dir) and run this again." >&2
        exit 1
    fi
done
if [[ $(id -u) -eq 0 && -n ${SUDO_USER:-} ]]; then
    echo "Note: running as root through sudo; what it builds will belong to root." \
        "Run it as yourself: it uses sudo only to install packages." >&2
fi
