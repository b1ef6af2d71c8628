#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
BUILD_DIR=$(tools/build.sh | tail -n 1)
export KORVANE_SOURCE_DIR="$PWD"
if [ "${KORVANE_SANITIZE:-0}" = "1" ]; then
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:${ASAN_OPTIONS:-}"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:${UBSAN_OPTIONS:-}"
fi
cd "$BUILD_DIR"
ctest --output-on-failure -j "$(nproc)" "$@"
