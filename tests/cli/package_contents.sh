#!/bin/sh
# Builds the Debian package from the build tree and checks what it installs, what it
# depends on, and that the programs start from the unpacked tree (their run path finds
# the two libraries in ../lib).
# The tree is installed first with `cmake --install` and packed from there: the same
# install rules and package settings as a plain `cpack -G DEB`, without its rebuild check
# of every target, which can take minutes.
# Usage: package_contents.sh CMAKE_COMMAND CPACK_COMMAND BUILD_DIR
set -eu
cmake_command=$1
cpack_command=$2
build_dir=$3
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

DESTDIR="$scratch/stage" "$cmake_command" --install "$build_dir" --prefix /usr --strip >"$scratch/cpack.log" 2>&1 &&
  "$cpack_command" -G DEB --config "$build_dir/CPackConfig.cmake" -B "$scratch" \
    -D CPACK_INSTALL_CMAKE_PROJECTS= -D "CPACK_INSTALLED_DIRECTORIES=$scratch/stage;." >>"$scratch/cpack.log" 2>&1 ||
  { cat "$scratch/cpack.log"; exit 1; }
set -- "$scratch"/gravelkin_*.deb
[ -f "$1" ] || { echo "no package built"; cat "$scratch/cpack.log"; exit 1; }
package=$1

dpkg-deb -c "$package" | awk '{print $NF}' >"$scratch/files"
for path in ./usr/bin/replacer ./usr/bin/gravelkin ./usr/bin/gravelkin-gui \
            ./usr/lib/libscanlib.so ./usr/lib/libwizard.so \
            ./usr/share/applications/gravelkin.desktop \
            ./usr/share/icons/hicolor/scalable/apps/gravelkin.svg \
            ./usr/share/gravelkin/gk.html; do
  grep -qx "$path" "$scratch/files" || fail "package lacks $path"
done

depends=$(dpkg-deb -f "$package" Depends)
for dependency in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6svg6; do
  echo "$depends" | grep -q "\b$dependency\b" || fail "Depends lacks $dependency: $depends"
done

dpkg-deb -x "$package" "$scratch/root"
version=$("$scratch/root/usr/bin/gravelkin" --version) || fail "unpacked gravelkin does not start"
[ "$version" = "gravelkin $(dpkg-deb -f "$package" Version)" ] || fail "version mismatch: $version"
ldd "$scratch/root/usr/bin/replacer" | grep -q "libscanlib.so => $scratch/root/usr/bin/../lib/" ||
  fail "replacer does not find libscanlib.so in ../lib: $(ldd "$scratch/root/usr/bin/replacer" | grep scanlib)"
grep -qx "Exec=gravelkin-gui %F" "$scratch/root/usr/share/applications/gravelkin.desktop" ||
  fail "desktop entry does not start gravelkin-gui"

[ "$failures" -eq 0 ] && echo "package $(basename "$package") is complete"
exit "$failures"
