#!/usr/bin/env bash
# Counts the system calls gravelkin makes per file with strace -c -f: over a tree of files
# that do not match (in place, and as a dry run that only searches), and over a tree of
# files that all match and are rewritten in place (with the undo journal, and with
# --no-backup). Prints the calls per file of each kind,
# with ripgrep's search-only count beside them when rg is installed. The undo journals go
# to a fresh folder, so that journals of earlier runs (which a run lists to prune) do not
# count.
#
# Usage: bench/syscalls.sh [FILES]     (after scripts/build.sh; FILES defaults to 2000)
set -euo pipefail
cd "$(dirname "$0")/.."

gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
files=${1:-2000}
command -v strace >/dev/null || { echo "strace is needed (apt-get install strace)." >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME=$work/state

make_tree() {  # folder, line each file holds
  mkdir -p "$1"/d{0..19}
  for ((k = 0; k < files; ++k)); do printf '%s %d\n' "$2" "$k" >"$1/d$((k % 20))/f$k.txt"; done
}

# Runs the command under strace; leaves "name calls" lines in $work/calls.txt, most first,
# and prints the total.
count_calls() {
  strace -f -c -o "$work/strace.txt" "$@" >/dev/null 2>&1 || true
  awk '$1 ~ /^[0-9.]+$/ && $4 ~ /^[0-9]+$/ {print $NF, $4}' "$work/strace.txt" | sort -k2 -n -r >"$work/calls.txt"
  awk '$1 == "total" {print $2}' "$work/calls.txt"
}

report() {  # label, command...
  local label=$1
  shift
  local total
  total=$(count_calls "$@")
  printf '%-34s %8d calls  %6.2f per file\n' "$label" "$total" "$(echo "$total / $files" | bc -l)"
  # Every call made at least once per 20 files.
  awk '$1 != "total" && $2 * 20 >= '"$files"' {printf "    %-18s %8d  %6.2f per file\n", $1, $2, $2 / '"$files"'}' "$work/calls.txt"
}

make_tree "$work/unmatched" "nothing here"
make_tree "$work/matched" "alpha here"
make_tree "$work/matched-no-backup" "alpha here"
echo "$files files a tree"
report "gravelkin, no file matches" "$gravelkin" -q -i -f alpha -r beta "$work/unmatched"
report "gravelkin -n (search only)" "$gravelkin" -q -n -f alpha "$work/unmatched"
report "gravelkin, every file rewritten" "$gravelkin" -q -i -f alpha -r beta "$work/matched"
report "the same, --no-backup" "$gravelkin" -q -i --no-backup -f alpha -r beta "$work/matched-no-backup"
if command -v rg >/dev/null; then
  make_tree "$work/rg" "alpha here"
  report "rg -l -F (search only)" rg -l -F alpha "$work/rg"
fi
