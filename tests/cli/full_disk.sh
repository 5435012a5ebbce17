#!/usr/bin/env bash
# A disk that fills up while `gravelkin -i` replaces files: every input stays wholly old or
# wholly new, the files it could not write are reported, nothing of its own is left behind,
# and what it did write can be undone.
#
#   full_disk.sh GRAVELKIN
# Needs a small file system of its own: mounts a 512 KiB tmpfs, so it runs as root where
# mounting is allowed and is skipped (exit 77) elsewhere.
set -euo pipefail
program=$1
root=$(mktemp -d)
disk=$root/disk
mkdir -p "$disk"
cleanup() {
    umount "$disk" 2>/dev/null || true
    rm -rf "$root"
}
trap cleanup EXIT
if [[ $(id -u) -ne 0 ]] || ! mount -t tmpfs -o size=512k tmpfs "$disk" 2>/dev/null; then
    echo "skipped: cannot mount a small file system here"
    exit 77
fi

# 40 files of 8 KiB of "a" lines; each "a" becomes "bbbb", so every new file is four times
# larger and the disk runs out part way through the job. The journal lies on the same disk.
mkdir -p "$disk/tree" "$disk/state"
old_line=$(printf 'a%.0s' $(seq 63))
for k in $(seq -w 1 40); do
    for _ in $(seq 128); do echo "$old_line"; done > "$disk/tree/f$k.txt"
done
old_sum=$(md5sum < "$disk/tree/f01.txt")
new_sum=$(sed 's/a/bbbb/g' "$disk/tree/f01.txt" | md5sum)
export HOME=$root XDG_CONFIG_HOME=$root/.config XDG_STATE_HOME=$disk/state

failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# Each input is the old bytes or the new ones, never a mix or a cut.
check_whole() {
    local file sum
    for file in "$disk"/tree/f*.txt; do
        sum=$(md5sum < "$file")
        [[ $sum == "$old_sum" || $sum == "$new_sum" ]] || fail "$1: $(basename "$file") is neither old nor new"
    done
    # The writer's temporary files are hidden names beside the inputs.
    if [[ -n $(find "$disk/tree" -name '.*' -type f) ]]; then fail "$1: temporary files left"; fi
}

for backup in --no-backup ""; do
    head -c 65536 /dev/zero > "$disk/filler"  # room that --undo gets back
    status=0
    "$program" -i -v $backup -f a -r bbbb "$disk/tree" > "$root/report" 2> "$root/errors" || status=$?
    check_whole "run ${backup:-with journal}"
    [[ $status -eq 2 ]] || fail "run ${backup:-with journal}: exit $status, expected 2 (some files not written)"
    grep -q 'FAIL' "$root/report" || fail "run ${backup:-with journal}: no file reported failed"
    if [[ -z $backup ]]; then
        # What the journaled run replaced comes back with --undo once there is room again.
        rm -f "$disk/filler"
        "$program" --undo > "$root/undo" 2>&1 || fail "undo: $(cat "$root/undo")"
        for file in "$disk"/tree/f*.txt; do
            [[ $(md5sum < "$file") == "$old_sum" ]] || fail "after undo: $(basename "$file") is not its old self"
        done
    fi
    # Start the next round from old files only.
    for file in "$disk"/tree/f*.txt; do
        for _ in $(seq 128); do echo "$old_line"; done > "$file"
    done
    rm -rf "$disk/state"/*
done

if ((failures)); then exit 1; fi
echo "full disk: every input whole, failures reported, nothing left behind"
