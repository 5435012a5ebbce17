#!/bin/sh
# Installs the build tree with `cmake --install` into a temporary prefix and runs what it
# installed from there: both programs (the window program only with --version, which needs
# no display), the launcher, the manual pages (every section of gravelkin(1) shown at 80
# columns, no roff warning) and the shell completions.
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
[ "$launched" = "gravelkin-gui (Gravelkin) ${version#gravelkin }" ] || fail "gravelkin-gui --version printed: $launched"
launched_help=$(XDG_CONFIG_HOME="$scratch/config" "$prefix/bin/gravelkin-gui" --help) || fail "gravelkin-gui --help failed"
case $launched_help in "Usage: gravelkin-gui "*) ;; *) fail "gravelkin-gui --help speaks of another program: $launched_help" ;; esac
[ -d "$scratch/config/gravelkin" ] || fail "gravelkin-gui made no settings folder"
[ ! -e "$scratch/home" ] || fail "gravelkin-gui wrote into HOME although XDG_CONFIG_HOME was set"

for page in gravelkin replacer gravelkin-gui; do
  MANWIDTH=80 man -l "$prefix/share/man/man1/$page.1.gz" >"$scratch/$page.txt" 2>"$scratch/man.err" ||
    fail "man -l cannot render $page.1: $(cat "$scratch/man.err")"
  grep -q "^NAME" "$scratch/$page.txt" && grep -q -- "--version" "$scratch/$page.txt" ||
    fail "$page.1 lacks its NAME section or options"
  warnings=$(zcat "$prefix/share/man/man1/$page.1.gz" | groff -ww -z -man 2>&1)
  [ -z "$warnings" ] || fail "groff warns about $page.1: $warnings"
done
grep -q -- "--files-with-matches" "$scratch/gravelkin.txt" || fail "gravelkin.1 lacks the options"
grep -q "gravelkin-gui \[OPTION\]" "$scratch/gravelkin-gui.txt" || fail "gravelkin-gui.1 speaks of another program"
# Every section of gravelkin(1), in this order, each once.
sections=$(grep -E '^[A-Z][A-Z ]+$' "$scratch/gravelkin.txt" | tr '\n' '|')
[ "$sections" = "NAME|SYNOPSIS|DESCRIPTION|OPTIONS|EXIT STATUS|ENVIRONMENT|FILES|EXAMPLES|SEE ALSO|" ] ||
  fail "gravelkin.1 has the sections $sections"
for word in NO_COLOR XDG_DOCUMENTS_DIR default.gks replacer.conf manifest "rg(1)" "git-apply(1)" "patch(1)"; do
  grep -qF -- "$word" "$scratch/gravelkin.txt" || fail "gravelkin.1 does not mention $word"
done
long_lines=$(awk 'length > 80' "$scratch/gravelkin.txt")
[ -z "$long_lines" ] || fail "gravelkin.1 has lines wider than 80 columns: $long_lines"

bash -c ". '$prefix/share/bash-completion/completions/gravelkin' && complete -p gravelkin" >/dev/null ||
  fail "the bash completion does not load"
[ -f "$prefix/share/zsh/vendor-completions/_gravelkin" ] || fail "no zsh completion"
[ -f "$prefix/share/fish/vendor_completions.d/gravelkin.fish" ] || fail "no fish completion"

[ "$failures" -eq 0 ] && echo "installed tree in $prefix runs"
exit "$failures"
