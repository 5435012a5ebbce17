#!/usr/bin/env bash
# The cost of a legacy encoding: the same French text as a Latin-1 file and as a UTF-8 file
# of the same size (the UTF-8 one is cut to the Latin-1 one's length), searched and replaced
# into an output folder by gravelkin in one hyperfine run. The Latin-1 file is judged and
# decoded (about one character in twenty is outside ASCII); the UTF-8 one takes the byte
# path. The goal: the Latin-1 file at most twice the UTF-8 one.
#
# Usage: bench/legacy_encoding.sh [SIZE_MIB]   (after scripts/build.sh; SIZE_MIB defaults to 64)
set -euo pipefail
cd "$(dirname "$0")/.."

gravelkin=$(readlink -f "${GRAVELKIN:-build/bin/gravelkin}")
size_mib=${1:-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

line=$(printf '%s' "Le garçon a bu un café près de la fenêtre, à côté d'un élève naïf; voilà l'été." | iconv -f UTF-8 -t LATIN1)
(yes "$line" || true) | head -c "$((size_mib * 1024 * 1024))" >"$work/latin1.txt"
size=$(stat -c %s "$work/latin1.txt")
iconv -f LATIN1 -t UTF-8 "$work/latin1.txt" >"$work/utf8-whole.txt"
head -c "$size" "$work/utf8-whole.txt" >"$work/utf8.txt"
rm "$work/utf8-whole.txt"
mkdir -p "$work/out"
echo "files of $size bytes; load average $(cut -d' ' -f1-3 /proc/loadavg)"
hyperfine -N -w 2 -r 10 \
  -n utf8 "$gravelkin -q -o $work/out -f café -r thé $work/utf8.txt" \
  -n latin1 "$gravelkin -q -o $work/out -f café -r thé $work/latin1.txt"
echo "load average after $(cut -d' ' -f1-3 /proc/loadavg)"
