#!/usr/bin/env bash
# Compares preparing + searching one literal over a copy of /usr/include with
# `rg -l -F` over the same copy. Installs ripgrep when it is missing.
# Usage: bench/search_vs_rg.sh [build-folder] [literal]   (an optimised build folder:
# RelWithDebInfo or Release)
# With GK_PATTERN=1 the text is a regular expression on both sides: `rg -l -e` against a
# pattern term, e.g. GK_PATTERN=1 bench/search_vs_rg.sh build 'uint[0-9]+_t'.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${1:-build}
literal=${2:-memmove}
bench="$build_dir/bin/bench_engine_search"
rg_mode=-F
if [ -n "${GK_PATTERN:-}" ]; then rg_mode=-e; fi

if ! command -v rg >/dev/null; then
  sudo_cmd=()
  if [ "$(id -u)" -ne 0 ]; then sudo_cmd=(sudo); fi
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends ripgrep
fi
if [ ! -x "$bench" ]; then
  [ -f "$build_dir/CMakeCache.txt" ] || cmake -S . -B "$build_dir" >/dev/null
  cmake --build "$build_dir" --target bench_engine_search -j "$(nproc)"
fi

tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
cp -r /usr/include/. "$tree/"
rg -l "$rg_mode" "$literal" "$tree" >/dev/null || true  # warm the page cache

# Best of five wall-clock runs of rg, in milliseconds.
rg_ms=
for _ in 1 2 3 4 5; do
  start=$(date +%s%N)
  rg -l "$rg_mode" "$literal" "$tree" >/dev/null || true
  took=$(( ($(date +%s%N) - start) / 1000000 ))
  if [ -z "$rg_ms" ] || [ "$took" -lt "$rg_ms" ]; then rg_ms=$took; fi
done
rg_files=$(rg -l "$rg_mode" "$literal" "$tree" | wc -l)

# The engine's runs over the same copy: wall milliseconds per preparing + searching.
runs=$(GK_TREE="$tree" GK_LITERAL="$literal" "$bench" --benchmark_filter=prepare_and_search_tree \
  --benchmark_repetitions=5 --benchmark_format=csv 2>/dev/null | grep '^"prepare_and_search_tree/' |
  grep -v -E '_(mean|median|stddev|cv)"')
engine_ms=$(echo "$runs" | awk -F, '{ print $3 }' | sort -g | head -1)
engine_files=$(echo "$runs" | awk -F, '{ print $NF }' | head -1)

echo "files in the copy: $(find "$tree" -type f | wc -l)"
echo "rg -l $rg_mode $literal: best $rg_ms ms ($rg_files files)"
awk -v e="$engine_ms" -v r="$rg_ms" -v m="$engine_files" 'BEGIN {
  printf "preparing + searching: best %.0f ms (%d files matched)\n", e, m
  printf "engine / rg wall time: %.2f (target: at most 1.00)\n", e / r
}'
