#!/usr/bin/env bash
# Checks that the shell completions offer exactly the options `gravelkin --help` lists:
# bash by running its completion function on a lone "-", zsh by reading the option entries
# of its _arguments call.
# Usage: completions_match_help.sh GRAVELKIN COMPLETIONS_DIR
set -euo pipefail
export LC_ALL=C

gravelkin=$1
completions=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Option lines of the help begin with "-x, --long" or "--long" after some spaces.
"$gravelkin" --help | grep -oE '^ +(-[A-Za-z0-9], )?--[a-z][a-z-]*' | tr -d ' ' | tr ',' '\n' |
  sort -u >"$scratch/help"
[ "$(wc -l <"$scratch/help")" -gt 10 ] || { echo "no options found in --help"; exit 1; }

bash -c '. "$1" && COMP_WORDS=(gravelkin -) && COMP_CWORD=1 && _gravelkin && printf "%s\n" "${COMPREPLY[@]}"' \
  _ "$completions/gravelkin.bash" | sort -u >"$scratch/bash"

# An _arguments entry names its option(s) as {-x+,--long=} or as --long[ / --long=[ after
# the opening quote, a "*" or an exclusion list "(...)"; names inside an exclusion list do
# not start an entry.
{
  grep -oE '\{-[^}]*\}' "$completions/_gravelkin" | tr -d '{}' | tr ',' '\n'
  grep -oE "('|\)|\*)--?[A-Za-z0-9][A-Za-z0-9-]*[=+]?\[" "$completions/_gravelkin" | sed -E "s/^['*)]+//"
} | sed -E 's/[]=+[]+$//' | sort -u >"$scratch/zsh"

failures=0
for shell in bash zsh; do
  missing=$(comm -23 "$scratch/help" "$scratch/$shell")
  extra=$(comm -13 "$scratch/help" "$scratch/$shell")
  if [ -n "$missing" ]; then
    echo "the $shell completion lacks:" $missing
    failures=$((failures + 1))
  fi
  if [ -n "$extra" ]; then
    echo "the $shell completion offers what --help does not list:" $extra
    failures=$((failures + 1))
  fi
done
[ "$failures" -eq 0 ] && echo "both completions offer the $(wc -l <"$scratch/help") options of --help"
exit "$failures"
