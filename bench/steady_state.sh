#!/usr/bin/env bash
# Times the in-place job of bench/peers.sh (uint32_t -> u32 over a fresh copy of the
# system header tree) in the undo store's steady state: ten older journals kept, so that
# the run prunes the oldest. Beside it, in the same run, taking turns: the same job with an
# empty store, with --no-backup, and rg+sed. Prints each median and the ratios: steady
# state to empty store (goal at most 1.10), and each gravelkin run to rg+sed.
#
# Usage: bench/steady_state.sh     (after scripts/build.sh)
# Environment: GRAVELKIN (default build/bin/gravelkin), SOURCE_TREE (default
# /usr/include), RUNS (default 5; odd).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-5}
source bench/timing_setup.sh
needs rg:ripgrep
tree=$work/tree
job="'$gravelkin' -q -i -f uint32_t -r u32 '$tree' >/dev/null"

# A fresh copy of the tree's regular files, written to disk before the timed run (as in
# bench/peers.sh).
copy_tree="rm -rf '$tree' && cp -a '$source_tree' '$tree' && find '$tree' -type l -delete"

# The full store is made once by ten real jobs, each over its own fresh copy, and copied
# (not linked: each journal's old files are its own, as after real runs) before every
# timed run.
mkdir -p "$work/full/gravelkin"
for _ in $(seq 10); do
  sh -c "$copy_tree"
  XDG_STATE_HOME=$work/full "$gravelkin" -q -i -f uint32_t -r u32 "$tree" >/dev/null
done
journals=$(find "$work/full/gravelkin/undo" -mindepth 1 -maxdepth 1 -type d ! -name '.*' | wc -l)
echo "Tree: $source_tree ($(find "$source_tree" -type f | wc -l) files); store: $journals journals," \
  "$(du -sh "$work/full/gravelkin/undo" | cut -f1); $runs runs each; load $(cut -d' ' -f1-3 /proc/loadavg)"

state=$work/state
empty_store="rm -rf '$state' && $copy_tree && sync"
full_store="rm -rf '$state' && cp -a '$work/full' '$state' && $copy_tree && sync"
interleaved "$runs" "$work/times.csv" \
  "gk full store" "$full_store" "XDG_STATE_HOME='$state' $job" \
  "gk empty store" "$empty_store" "XDG_STATE_HOME='$state' $job" \
  "gk --no-backup" "$empty_store" \
  "XDG_STATE_HOME='$state' '$gravelkin' -q -i --no-backup -f uint32_t -r u32 '$tree' >/dev/null" \
  "rg+sed" "$empty_store" "rg -l -F -0 uint32_t '$tree' | xargs -0 -r sed -i 's/uint32_t/u32/g'"

awk -F, 'NR > 1 { printf "%-15s median %7.3f s\n", $1, $2; at[$1] = $2 }
         END {
           printf "full store / empty store  %5.2f (goal at most 1.10)\n", at["gk full store"] / at["gk empty store"]
           printf "--no-backup / empty store %5.2f (goal at most 1.00)\n", at["gk --no-backup"] / at["gk empty store"]
           printf "full store / rg+sed       %5.2f\n", at["gk full store"] / at["rg+sed"]
           printf "empty store / rg+sed      %5.2f\n", at["gk empty store"] / at["rg+sed"]
           printf "--no-backup / rg+sed      %5.2f\n", at["gk --no-backup"] / at["rg+sed"]
         }' "$work/times.csv"
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
