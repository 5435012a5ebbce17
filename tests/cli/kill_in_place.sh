#!/usr/bin/env bash
# Kills `gravelkin -i` with SIGKILL at random moments and checks that every input is
# either wholly its old bytes or wholly its new bytes, that `gravelkin --undo` then gives
# every file its old bytes back, and that a following complete run leaves no temporary
# file behind and every file new.
#
# Usage: kill_in_place.sh GRAVELKIN [KILLS] [FILES]
set -euo pipefail
export LC_ALL=C

gravelkin=$1
kills=${2:-20}
files=${3:-2000}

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

# "checksum relative-path" lines of a tree, sorted by path.
sums() { (cd "$1" && find . -type f -print0 | xargs -0 sha1sum | sort -k2); }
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
for ((round = 1; round <= kills; ++round)); do
  rm -rf "$tree"
  cp -a "$pristine" "$tree"
  "$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null &
  victim=$!
  delay_ms=$(( RANDOM % full_ms ))
  sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
  kill -KILL "$victim" 2>/dev/null || true
  wait "$victim" 2>/dev/null || true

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
  if ! cmp -s <(sums "$tree") "$work/old.sums"; then
    echo "round $round: --undo did not give back exactly the old files:"
    diff <(sums "$tree") "$work/old.sums" | head
    failures=$((failures + 1))
  fi

  # A complete run after the kill finishes the job and leaves no temporary file.
  "$gravelkin" -q -i --no-backup -f alpha -r beta "$tree" >/dev/null || true
  if ! cmp -s <(sums "$tree") "$work/new.sums"; then
    echo "round $round: the run after the kill did not give exactly the expected files:"
    diff <(sums "$tree") "$work/new.sums" | head
    failures=$((failures + 1))
  fi
done

echo "kills: $kills, whole run: ${full_ms} ms, inputs already rewritten when killed: $changed_total, damaged rounds: $failures"
[ "$failures" -eq 0 ]
