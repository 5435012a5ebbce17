#!/usr/bin/env bash
# Times search mode printing the matching lines (gravelkin -f LITERAL, piped: PATH:LINE:TEXT)
# against ripgrep printing the same lines (rg -n -F LITERAL) over one copy of the system
# header tree, in the same hyperfine run, and prints gravelkin's ratio to rg. It also
# checks that both print the same lines. Installs ripgrep and hyperfine when missing.
# Usage: bench/lines_vs_rg.sh [LITERAL]   (after scripts/build.sh)
# Environment: GRAVELKIN (default build/bin/gravelkin), SOURCE_TREE (default
# /usr/include), RUNS (default 10).
set -euo pipefail
cd "$(dirname "$0")/.."
gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
literal=${1:-uint32_t}
runs=${RUNS:-10}
[ -x "$gravelkin" ] || { echo "No gravelkin at $gravelkin: build first (scripts/build.sh)." >&2; exit 1; }

for tool in rg:ripgrep hyperfine:hyperfine; do
  command -v "${tool%%:*}" >/dev/null && continue
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${tool#*:}" >/dev/null
done

tree=$(mktemp -d)
trap 'rm -rf "$tree" "$tree.json"' EXIT
cp -r "${SOURCE_TREE:-/usr/include}/." "$tree/"
cd "$tree"

# Both print the same lines (their order differs: rg prints files as its threads finish).
"$gravelkin" -f "$literal" . | sed 's|^\./||' | sort >"$tree.gk"
rg -n -F "$literal" . | sed 's|^\./||' | sort >"$tree.rg"
if cmp -s "$tree.gk" "$tree.rg"; then
  echo "same $(wc -l <"$tree.gk") lines"
else
  echo "the lines differ:"; diff "$tree.gk" "$tree.rg" | head -5
fi
rm -f "$tree.gk" "$tree.rg"

hyperfine --warmup 2 --runs "$runs" --export-json "$tree.json" --style basic \
  "$gravelkin -f $literal . >/dev/null" "rg -n -F $literal . >/dev/null"
python3 - "$tree.json" <<'PY'
import json, sys
results = json.load(open(sys.argv[1]))["results"]
gk, rg = (r["median"] for r in results)
print(f"median: gravelkin {gk * 1000:.1f} ms, rg {rg * 1000:.1f} ms, ratio {gk / rg:.2f}x")
PY
