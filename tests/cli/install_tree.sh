#!/bin/sh
# Installs the build tree with `cmake --install` into a temporary prefix and runs what it
# installed from there: both programs (the window program only with --version, which needs
# no display), the launcher, the manual pages and the bash completion.
# Usage: install_tree.sh CMAKE_COMMAND BUILD_DIR
set -eu
cmake_command=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cmake_command" --install "$build_dir" --prefix "$prefix" >"$scratch/install.log" 2>&1 ||
  { cat "$scratch/install.log"; exit 1; }

version=$("$prefix/bin/gravelkin" -V) || fail "installed gravelkin does not start"
case $version in "gravelkin "[0-9]*) ;; *) fail "gravelkin -V printed: $version" ;; esac
[ "$(printf 'a1b' | "$prefix/bin/gravelkin" -q -f 1 -r X)" = aXb ] || fail "installed gravelkin is no filter"

replacer_version=$("$prefix/lib/gravelkin/replacer" --version) || fail "installed replacer does not start"
[ "$replacer_version" = "replacer (Gravelkin) ${version#gravelkin }" ] || fail "replacer --version printed: $replacer_version"
# The launcher finds the program and starts it in the settings folder below XDG_CONFIG_HOME.
launched=$(HOME="$scratch/home" XDG_CONFIG_HOME="$scratch/config" "$prefix/bin/gravelkin-gui" --version) ||
  fail "gravelkin-gui does not start replacer"
[ "$launched" = "$replacer_version" ] || fail "gravelkin-gui --version printed: $launched"
[ -d "$scratch/config/gravelkin" ] || fail "gravelkin-gui made no settings folder"
[ ! -e "$scratch/home" ] || fail "gravelkin-gui wrote into HOME although XDG_CONFIG_HOME was set"

for page in gravelkin replacer; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" >"$scratch/$page.txt" 2>"$scratch/man.err" ||
    fail "man -l cannot render $page.1: $(cat "$scratch/man.err")"
  grep -q "^NAME" "$scratch/$page.txt" && grep -q -- "--version" "$scratch/$page.txt" ||
    fail "$page.1 lacks its NAME section or options"
done
grep -q -- "--files-with-matches" "$scratch/gravelkin.txt" || fail "gravelkin.1 lacks the options"

bash -c ". '$prefix/share/bash-completion/completions/gravelkin' && complete -p gravelkin" >/dev/null ||
  fail "the bash completion does not load"
[ -f "$prefix/share/zsh/vendor-completions/_gravelkin" ] || fail "no zsh completion"

[ "$failures" -eq 0 ] && echo "installed tree in $prefix runs"
exit "$failures"
