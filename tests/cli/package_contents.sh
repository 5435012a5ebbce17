#!/bin/sh
# Builds the two Debian packages from the build tree, gravelkin (the command, no Qt) and
# gravelkin-gui (the window), and checks what each installs, what it depends on, its
# description, that the programs start from the unpacked trees (their run path finds the
# private libraries in /usr/lib/gravelkin), and that lintian finds no error in either.
# CPack packs the build tree's install rules per component, as a release does (after its
# check that every target is built, which the test run finds done).
# Usage: package_contents.sh CPACK_COMMAND BUILD_DIR
set -eu
cpack_command=$1
build_dir=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

"$cpack_command" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 || { cat "$scratch/cpack.log"; exit 1; }
command_package=$(ls "$scratch"/gravelkin_*.deb 2>/dev/null || true)
window_package=$(ls "$scratch"/gravelkin-gui_*.deb 2>/dev/null || true)
[ -f "$command_package" ] && [ -f "$window_package" ] || { echo "not both packages built"; cat "$scratch/cpack.log"; exit 1; }

# has PACKAGE PATH...: each PATH is in PACKAGE; lacks PACKAGE PATH...: none is.
has() {
  package=$1; shift
  dpkg-deb -c "$package" | awk '{print $NF}' >"$scratch/files"
  for path; do grep -qx "$path" "$scratch/files" || fail "$(basename "$package") lacks $path"; done
}
lacks() {
  package=$1; shift
  dpkg-deb -c "$package" | awk '{print $NF}' >"$scratch/files"
  for path; do ! grep -qx "$path" "$scratch/files" || fail "$(basename "$package") has $path"; done
}
has "$command_package" ./usr/bin/gravelkin ./usr/lib/gravelkin/libscanlib.so \
  ./usr/share/man/man1/gravelkin.1.gz \
  ./usr/share/bash-completion/completions/gravelkin ./usr/share/zsh/vendor-completions/_gravelkin \
  ./usr/share/fish/vendor_completions.d/gravelkin.fish \
  ./usr/share/doc/gravelkin/copyright ./usr/share/doc/gravelkin/changelog.gz
lacks "$command_package" ./usr/lib/gravelkin/replacer ./usr/lib/gravelkin/libwizard.so ./usr/bin/gravelkin-gui \
  ./usr/share/applications/gravelkin.desktop ./usr/share/gravelkin/gk.html
has "$window_package" ./usr/lib/gravelkin/replacer ./usr/bin/gravelkin-gui ./usr/lib/gravelkin/libwizard.so \
  ./usr/share/applications/gravelkin.desktop ./usr/share/icons/hicolor/scalable/apps/gravelkin.svg \
  ./usr/share/gravelkin/gk.html ./usr/share/man/man1/replacer.1.gz ./usr/share/man/man1/gravelkin-gui.1.gz \
  ./usr/share/doc/gravelkin-gui/copyright ./usr/share/doc/gravelkin-gui/changelog.gz
lacks "$window_package" ./usr/bin/gravelkin ./usr/lib/gravelkin/libscanlib.so ./usr/bin/replacer \
  ./usr/lib/libscanlib.so ./usr/lib/libwizard.so

version=$(dpkg-deb -f "$command_package" Version)
command_depends=$(dpkg-deb -f "$command_package" Depends)
for dependency in libc6 libstdc++6; do
  echo "$command_depends" | grep -q "\b$dependency\b" || fail "gravelkin's Depends lacks $dependency: $command_depends"
done
! echo "$command_depends" | grep -qi "qt" || fail "gravelkin depends on Qt: $command_depends"
window_depends=$(dpkg-deb -f "$window_package" Depends)
for dependency in "gravelkin (= $version)" libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  echo "$window_depends" | grep -qF "$dependency" || fail "gravelkin-gui's Depends lacks $dependency: $window_depends"
done
# A summary line, then paragraphs of lines that begin with one space, within 80 columns.
for package in "$command_package" "$window_package"; do
  description=$(dpkg-deb -f "$package" Description)
  summary=$(echo "$description" | head -n 1)
  [ "${#summary}" -le 72 ] && [ -n "$summary" ] || fail "$(basename "$package"): summary '$summary'"
  echo "$description" | tail -n +2 | grep -vq '^ ' && fail "$(basename "$package"): a description line without its space"
  echo "$description" | awk 'length > 80 { exit 1 }' || fail "$(basename "$package"): description lines over 80 columns"
  echo "$description" | grep -qx ' \.' || fail "$(basename "$package"): the description has a single paragraph"
done

mkdir "$scratch/root"
dpkg-deb -x "$command_package" "$scratch/root"
shown_version=$("$scratch/root/usr/bin/gravelkin" --version) || fail "unpacked gravelkin does not start"
[ "$shown_version" = "gravelkin $version" ] || fail "version mismatch: $shown_version"
ldd "$scratch/root/usr/bin/gravelkin" | grep -qi "libqt" && fail "gravelkin links Qt"
dpkg-deb -x "$window_package" "$scratch/root"
for program in usr/lib/gravelkin/replacer usr/bin/gravelkin; do
  ldd "$scratch/root/$program" | grep -q "libscanlib.so => $scratch/root/usr/.*lib/gravelkin/libscanlib.so" ||
    fail "$program does not find libscanlib.so in /usr/lib/gravelkin: $(ldd "$scratch/root/$program" | grep scanlib)"
done
"$scratch/root/usr/lib/gravelkin/replacer" --version >/dev/null || fail "unpacked replacer does not start"
grep -qx "Exec=gravelkin-gui %F" "$scratch/root/usr/share/applications/gravelkin.desktop" ||
  fail "desktop entry does not start gravelkin-gui with the files"
grep -qx "MimeType=text/plain;inode/directory;" "$scratch/root/usr/share/applications/gravelkin.desktop" ||
  fail "desktop entry names no file types"
grep -q "^License: Expat" "$scratch/root/usr/share/doc/gravelkin/copyright" || fail "the copyright file names no licence"

# Errors fail the test (lintian's status 1); the remaining warnings are shown.
for package in "$command_package" "$window_package"; do
  lintian_status=0
  lintian --fail-on error --tag-display-limit 0 "$package" >"$scratch/lintian.log" 2>&1 || lintian_status=$?
  cat "$scratch/lintian.log"
  case $lintian_status in
    0) ;;
    1) fail "lintian reports errors in $(basename "$package")" ;;
    *) fail "lintian did not run on $(basename "$package") (status $lintian_status)" ;;
  esac
done

[ "$failures" -eq 0 ] && echo "packages $(basename "$command_package") and $(basename "$window_package") are complete"
exit "$failures"
