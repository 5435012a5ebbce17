#!/usr/bin/env bash
# Kills `gravelkin -i` with SIGKILL at random moments and checks that every input is
# either wholly its old bytes or wholly its new bytes, that `gravelkin --undo` then gives
# every file its old bytes back, and that a following complete run leaves no temporary
# file behind and every file new.
#
# A killed run may leave its hidden temporary files (".gravelkin-<pid>-<n>.tmp") in the
# folders it was writing to; the walk never takes them as inputs, --undo clears those beside
# the files it looks at, and the next run that writes in such a folder removes them. So the
# checks after the kill and after --undo look at the inputs only, and the check after the
# complete run at every file.
#
# Usage: kill_in_place.sh GRAVELKIN [KILLS] [FILES]
# KILL_FROM_PERCENT (0-99, default 0): no kill comes before this share of a whole run's
# time, so that the kills can be gathered in the writing phase.
set -euo pipefail
source "$(dirname "$0")/kill_helpers.sh"
export LC_ALL=C

gravelkin=$1
kills=${2:-20}
files=${3:-2000}
kill_from_percent=${KILL_FROM_PERCENT:-0}
[[ $kill_from_percent =~ ^[0-9]{1,2}$ ]] || { echo "KILL_FROM_PERCENT must be 0-99"; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The undo journals of the killed runs; the complete runs keep none.
export HOME=$work/home XDG_STATE_HOME=$work/state
pristine=$work/pristine
expected=$work/expected
tree=$work/tree

# A tree of small text files, most of them holding the word several times, some not at
# all, and a few large enough that writing one takes a while.
mkdir -p "$pristine"/d{0..36}
for ((k = 0; k < files; ++k)); do
  folder=$pristine/d$((k % 37))
  if ((k % 5 == 0)); then
    printf 'nothing to see in file %d\n' "$k" >"$folder/f$k.txt"
  else
    printf 'alpha %d\nsecond line alpha beta\nalpha\n' "$k" >"$folder/f$k.txt"
  fi
done
for ((k = 0; k < 4; ++k)); do
  { yes 'a line with alpha in it and some padding after' || true; } | head -c 8000000 >"$pristine/big$k.txt"
done

cp -a "$pristine" "$expected"
find "$expected" -type f -print0 | xargs -0 sed -i 's/alpha/beta/g'

sums "$pristine" >"$work/old.sums"
sums "$expected" >"$work/new.sums"

# The time a whole run takes sets the range the kills are spread over.
cp -a "$pristine" "$tree"
start=$(date +%s%N)
"$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
full_ms=$(( ($(date +%s%N) - start) / 1000000 + 1 ))
cmp -s <(sums "$tree") "$work/new.sums" || { echo "a complete run did not give the expected tree"; exit 1; }

failures=0
changed_total=0
left_after_undo=0
kill_from_ms=$(( full_ms * kill_from_percent / 100 ))
for ((round = 1; round <= kills; ++round)); do
  rm -rf "$tree"
  cp -a "$pristine" "$tree"
  delay_ms=$(( kill_from_ms + RANDOM % (full_ms - kill_from_ms) ))
  kill_after_ms "$delay_ms" "$gravelkin" -q -i -f alpha -r beta "$tree"

  # Each file must be one of its two whole versions.
  # "path now old new" for every input still there.
  versions=$(join -j 2 <(sums "$tree") "$work/old.sums" | join -j 1 - <(awk '{print $2, $1}' "$work/new.sums"))
  bad=$(awk '$2 != $3 && $2 != $4 {print $1}' <<<"$versions")
  changed=$(awk '$2 == $4 && $3 != $4' <<<"$versions" | wc -l)
  changed_total=$((changed_total + changed))
  if [ -n "$bad" ]; then
    echo "round $round (kill after ${delay_ms} ms): damaged files:"; echo "$bad" | head
    failures=$((failures + 1))
  fi
  # Every input is still there (a temporary file may be, until the next run).
  vanished=$(comm -13 <(find "$tree" -type f | sed "s|^$tree|.|" | sort) <(awk '{print $2}' "$work/old.sums"))
  if [ -n "$vanished" ]; then
    echo "round $round: files vanished:"; echo "$vanished" | head
    failures=$((failures + 1))
  fi

  # Undoing the killed run gives every file it replaced its old bytes back. A run killed
  # before it kept anything leaves the newest journal an earlier one, undone already.
  if ! "$gravelkin" -q --undo >"$work/undo.out" 2>&1 &&
    ! grep -q 'undone already' "$work/undo.out"; then
    echo "round $round: --undo failed:"; head "$work/undo.out"
    failures=$((failures + 1))
  fi
  if ! cmp -s <(input_sums "$tree") "$work/old.sums"; then
    echo "round $round: --undo did not give back exactly the old files:"
    diff <(input_sums "$tree") "$work/old.sums" | head
    failures=$((failures + 1))
  fi
  # A temporary named before its journal line (where the file system has no nameless
  # files) is not one --undo knows of, and stays until the next run.
  if [ -n "$(temporaries "$tree")" ]; then left_after_undo=$((left_after_undo + 1)); fi

  # A complete run after the kill finishes the job and leaves no temporary file.
  "$gravelkin" -q -i --no-backup -f alpha -r beta "$tree" >/dev/null || true
  if ! cmp -s <(input_sums "$tree") "$work/new.sums"; then
    echo "round $round: the run after the kill did not give exactly the expected files:"
    diff <(input_sums "$tree") "$work/new.sums" | head
    failures=$((failures + 1))
  fi
  left=$(temporaries "$tree")
  if [ -n "$left" ]; then
    echo "round $round: the run after the kill left temporary files:"; echo "$left" | head
    failures=$((failures + 1))
  fi
done

echo "kills: $kills (from ${kill_from_ms} ms), whole run: ${full_ms} ms," \
  "inputs already rewritten when killed: $changed_total," \
  "rounds with a temporary file left until the next run: $left_after_undo, failed checks: $failures"
[ "$failures" -eq 0 ]
