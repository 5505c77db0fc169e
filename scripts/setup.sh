#!/usr/bin/env bash
# Shared set-up of run.sh and test.sh: installs the Debian packages that are
# missing, then configures and builds the project in build/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"

# qt6-charts-dev needs Qt6OpenGL's CMake files, which its Debian package does not bring.
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-serialbus-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  qt6-svg-dev libquazip1-qt6-dev
  fonts-dejavu-core xvfb xauth
)
# Callers add what only they need (test.sh: clang and its sanitizer runtime).
read -r -a extra <<<"${TRELLIM_EXTRA_PACKAGES:-}"
PACKAGES+=("${extra[@]}")

# shellcheck source=packages.sh
source "$ROOT/scripts/packages.sh"
install_missing_packages "${PACKAGES[@]}"

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@"
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
