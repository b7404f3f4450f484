#!/usr/bin/env bash
# Installs the Debian 12 packages that building and testing need. Run as root.
set -euo pipefail

packages=(
  build-essential cmake pkg-config ninja-build ccache patch
  juce-modules-source libfftw3-dev
  libgtest-dev libbenchmark-dev
  xvfb xauth libxtst-dev
  clang-format
  librsvg2-bin
  python3 python3-numpy python3-scipy
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update
  apt-get install -y --no-install-recommends "${missing[@]}"
fi
