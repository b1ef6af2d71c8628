#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when one is missing.
set -euo pipefail
PACKAGES=(
  build-essential cmake ninja-build ccache mold pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  zlib1g-dev libfftw3-dev
  python3 python3-olefile libgsf-bin
)
# A module that needs more lists its packages, one a line, in tools/packages.d/<module>.txt.
for f in "$(dirname "$0")"/packages.d/*.txt; do
  [ -f "$f" ] || continue
  while read -r p; do [ -n "${p%%#*}" ] && PACKAGES+=("${p%%#*}"); done < "$f"
done
missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
