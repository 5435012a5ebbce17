#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
project_dir=$(pwd)
scripts/install-deps.sh
scripts/build.sh
# The program keeps default.gks and finds its guide gk.html in the folder it starts in:
# the settings folder, as the installed launcher gravelkin-gui does.
work_dir=${GRAVELKIN_HOME:-${XDG_CONFIG_HOME:-$HOME/.config}/gravelkin}
mkdir -p "$work_dir"
cp -f docs/gk.html docs/main-window.png "$work_dir/"
cd "$work_dir"
exec "$project_dir/build/bin/replacer"
