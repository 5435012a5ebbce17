#!/usr/bin/env bash
# Kills the undo side of in-place jobs with SIGKILL at random moments, in turn:
#   - `gravelkin --undo` while it restores a job's files;
#   - `gravelkin -i` while it sets aside and removes the oldest journals (every one of them
#     undone already), which it does while it writes.
# After each kill:
#   - every input is wholly its old bytes or wholly its new bytes;
#   - every journal --undo would take (a job folder with a manifest) holds a whole copy,
#     size and SHA-256 as listed, of every file its manifest lists;
#   - a second --undo finishes the work, or says the job was undone already, and every
#     input then holds its old bytes and has a single name, with no hidden temporary file
#     left beside it;
#   - the next complete run finishes what the killed one left of the journals: no job
#     folder without a manifest and no folder set aside stays.
#
# Where strace may trace this shell's children, runs are also killed at chosen moments
# first: at each of the first unlinks of a journal removed in place (its renaming aside
# made to fail); as a run that kept nothing removes its empty journal; as -i and as --undo
# have named their new files but not yet renamed them into place; as -i swaps new files
# into place (at a swap, and at the removal of the name a swap left); and part way through
# removing a journal set aside.
#
# Usage: kill_undo.sh GRAVELKIN [KILLS] [FILES]
set -euo pipefail
source "$(dirname "$0")/kill_helpers.sh"
export LC_ALL=C

gravelkin=$1
kills=${2:-20}
files=${3:-1000}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_STATE_HOME=$work/state
journals=$XDG_STATE_HOME/gravelkin/undo
pristine=$work/pristine
tree=$work/tree

# Small text files, most holding the word, spread over 23 folders, and two larger ones
# (4,000 bytes for every small file) that take a while to write.
mkdir -p "$pristine"/d{0..22}
for ((k = 0; k < files; ++k)); do
  folder=$pristine/d$((k % 23))
  if ((k % 7 == 0)); then
    printf 'nothing to see in file %d\n' "$k" >"$folder/f$k.txt"
  else
    printf 'alpha %d\nalpha beta\n' "$k" >"$folder/f$k.txt"
  fi
done
for ((k = 0; k < 2; ++k)); do
  { yes 'alpha and some padding after it' || true; } | head -c $((files * 4000)) >"$pristine/d$k/big.txt"
done
cp -a "$pristine" "$work/expected"
find "$work/expected" -type f -print0 | xargs -0 sed -i 's/alpha/beta/g'

input_sums "$pristine" >"$work/old.sums"
input_sums "$work/expected" >"$work/new.sums"
# How many inputs now hold the bytes in `sums` (whole lines compared).
holding() { comm -12 <(input_sums "$tree" | sort) <(sort "$1") | wc -l; }
unchanged=$(comm -12 <(sort "$work/old.sums") <(sort "$work/new.sums") | wc -l)

failures=0
fail() {
  echo "round $round ($what, killed $moment): $*"
  failures=$((failures + 1))
}

# Every input of the tree is one of its two whole versions, and none is missing.
check_inputs() {
  local bad
  bad=$(join -j 2 -a 2 -e missing -o 0,1.1,2.1 <(input_sums "$tree") "$work/old.sums" |
    join -j 1 - <(awk '{print $2, $1}' "$work/new.sums") | awk '$2 != $3 && $2 != $4 {print $1}')
  [ -z "$bad" ] || fail "inputs neither old nor new: $(head -3 <<<"$bad" | tr '\n' ' ')"
}

# Every journal with a manifest holds a whole copy of every file it lists (folders set aside
# are no journals: undo never reads them). A line cut short by the kill is not taken (the
# reader ignores it too): a "file" line counts when its first eight fields are whole, and
# its copy was whole before the line was written.
check_journals() {
  local missing
  (cd "$journals" && find . -mindepth 2 -maxdepth 2 -path './[0-9]*/manifest' -print0 |
    xargs -0 -r awk '$1 == "file" && NF >= 9 && length($5) == 64 {
      folder = FILENAME; sub("/manifest$", "", folder); print folder "/old-" $2, $5 }' | sort) >"$work/listed"
  (cd "$journals" && find . -mindepth 2 -maxdepth 2 -name 'old-*' -print0 | xargs -0 -r sha256sum |
    awk '{print $2, $1}' | sort) >"$work/held"
  missing=$(comm -23 "$work/listed" "$work/held")
  [ -z "$missing" ] || fail "journals list files without a whole copy: $(head -3 <<<"$missing" | tr '\n' ' ')"
}

# A second --undo finishes what was left, or says the job was undone already; then every
# input holds its old bytes and no temporary file is left.
check_undo_finishes() {
  if ! "$gravelkin" -q --undo >"$work/undo.out" 2>&1 && ! grep -q 'undone already' "$work/undo.out"; then
    fail "the next --undo failed: $(head -3 "$work/undo.out" | tr '\n' ' ')"
  fi
  cmp -s <(input_sums "$tree") "$work/old.sums" || fail "the next --undo did not give back every old file"
  local shared
  shared=$(find "$tree" -type f -links +1)
  [ -z "$shared" ] || fail "inputs with a second name after --undo: $(head -3 <<<"$shared" | tr '\n' ' ')"
  local left
  left=$(temporaries "$tree")
  [ -z "$left" ] || fail "temporary files left after --undo: $(head -3 <<<"$left" | tr '\n' ' ')"
}

# Only journals with a manifest, each named as a job, are left.
check_leftovers_finished() {
  local left
  left=$(cd "$journals" && find . -mindepth 1 -maxdepth 1 \( -name '.*' -o ! -exec test -f '{}/manifest' \; \) -print)
  [ -z "$left" ] || fail "the next run left these in the journals' folder: $(tr '\n' ' ' <<<"$left")"
}

# Kills "$@" after a random moment below `range_ms`.
kill_at_random() {
  local range_ms=$1
  shift
  local delay_ms=$((RANDOM % range_ms))
  moment="after $delay_ms ms"
  kill_after_ms "$delay_ms" "$@"
}

ms_since() { echo $((($(date +%s%N) - $1) / 1000000 + 1)); }

# Ten journals of whole, undone jobs: one made by a run and undone, then copied under
# older ids; and the time a whole run and a whole undo take.
round=0 what=setup moment=never
rm -rf "$tree" && cp -a "$pristine" "$tree"
start=$(date +%s%N)
"$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
run_ms=$(ms_since "$start")
start=$(date +%s%N)
"$gravelkin" -q --undo >/dev/null
undo_ms=$(ms_since "$start")
cmp -s <(input_sums "$tree") "$work/old.sums" || { echo "a whole --undo did not give back the old tree"; exit 1; }
made=$(ls "$journals")
for ((k = 0; k < 9; ++k)); do cp -a "$journals/$made" "$journals/20250101-00000$k-000000"; done

# Runs the rest of the arguments (strace's -e options, then the command) under strace -f,
# tracing the system calls "$1".
traced() {
  local calls=$1
  shift
  # In a subshell, which also takes the shell's notice of the run's kill.
  (strace -f -o /dev/null -e trace="$calls" "$@" >/dev/null 2>&1 || true) 2>/dev/null
}

# Runs the rest of the arguments under strace -f with every new file's naming held back 5 s,
# and kills the run once a hidden temporary file has appeared in "$1": between naming a
# file and renaming it into place.
kill_once_named() {
  local folder=$1
  shift
  strace -f -o /dev/null -e trace=linkat -e inject=linkat:delay_exit=5000000 "$@" >/dev/null 2>&1 &
  local tracer=$! waited
  for ((waited = 0; waited < 200; ++waited)); do
    [ -z "$(temporaries "$folder")" ] || break
    sleep 0.05
  done
  kill -KILL $(ps -o pid= --ppid "$tracer") 2>/dev/null || true
  wait "$tracer" 2>/dev/null || true
}

# The checks after a kill over the tree: inputs, journals, and a second --undo.
check_after_kill() {
  check_inputs
  check_journals
  check_undo_finishes
}

# The checks after a kill while a journal was being removed; then the next complete run
# (undone after it) must finish what that removal left.
check_removal_finished() {
  check_after_kill
  "$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
  check_leftovers_finished
  "$gravelkin" -q --undo >/dev/null
}

forced=0
if strace -f -o /dev/null true 2>/dev/null; then
  # The oldest journal cannot be renamed aside, so it is removed in place; the run is killed
  # at the n-th unlink of that removal.
  for ((n = 1; n <= 3; ++n)); do
    round=forced what="-i removing the oldest journal in place" moment="at unlink $n"
    rm -rf "$tree" && cp -a "$pristine" "$tree"
    traced rename,unlinkat -e inject=rename:error=EIO:when=1 -e inject=unlinkat:signal=SIGKILL:when=$n \
      "$gravelkin" -q -i -f alpha -r beta "$tree"
    check_removal_finished
    forced=$((forced + 1))
  done
  # A run that kept nothing is killed as it removes its empty journal: --undo still takes
  # back the job before it. (In a state folder of its own: nothing else is pruned there,
  # so the first rmdir is that removal's.)
  what="-i removing its empty journal" moment="at rmdir"
  XDG_STATE_HOME=$work/state-alone journals=$work/state-alone/gravelkin/undo
  rm -rf "$tree" && cp -a "$pristine" "$tree"
  "$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
  mkdir -p "$work/no-match" && echo nothing >"$work/no-match/x"
  traced rmdir -e inject=rmdir:signal=SIGKILL:when=1 "$gravelkin" -q -i -f alpha -r beta "$work/no-match"
  check_journals
  check_undo_finishes
  "$gravelkin" -q -i -f alpha -r beta "$work/no-match" >/dev/null || true
  check_leftovers_finished
  # A run killed between naming its new files and renaming them into place leaves the
  # inputs old and the new files under hidden names, in folders where --undo has nothing
  # to restore: the undo clears them.
  what="-i naming its new files" moment="before their renames"
  two=$work/two-folders
  mkdir -p "$two/x" "$two/y" && echo alpha >"$two/x/a" && echo alpha >"$two/y/b"
  kill_once_named "$two" "$gravelkin" -q -i -f alpha -r beta "$two"
  [ -n "$(temporaries "$two")" ] || fail "no temporary file was named before the kill"
  "$gravelkin" -q --undo >"$work/undo.out" 2>&1 || fail "--undo failed: $(head -3 "$work/undo.out" | tr '\n' ' ')"
  [ "$(cat "$two/x/a" "$two/y/b")" = "$(printf 'alpha\nalpha')" ] || fail "the inputs are not old"
  [ -z "$(temporaries "$two")" ] || fail "temporary files left after --undo: $(temporaries "$two" | tr '\n' ' ')"
  XDG_STATE_HOME=$work/state journals=$work/state/gravelkin/undo
  forced=$((forced + 2))

  # --undo killed between naming restored files and renaming them into place.
  what="--undo naming restored files" moment="before their renames"
  rm -rf "$tree" && cp -a "$pristine" "$tree"
  "$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
  kill_once_named "$tree" "$gravelkin" -q --undo
  check_after_kill

  # A run killed as it swaps a new file into place: before the swap, every input kept by a
  # second name in the journal is still the file there; after it, the old file lies under
  # the journal's name and under the hidden name the swap left beside the input.
  for call in renameat2 unlink; do
    what="-i swapping new files into place" moment="at its 5th $call"
    rm -rf "$tree" && cp -a "$pristine" "$tree"
    traced "$call" -e inject="$call":signal=SIGKILL:when=5 "$gravelkin" -q -i -f alpha -r beta "$tree"
    check_after_kill
    forced=$((forced + 1))
  done

  # A run killed as it removes the files of the journal it set aside.
  what="-i removing a journal set aside" moment="at its 20th unlink"
  rm -rf "$tree" && cp -a "$pristine" "$tree"
  traced unlinkat -e inject=unlinkat:signal=SIGKILL:when=20 "$gravelkin" -q -i -f alpha -r beta "$tree"
  check_removal_finished
  forced=$((forced + 2))
else
  echo "strace cannot trace here: no kills at chosen system calls"
fi

rewritten=0 restored_before_kill=0
for ((round = 1; round <= kills; ++round)); do
  rm -rf "$tree" && cp -a "$pristine" "$tree"
  if ((round % 2)); then
    what=--undo
    "$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
    check_leftovers_finished
    kill_at_random "$undo_ms" "$gravelkin" -q --undo
    restored_before_kill=$((restored_before_kill + $(holding "$work/old.sums") - unchanged))
  else
    what=-i
    kill_at_random "$run_ms" "$gravelkin" -q -i -f alpha -r beta "$tree"
    rewritten=$((rewritten + $(holding "$work/new.sums") - unchanged))
  fi
  check_after_kill
  check_journals
done
# The journals the last killed run left half removed are finished by the next run.
rm -rf "$tree" && cp -a "$pristine" "$tree"
what="the next -i" moment=never
"$gravelkin" -q -i -f alpha -r beta "$tree" >/dev/null
check_leftovers_finished

echo "kills at chosen calls: $forced; at random moments: $kills over $files files (whole -i ${run_ms} ms, whole --undo ${undo_ms} ms);" \
  "files restored before an --undo was killed: $restored_before_kill, rewritten before an -i was killed: $rewritten;" \
  "failed checks: $failures"
[ "$failures" -eq 0 ]
