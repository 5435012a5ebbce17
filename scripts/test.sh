#!/usr/bin/env bash
# Installs what is missing, builds everything, and runs every test: once in the normal
# build and once more under AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh

BUILD_DIR=build scripts/build.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"

scripts/test-sanitize.sh
