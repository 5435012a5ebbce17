#!/usr/bin/env bash
# A 300 MB log with a replacement on every line (4 million places): gravelkin in place
# against sed -i, and as a filter against sd (and sed), timed by hyperfine in the same run
# on fresh copies; then the peak resident set (/usr/bin/time -f %M) of every mode: -i, -o,
# --documents, filter, --diff and -n. Every output is checked against sed's.
#
# Usage: bench/dense_file.sh   (after scripts/build.sh)
# Environment: GRAVELKIN (default build/bin/gravelkin), LINES (default 4000000),
# RUNS (default 5), WORK (a folder for the files, default a new one under /work/tmp or /tmp).
set -euo pipefail
cd "$(dirname "$0")/.."

gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
lines=${LINES:-4000000}
runs=${RUNS:-5}
[ -x "$gravelkin" ] || { echo "No gravelkin at $gravelkin: build first (scripts/build.sh)." >&2; exit 1; }
command -v hyperfine >/dev/null || { echo "hyperfine is needed to time the tools." >&2; exit 1; }

base=/tmp
[ -d /work/tmp ] && base=/work/tmp
work=${WORK:-$(mktemp -d "$base/dense.XXXXXX")}
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/Documents" "$work/out"

input=$work/dense.log
awk -v n="$lines" 'BEGIN { for (i = 0; i < n; i++)
  printf "2026-12-14 19:%02d:%02d host svc[%05d]: request id=%08d status=ok user=alice\n",
         (i / 60) % 60, i % 60, i % 99991, i }' >"$input"
sed 's/alice/robert/g' "$input" >"$work/expected"
copy=$work/copy.log
sync
echo "$(du -h --apparent-size "$input" | cut -f1) file, $lines places; load average: $(cut -d' ' -f1-3 /proc/loadavg)"

fresh="cp '$input' '$copy' && sync"
names=("gravelkin -i" "sed -i")
commands=("'$gravelkin' -q -i -f alice -r robert '$copy'" "sed -i 's/alice/robert/g' '$copy'")
hyperfine --runs "$runs" --style basic --prepare "$fresh" --export-json "$work/in_place.json" \
  -n "${names[0]}" "${commands[0]}" -n "${names[1]}" "${commands[1]}" >/dev/null
filter_names=("gravelkin filter" "sed filter")
filter_commands=("'$gravelkin' -f alice -r robert <'$input' >'$work/filtered'"
                 "sed 's/alice/robert/g' <'$input' >'$work/filtered'")
if command -v sd >/dev/null; then
  filter_names+=("sd filter")
  filter_commands+=("sd -s alice robert <'$input' >'$work/filtered'")
fi
filter_args=()
for k in "${!filter_names[@]}"; do filter_args+=(-n "${filter_names[k]}" "${filter_commands[k]}"); done
hyperfine --runs "$runs" --style basic --export-json "$work/filter.json" "${filter_args[@]}" >/dev/null

# Each tool's mean, and gravelkin's ratio to each peer of the same run.
python3 - "$work/in_place.json" "$work/filter.json" <<'PY'
import json, sys
for path in sys.argv[1:]:
    results = json.load(open(path))["results"]
    ours = results[0]
    for r in results:
        print(f"{r['command']:>18}: {r['mean']:.3f} s (min {r['min']:.3f})")
    for peer in results[1:]:
        print(f"{ours['command']} / {peer['command']}: {ours['mean'] / peer['mean']:.2f}x")
PY
echo "load average after timing: $(cut -d' ' -f1-3 /proc/loadavg)"

# Peak memory of every mode, each on a fresh copy, then its output against sed's.
peak() {  # NAME COMMAND...
  local name=$1
  shift
  cp "$input" "$copy" && sync
  local kib
  kib=$(cd "$work" && HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1)
  printf '%-12s peak %4d MiB' "$name" $((kib / 1024))
}
same() {  # FILE: whether it holds what sed wrote
  if [ -n "$1" ] && cmp -s "$1" "$work/expected"; then echo "  output as sed's"; else echo "  OUTPUT DIFFERS"; fi
}
peak "-i" "$gravelkin" -q -i -f alice -r robert "$copy"; same "$copy"
rm -rf "$work/out"
peak "-o" "$gravelkin" -q -o out -f alice -r robert copy.log; same "$work/out/copy.log"
peak "--documents" "$gravelkin" -q --documents -f alice -r robert "$copy"
same "$(find "$work/home/Documents" -name copy.log | head -1)"
peak "filter" sh -c "'$gravelkin' -f alice -r robert <'$copy' >'$work/filtered'"; same "$work/filtered"
peak "--diff" sh -c "'$gravelkin' --diff -f alice -r robert copy.log >'$work/patch'"
cp "$input" "$copy" && (cd "$work" && patch -s -p1 <patch) && same "$copy"
peak "-n" sh -c "'$gravelkin' -n -f alice -r robert '$copy' >'$work/places'"
echo "  $(grep -c "$(printf '^\tA\t')" "$work/places" || true) places listed"
