#!/usr/bin/env bash
# How an in-place job grows with the tree: the job of bench/peers.sh (uint32_t -> u32, with
# the undo journal) over one copy of the system header tree, and over ten copies side by
# side. Each run starts from fresh copies written to disk and an empty journal store.
# Prints the medians, the ratio of ten copies to one (goal at most 11) and each run's
# peak resident memory (goal under 200 MB for ten copies).
#
# Usage: bench/scale.sh     (after scripts/build.sh; needs about 2 GB of free disk)
# Environment: GRAVELKIN (default build/bin/gravelkin), SOURCE_TREE (default
# /usr/include), RUNS (default 3).
set -euo pipefail
cd "$(dirname "$0")/.."

runs=${RUNS:-3}
source bench/timing_setup.sh
needs /usr/bin/time:time
export XDG_STATE_HOME=$work/state

# Fresh copies 0..count-1 of the tree's regular files under $work/trees, on the disk.
fresh_copies() {
  rm -rf "$work/trees" "$XDG_STATE_HOME"
  mkdir -p "$work/trees"
  for ((k = 0; k < $1; ++k)); do cp -a "$source_tree" "$work/trees/$k"; done
  find "$work/trees" -type l -delete
  sync
}

# Runs the job `runs` times over `count` copies; prints "median-seconds peak-kilobytes".
timed_job() {
  local count=$1 times=()
  for ((run = 0; run < runs; ++run)); do
    fresh_copies "$count"
    /usr/bin/time -f '%e %M' -o "$work/time.txt" "$gravelkin" -q -i -f uint32_t -r u32 "$work/trees" >/dev/null
    times+=("$(cat "$work/time.txt")")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1; if ($2 > m) m = $2 } END { print t[int((NR + 1) / 2)], m }'
}

echo "Tree: $source_tree ($(find "$source_tree" -type f | wc -l) files, $(du -sh "$source_tree" | cut -f1)); $runs runs each; load $(cut -d' ' -f1-3 /proc/loadavg)"
read -r one_time one_peak < <(timed_job 1)
read -r ten_time ten_peak < <(timed_job 10)
awk -v a="$one_time" -v b="$ten_time" -v p="$one_peak" -v q="$ten_peak" 'BEGIN {
  printf "one copy   median %6.2f s, peak %4.0f MB\n", a, p / 1024
  printf "ten copies median %6.2f s, peak %4.0f MB\n", b, q / 1024
  printf "ten / one %5.2f (goal at most 11); peak %s 200 MB\n", b / a, (q / 1024 < 200 ? "under" : "NOT under")
}'
echo "load afterwards $(cut -d' ' -f1-3 /proc/loadavg)"
