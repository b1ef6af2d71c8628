#!/usr/bin/env bash
# Installs what is missing, builds Korvane and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
BUILD_DIR=$(tools/build.sh | tail -n 1)
if [ -x "$BUILD_DIR/bin/Korvane" ]; then
  exec "$BUILD_DIR/bin/Korvane" "$@"
fi
echo "Korvane's libraries are built in $BUILD_DIR; the application window is not part of this build yet, so there is no program to start."
