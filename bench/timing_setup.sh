# Sourced by the timing scripts, from the project's root: the gravelkin and the tree to
# time ($gravelkin, $source_tree; GRAVELKIN and SOURCE_TREE override them), a check for
# the commands a script needs, and a work folder removed at exit ($work).
gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
source_tree=${SOURCE_TREE:-/usr/include}
[ -x "$gravelkin" ] || { echo "No gravelkin at $gravelkin: build first (scripts/build.sh)." >&2; exit 1; }

# needs COMMAND:PACKAGE...: stops the script, naming the package, when a command is missing.
needs() {
  for tool; do
    command -v "${tool%%:*}" >/dev/null || { echo "${tool%%:*} is needed (apt-get install ${tool#*:})." >&2; exit 1; }
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# interleaved RUNS CSV NAME PREPARE COMMAND [NAME PREPARE COMMAND]...: times each command
# RUNS times, the commands taking turns (one run of each, then the next round), each run
# after its PREPARE, so that a load that comes and goes on a shared machine weighs on all
# alike. Writes "command,median" lines (seconds) to CSV, the commands in the order given.
interleaved() {
  local runs=$1 csv=$2 round k
  shift 2
  local -a names=() prepares=() commands=()
  while (($#)); do names+=("$1"); prepares+=("$2"); commands+=("$3"); shift 3; done
  for ((round = 0; round < runs; ++round)); do
    for k in "${!names[@]}"; do
      sh -c "${prepares[$k]}"
      local start=$(date +%s%N)
      sh -c "${commands[$k]}" || { echo "failed: ${names[$k]}" >&2; exit 1; }
      echo "$k $(( $(date +%s%N) - start ))" >>"$work/interleaved.times"
    done
  done
  echo "command,median" >"$csv"
  for k in "${!names[@]}"; do
    awk -v k="$k" '$1 == k { print $2 / 1e9 }' "$work/interleaved.times" | sort -g |
      awk -v name="${names[$k]}" '{ t[NR] = $1 } END { print name "," t[int((NR + 1) / 2)] }' >>"$csv"
  done
  rm -f "$work/interleaved.times"
}
