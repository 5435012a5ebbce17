#!/usr/bin/env bash
# Checks that the shell completions offer exactly the options `gravelkin --help` lists:
# bash by running its completion function on a lone "-", zsh by reading the option entries
# of its _arguments call, fish by reading its `complete` lines. Then that bash completes
# the values of --opt=value, however bash splits that word.
# Usage: completions_match_help.sh GRAVELKIN COMPLETIONS_DIR
set -euo pipefail
export LC_ALL=C

gravelkin=$1
completions=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

# Option lines of the help begin with "-x, --long", "--long" or a lone "-x " after some
# spaces.
"$gravelkin" --help | grep -oE '^ +((-[A-Za-z0-9], )?--[a-z][a-z-]*|-[A-Za-z0-9] )' | tr -d ' ' |
  tr ',' '\n' | sort -u >"$scratch/help"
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

grep -oE -- ' -(s [A-Za-z0-9]|l [a-z][a-z-]*)' "$completions/gravelkin.fish" |
  sed -E 's/^ -s /-/; s/^ -l /--/' | sort -u >"$scratch/fish"

failures=0
for shell in bash zsh fish; do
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
# The values of --color, typed as one word with "=" (split by bash into three words, or
# kept whole when "=" is no word break) and as two words.
complete_words() {
  bash -c '. "$1"; shift; COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1)); _gravelkin; printf "%s\n" "${COMPREPLY[@]}"' \
    _ "$completions/gravelkin.bash" "$@" | sort | tr '\n' ' '
}
while IFS='|' read -r words expected; do
  # shellcheck disable=SC2086 # the words are split on purpose
  got=$(complete_words $words)
  [ "$got" = "$expected" ] || { echo "bash completes '$words' as '$got', not '$expected'"; failures=$((failures + 1)); }
done <<'CASES'
gravelkin --color = a|always auto 
gravelkin --color=a|--color=always --color=auto 
gravelkin --color a|always auto 
gravelkin --file-format=b|--file-format=binary 
gravelkin --line-format = w|windows 
CASES

[ "$failures" -eq 0 ] && echo "the completions offer the $(wc -l <"$scratch/help") options of --help"
exit "$failures"
