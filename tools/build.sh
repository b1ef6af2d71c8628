#!/usr/bin/env bash
# Configures and builds everything into build/ (build-san/ with KORVANE_SANITIZE=1). The build talks on
# stderr; stdout carries only the build folder, for the callers.
set -euo pipefail
cd "$(dirname "$0")/.."
SAN="${KORVANE_SANITIZE:-0}"
BUILD_DIR="${KORVANE_BUILD_DIR:-build}"
[ "$SAN" = "1" ] && BUILD_DIR="${KORVANE_BUILD_DIR:-build-san}"
SAN_FLAG=OFF; [ "$SAN" = "1" ] && SAN_FLAG=ON
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=$SAN_FLAG >&2
cmake --build "$BUILD_DIR" -j "${KORVANE_JOBS:-$(nproc)}" >&2
echo "$BUILD_DIR"
