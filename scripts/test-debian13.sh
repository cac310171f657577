#!/usr/bin/env bash
# Runs the README's test command on Debian 13 (trixie) from nothing: makes a
# Debian 13 root with debootstrap from Debian's archive, copies the current
# commit in as a clean clone and runs `bash scripts/test.sh` there as CI does
# (root, CI=true, no display, no stdin). Needs root on a Debian machine.
#
#   scripts/test-debian13.sh [--reuse] [ROOT] [-- COMMAND...]
#
# ROOT defaults to build-debian13/root. Without --reuse an existing ROOT is
# removed and made again. With --reuse an existing ROOT is kept with its
# packages and build folders, and its clone moves to the current commit, so a
# second run only builds what changed. COMMAND (default: bash scripts/test.sh)
# runs in the clone inside the root. The log is kept in ROOT.log.
set -euo pipefail

project=$(cd "$(dirname "$0")/.." && pwd)
reuse=false
target=""
command=(bash scripts/test.sh)
while (($#)); do
    case "$1" in
        --reuse) reuse=true ;;
        --) shift; command=("$@"); break ;;
        -*) echo "usage: $0 [--reuse] [ROOT] [-- COMMAND...]" >&2; exit 2 ;;
        *) target=$1 ;;
    esac
    shift
done
target=${target:-$project/build-debian13/root}
mkdir -p "$(dirname "$target")"
target=$(cd "$(dirname "$target")" && pwd)/$(basename "$target")
log=$target.log
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}

if [[ $(id -u) -ne 0 ]]; then
    echo "$0 needs root (debootstrap, chroot and mounts): run it with sudo." >&2
    exit 1
fi
# Through sudo the project belongs to someone else; git trusts it anyway here.
git() { command git -c safe.directory='*' "$@"; }
commit=$(git -C "$project" rev-parse HEAD)
if [[ -n $(git -C "$project" status --porcelain --untracked-files=no) ]]; then
    echo "Note: uncommitted changes are not tested; the root gets commit ${commit:0:12}." >&2
fi

mounts=(proc sys dev dev/pts dev/shm tmp)
unmount_all() {
    # Whatever the tests left running in the root holds its mounts; those
    # processes are ours, found by their root folder.
    local pid
    for pid in /proc/[0-9]*; do
        [[ $(readlink "$pid/root" 2>/dev/null) == "$target" ]] && kill -KILL "${pid#/proc/}" 2>/dev/null || true
    done
    local i
    for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
        if mountpoint -q "$target/${mounts[i]}"; then
            umount "$target/${mounts[i]}" || umount -l "$target/${mounts[i]}" ||
                echo "could not unmount $target/${mounts[i]}" >&2
        fi
    done
}
trap unmount_all EXIT

start=$(date +%s)
elapsed() { local s=$(($(date +%s) - start)); printf '%dm%02ds' $((s / 60)) $((s % 60)); }

if [[ $reuse == true && -x $target/usr/bin/apt-get ]]; then
    echo "== reusing the Debian 13 root $target"
else
    if [[ -e $target ]]; then
        unmount_all
        echo "== removing the old root $target"
        rm -rf --one-file-system "$target"
    fi
    if ! command -v debootstrap >/dev/null; then
        echo "== installing debootstrap"
        DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null ||
            { apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends debootstrap >/dev/null; }
    fi
    echo "== debootstrap trixie into $target"
    debootstrap --variant=minbase --include=ca-certificates trixie "$target" "$mirror" >"$target.debootstrap.log" 2>&1 ||
        { tail -20 "$target.debootstrap.log" >&2; exit 1; }
    # No services start inside the root, as in a container.
    printf '#!/bin/sh\nexit 101\n' >"$target/usr/sbin/policy-rc.d"
    chmod 755 "$target/usr/sbin/policy-rc.d"
    echo "   done after $(elapsed)"
fi
cp /etc/resolv.conf "$target/etc/resolv.conf"

unmount_all # what an interrupted run may have left

mount -t proc proc "$target/proc"
mount -t sysfs sysfs "$target/sys"
mount --bind /dev "$target/dev"
mount --make-private "$target/dev"
mount --bind /dev/pts "$target/dev/pts"
mount -t tmpfs -o mode=1777 shm "$target/dev/shm"
mount -t tmpfs -o mode=1777 tmp "$target/tmp"

# Only committed work goes in: a clone of the current commit.
clone=$target/src/tesmora
if [[ ! -d $clone/.git ]]; then
    git clone -q --no-checkout "$project" "$clone"
fi
git -C "$clone" fetch -q "$project" "$commit"
git -C "$clone" -c advice.detachedHead=false checkout -q --force --detach "$commit"
git -C "$clone" clean -q -fdx -e '/build*/'
echo "== commit ${commit:0:12}: ${command[*]} on Debian $(. "$target/etc/os-release" && echo "$VERSION_ID") (log: $log)"

set +e
chroot "$target" /usr/bin/env -i HOME=/root PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
    LANG=C.UTF-8 TERM=dumb CI=true /bin/bash -c 'cd /src/tesmora && exec "$@"' bash "${command[@]}" \
    </dev/null 2>&1 | tee "$log"
status=${PIPESTATUS[0]}
set -e

echo "== Debian 13: exit status $status after $(elapsed)"
grep -E '^tests: [0-9]+ passed' "$log" | tail -1 || true
exit "$status"
