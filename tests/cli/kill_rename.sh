#!/usr/bin/env bash
# Kills `gravelkin -i --rename` with SIGKILL at random moments and checks that
# `gravelkin --undo` then gives back the original tree: every name and every byte.
#
# Usage: kill_rename.sh GRAVELKIN [KILLS] [FOLDERS]
set -euo pipefail
source "$(dirname "$0")/kill_helpers.sh"
export LC_ALL=C

gravelkin=$1
kills=${2:-10}
folders=${3:-40}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state
pristine=$work/pristine
tree=$work/tree

# Folders and files whose names hold the term at several depths, most holding it inside too.
for ((d = 0; d < folders; ++d)); do
  folder=$pristine/alpha_$d/inner_alpha
  mkdir -p "$folder" "$pristine/plain_$d"
  for ((k = 0; k < 10; ++k)); do
    printf 'alpha %d\nkeep\n' "$k" >"$folder/alpha_$k.txt"
    printf 'nothing %d\n' "$k" >"$pristine/alpha_$d/f_alpha_$k.txt"
    printf 'alpha\n' >"$pristine/plain_$d/p$k.txt"
  done
done

cp -a "$pristine" "$tree"
start=$(date +%s%N)
"$gravelkin" -q -i --rename -f alpha -r beta "$tree" >/dev/null
full_ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))
[ -z "$(find "$tree" -name '*alpha*')" ] || { echo "a complete run left names holding the term"; exit 1; }
"$gravelkin" -q --undo >/dev/null
cmp -s <(input_sums "$tree") <(sums "$pristine") || { echo "undo of a complete run did not give the tree back"; exit 1; }

# The names change after the contents, at the end of a run: the kills come in its later part.
failures=0
mid_rename=0
kill_from_ms=$(( full_ms * 2 / 5 ))
for ((round = 1; round <= kills; ++round)); do
  rm -rf "$tree"
  cp -a "$pristine" "$tree"
  delay_ms=$(( kill_from_ms + RANDOM % (full_ms - kill_from_ms) ))
  kill_after_ms "$delay_ms" "$gravelkin" -q -i --rename -f alpha -r beta "$tree"
  if [ -n "$(find "$tree" -name '*beta*' -print -quit)" ] && [ -n "$(find "$tree" -name '*alpha*' -print -quit)" ]; then
    mid_rename=$((mid_rename + 1))
  fi
  if ! "$gravelkin" -q --undo >"$work/undo.out" 2>&1 && ! grep -q 'undone already' "$work/undo.out"; then
    echo "round $round: --undo failed:"; head "$work/undo.out"
    failures=$((failures + 1))
  fi
  if ! cmp -s <(input_sums "$tree") <(sums "$pristine"); then
    echo "round $round (kill after ${delay_ms} ms): --undo did not give back the original tree:"
    diff <(input_sums "$tree") <(sums "$pristine") | head
    failures=$((failures + 1))
  fi
done
echo "kills: $kills (from ${kill_from_ms} ms), whole run: ${full_ms} ms," \
  "killed part way through the renames: $mid_rename, failed checks: $failures"
[ "$failures" -eq 0 ]
