#!/usr/bin/env bash
# Builds every part of Gravelkin (engine, window program, plug-in, command) with
# AddressSanitizer and UndefinedBehaviorSanitizer into build-sanitize, and runs all their
# tests there. Any report fails the test that caused it.
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=build-sanitize scripts/build.sh -DGK_ENGINE_ONLY=OFF -DGK_SANITIZE=ON -DGK_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=Debug

export ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1:detect_stack_use_after_return=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# The package check builds and inspects a Debian package, and the kill tests attack crash
# safety with many complete runs; the normal run covers them.
ctest --test-dir build-sanitize --output-on-failure -j "$(nproc)" -E '^(cli_package_contents|cli_kill_in_place|cli_kill_undo)$'
