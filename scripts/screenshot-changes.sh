#!/usr/bin/env bash
# Draws the viewer's Changes view on a small sample into docs/viewer-changes.png, headless,
# through the window test's picture helper. Needs a build (scripts/build.sh) first.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
QT_QPA_PLATFORM=offscreen HOME="$home" XDG_CONFIG_HOME="$home/.config" \
  GRAVELKIN_SCREENSHOT="$PWD/docs/viewer-changes.png" \
  "$build_dir/bin/app_test_changes_view" screenshot
