#!/usr/bin/env bash
# One large file, replaced into an output folder: gravelkin's peak memory (resident set,
# /usr/bin/time -v) and time, beside sed writing the same output in the same run. The file
# is "sparse-ish": a line with the term every MiB, and holes in between; or, with "dense",
# lines of text throughout, the term on one line per MiB.
#
# Usage: bench/large_file.sh [SIZE_MIB [dense]]   (after scripts/build.sh; SIZE_MIB defaults to 4096)
# The files are made in a temporary folder on the disk under $TMPDIR and removed at the end.
set -euo pipefail
cd "$(dirname "$0")/.."

gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
size_mib=${1:-4096}
fill=${2:-sparse}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

input=$work/big.log
if [ "$fill" = dense ]; then
  (yes 'a line of a log file, with nothing to find in it' || true) | head -c "${size_mib}M" >"$input"
else
  : >"$input"
fi
for ((mib = 0; mib < size_mib; ++mib)); do
  printf 'line with needle %d\n' "$mib" | dd of="$input" bs=1M seek="$mib" conv=notrunc status=none
done
truncate -s "${size_mib}M" "$input"
mkdir -p "$work/gk" "$work/sed"
sync

echo "$(du -h --apparent-size "$input" | cut -f1) file, $(du -h "$input" | cut -f1) on disk"
/usr/bin/time -v "$gravelkin" -q -o "$work/gk" -f needle -r pin "$input" 2>"$work/gk.time" >/dev/null || true
grep -E 'Elapsed|Maximum resident' "$work/gk.time" | sed 's/^\t*/gravelkin: /'
/usr/bin/time -v sh -c "sed 's/needle/pin/g' '$input' > '$work/sed/big.log'" 2>"$work/sed.time"
grep -E 'Elapsed|Maximum resident' "$work/sed.time" | sed 's/^\t*/sed: /'
written=$(find "$work/gk" -type f -name big.log | head -1)
if [ -n "$written" ] && cmp -s "$written" "$work/sed/big.log"; then
  echo "gravelkin and sed wrote identical files"
else
  echo "gravelkin and sed DIFFER (or gravelkin wrote nothing)"
fi
