#!/usr/bin/env bash
# Configures and builds into build/ (build-san/ with KORVANE_SANITIZE=1): everything, or only the targets named
# as arguments (run.sh names the program's). The build talks on stderr; stdout carries only the build folder, for
# the callers.
set -euo pipefail
cd "$(dirname "$0")/.."
SAN="${KORVANE_SANITIZE:-0}"
BUILD_DIR="${KORVANE_BUILD_DIR:-build}"
[ "$SAN" = "1" ] && BUILD_DIR="${KORVANE_BUILD_DIR:-build-san}"
SAN_FLAG=OFF; [ "$SAN" = "1" ] && SAN_FLAG=ON
TARGETS=()
[ $# -gt 0 ] && TARGETS=(--target "$@")
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=1
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKORVANE_SANITIZE=$SAN_FLAG >&2
if [ "${KORVANE_WERROR:-0}" != "1" ]; then
  cmake --build "$BUILD_DIR" -j "${KORVANE_JOBS:-$(nproc)}" "${TARGETS[@]}" >&2
else
  # KORVANE_WERROR=1 (CI) fails the build on any compiler warning. The build's output is read rather than the
  # flags changed, so the compiler cache keeps serving (it replays each file's warnings). Under the sanitizers,
  # whose instrumentation misleads GCC's flow-based checks, those checks' warnings are shown but pass.
  log="$BUILD_DIR/build-output.log"
  mkdir -p "$BUILD_DIR"
  cmake --build "$BUILD_DIR" -j "${KORVANE_JOBS:-$(nproc)}" "${TARGETS[@]}" 2>&1 | tee "$log" >&2
  flow='\[-W(maybe-uninitialized|nonnull|array-bounds|stringop-overflow|stringop-overread|restrict)\]'
  warnings=$(grep -E ': warning: ' "$log" | sort -u || true)
  [ "$SAN" = "1" ] && warnings=$(grep -v -E "$flow" <<< "$warnings" || true)
  if [ -n "$warnings" ]; then
    printf 'The build printed compiler warnings (KORVANE_WERROR=1 fails on them):\n%s\n' "$warnings" >&2
    exit 1
  fi
fi
echo "$BUILD_DIR"
