#!/usr/bin/env bash
# Installs what is missing, builds Korvane and what it loads (not the tests and benchmarks: ./test.sh builds
# those), registers its component servers and starts it with the given files.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
BUILD_DIR=$(tools/build.sh korvane_program | tail -n 1)
# The component servers are found through the registry store, as the program creates its objects by class id.
# A module that adds a server adds its library here; a listed server that was not built is an error.
for server in NQParamLib NQPeakListLib NQCalibrationMgmt NQSpectrumReader ZTControls NQSPL; do
  "$BUILD_DIR/bin/korvane-regsvr" "$PWD/$BUILD_DIR/lib/lib$server.so" >/dev/null
done
# Peak characterisation reads its element table from the file the registry store names; a fresh machine gets
# the build's copy (a value already there is kept).
"$BUILD_DIR/bin/nqspl-elements" "$PWD/$BUILD_DIR/bin/ZTElements.ini"
exec "$BUILD_DIR/bin/Korvane" "$@"
