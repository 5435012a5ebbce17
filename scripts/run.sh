#!/usr/bin/env bash
# Installs what is missing, builds, and starts the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
# The program keeps default.gks and finds gk.html in the folder it starts in.
work_dir=${GRAVELKIN_HOME:-$HOME/.local/share/gravelkin}
mkdir -p "$work_dir"
cp -n docs/gk.html "$work_dir/" 2>/dev/null || true
if [ -x build/bin/replacer ]; then
  cd "$work_dir" && exec "$OLDPWD/build/bin/replacer"
else
  echo "Built the engine; the windowed program is not part of this build yet."
fi
