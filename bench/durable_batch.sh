#!/usr/bin/env bash
# What making a batch of new files durable costs, four ways: the floor of an in-place job
# (bench/syscall_floor.cpp) over a fresh copy of the system header tree with fsync from 16
# threads, fdatasync from 16 threads, one syncfs, and fdatasync submitted to io_uring in one
# call. In the same run, taking turns: gravelkin (with its journal and with --no-backup) and
# rg+sed. Prints each median, gravelkin's ratio to every floor, and each run's to rg+sed.
#
# Usage: bench/durable_batch.sh     (after scripts/build.sh)
# Environment: GRAVELKIN (default build/bin/gravelkin), SOURCE_TREE (default
# /usr/include), RUNS (default 9; odd).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-9}
source bench/timing_setup.sh
needs rg:ripgrep
floor=$(dirname "$gravelkin")/syscall_floor
[ -x "$floor" ] || { echo "No syscall_floor beside $gravelkin: build first (scripts/build.sh)." >&2; exit 1; }
tree=$work/tree
export XDG_STATE_HOME=$work/state
# A fresh copy of the tree's regular files, on the disk before the timed run (bench/peers.sh),
# and an empty journal store.
prepare="rm -rf '$tree' '$XDG_STATE_HOME' && cp -a '$source_tree' '$tree' && find '$tree' -type l -delete && sync"

echo "Tree: $source_tree ($(find "$source_tree" -type f | wc -l) files); $runs runs each; load $(cut -d' ' -f1-3 /proc/loadavg)"
args=()
for way in fsync fdatasync syncfs uring; do
  args+=("floor $way" "$prepare" "FLOOR_SYNC=$way '$floor' '$tree' uint32_t u32")
done
args+=("gravelkin" "$prepare" "'$gravelkin' -q -i -f uint32_t -r u32 '$tree' >/dev/null"
       "gk --no-backup" "$prepare" "'$gravelkin' -q -i --no-backup -f uint32_t -r u32 '$tree' >/dev/null"
       "rg+sed" "$prepare" "rg -l -F -0 uint32_t '$tree' | xargs -0 -r sed -i 's/uint32_t/u32/g'")
interleaved "$runs" "$work/times.csv" "${args[@]}"

awk -F, 'NR > 1 { printf "%-16s median %7.3f s\n", $1, $2; name[NR] = $1; at[$1] = $2 }
         END {
           for (k = 2; k <= NR; ++k) if (name[k] ~ /^floor/)
             printf "gk --no-backup / %-15s %5.2f\n", name[k], at["gk --no-backup"] / at[name[k]]
           printf "gk --no-backup / gravelkin %5.2f\n", at["gk --no-backup"] / at["gravelkin"]
           for (k = 2; k <= NR; ++k) if (name[k] != "rg+sed")
             printf "%-16s / rg+sed %5.2f\n", name[k], at[name[k]] / at["rg+sed"]
         }' "$work/times.csv"
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
