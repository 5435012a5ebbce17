#!/usr/bin/env bash
# Times gravelkin against the tools people use today for the same job: replacing the
# literal uint32_t by u32, in place, in every file of a fresh copy of the system header
# tree. Peers: ripgrep listing the files plus sed rewriting them, and sd over every file.
# Prints each tool's median and gravelkin's ratio to each, then the same for a search
# only (gravelkin -n against rg -l -F), then checks that all tools leave identical trees.
#
# Usage: bench/peers.sh            (after scripts/build.sh)
# The floor (bench/syscall_floor.cpp, built beside gravelkin) is timed with them when built.
# Environment: GRAVELKIN (default build/bin/gravelkin), SOURCE_TREE (default
# /usr/include), RUNS (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."

gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
source_tree=${SOURCE_TREE:-/usr/include}
runs=${RUNS:-10}
[ -x "$gravelkin" ] || { echo "No gravelkin at $gravelkin: build first (scripts/build.sh)." >&2; exit 1; }

# Installs a peer's Debian package when its command is missing; returns 1 when Debian 12
# has no such package.
ensure_tool() {
  local command=$1 package=$2
  command -v "$command" >/dev/null && return 0
  # The policy is read whole first: grep -q would end the pipe early, and pipefail would
  # then take apt-cache's broken pipe for a missing package.
  local policy
  policy=$(apt-cache policy "$package" 2>/dev/null)
  if ! grep -q 'Candidate: [0-9]' <<<"$policy"; then
    echo "Debian has no package $package here: $command is skipped." >&2
    return 1
  fi
  local sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "$package" >/dev/null
  command -v "$command" >/dev/null
}

ensure_tool hyperfine hyperfine || { echo "hyperfine is needed to time the tools." >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tree=$work/tree

# Every run starts from a fresh copy holding only the tree's regular files: links are
# dropped so that every tool sees the same files (rg and find skip links, gravelkin takes
# links to files, and sed -i would replace a link by a file). The copy is then written to
# disk (sync), as a user's files at rest are: otherwise the kernel writes the copy's
# 150 MB back while the timed tool runs, and a tool that flushes its files waits for it.
copy_to() { rm -rf "$1" && cp -a "$source_tree" "$1" && find "$1" -type l -delete && sync; }
prepare="rm -rf '$tree' && cp -a '$source_tree' '$tree' && find '$tree' -type l -delete && sync"

names=(gravelkin "gk --no-backup")
commands=("'$gravelkin' -q -i -f uint32_t -r u32 '$tree' >/dev/null"
          "'$gravelkin' -q -i --no-backup -f uint32_t -r u32 '$tree' >/dev/null")
if ensure_tool rg ripgrep; then
  names+=("rg+sed")
  commands+=("rg -l -F -0 uint32_t '$tree' | xargs -0 -r sed -i 's/uint32_t/u32/g'")
fi
if ensure_tool sd sd; then
  names+=("sd")
  commands+=("find '$tree' -type f -print0 | xargs -0 -r sd -s uint32_t u32")
fi
# The floor: a program making only the system calls no safe tool can do without. It keeps
# no undo journal: gravelkin --no-backup is the run to set beside it.
floor=$(dirname "$gravelkin")/syscall_floor
if [ -x "$floor" ]; then
  names+=("floor")
  commands+=("'$floor' '$tree' uint32_t u32")
fi

echo "Tree: $source_tree ($(find "$source_tree" -type f | wc -l) files, $(du -sh "$source_tree" | cut -f1)); $runs runs each"
hyperfine_args=(--runs "$runs" --warmup 1 --export-csv "$work/times.csv" --prepare "$prepare")
for k in "${!names[@]}"; do hyperfine_args+=(--command-name "${names[$k]}" "${commands[$k]}"); done
hyperfine "${hyperfine_args[@]}" >"$work/hyperfine.log" 2>&1 || { cat "$work/hyperfine.log"; exit 1; }

# Prints each command's median from hyperfine's CSV (command,mean,stddev,median,user,
# system,min,max; seconds), the first command's ratio to each other one, and gravelkin
# without journal against the floor (neither keeps one).
print_medians() {
  awk -F, 'NR > 1 { printf "%-14s median %7.3f s\n", $1, $4; name[NR] = $1; median[NR] = $4; at[$1] = $4 }
           END { for (k = 3; k <= NR; ++k)
                   printf "%s / %-10s %6.2f\n", name[2], name[k], median[2] / median[k]
                 if (("gk --no-backup" in at) && ("floor" in at))
                   printf "gk --no-backup / floor %6.2f\n", at["gk --no-backup"] / at["floor"] }' "$1"
}
echo
print_medians "$work/times.csv"

# Search only, on one copy that stays as it is: gravelkin's dry run, which prints every
# place it finds, against ripgrep listing the files.
if command -v rg >/dev/null; then
  copy_to "$tree"
  hyperfine --runs "$runs" --warmup 1 --export-csv "$work/search.csv" \
    --command-name "gravelkin -n" "'$gravelkin' -n -f uint32_t '$tree' >/dev/null" \
    --command-name "rg -l -F" "rg -l -F uint32_t '$tree' >/dev/null" >"$work/search.log" 2>&1 ||
    { cat "$work/search.log"; exit 1; }
  echo
  print_medians "$work/search.csv"
fi

# The same job once more per tool, each on its own copy; the results must be identical.
echo
status=0
for k in "${!names[@]}"; do
  copy_to "$work/result-$k"
  sh -c "${commands[$k]//$tree/$work/result-$k}"
  if [ "$k" -gt 0 ]; then
    if diff -r -q "$work/result-0" "$work/result-$k" >"$work/diff-$k"; then
      echo "gravelkin and ${names[$k]} leave identical trees"
    else
      echo "gravelkin and ${names[$k]} DIFFER in $(wc -l <"$work/diff-$k") files, for example:"
      head -5 "$work/diff-$k"
      status=1
    fi
  fi
done
exit "$status"
