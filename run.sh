#!/usr/bin/env bash
# Installs what is missing, builds Korvane, registers its component servers and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
BUILD_DIR=$(tools/build.sh | tail -n 1)
# The component servers are found through the registry store, as the program creates its objects by class id.
# A module that adds a server adds its library here; a listed server that was not built is an error.
for server in NQParamLib NQPeakListLib NQCalibrationMgmt NQSpectrumReader ZTControls NQSPL; do
  "$BUILD_DIR/bin/korvane-regsvr" "$PWD/$BUILD_DIR/lib/lib$server.so" >/dev/null
done
# Peak characterisation reads its element table from the file the registry store names; a fresh machine gets
# the build's copy (a value already there is kept).
"$BUILD_DIR/bin/nqspl-elements" "$PWD/$BUILD_DIR/bin/ZTElements.ini"
if [ -x "$BUILD_DIR/bin/Korvane" ]; then
  exec "$BUILD_DIR/bin/Korvane" "$@"
fi
echo "Korvane's libraries and component servers are built in $BUILD_DIR and registered; the application window is not part of this build yet, so there is no program to start."
