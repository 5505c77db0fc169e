#!/usr/bin/env bash
# Installs what is missing, then builds the Debian package and a .tar.gz of
# the tool in build-package/ (a Release build for /usr, with Debian's
# hardening flags). Usage: scripts/package.sh
# Install the result with: sudo apt install ./build-package/trellim_<version>_<arch>.deb
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${PACKAGE_BUILD_DIR:-$ROOT/build-package}"

# qt6-charts-dev needs Qt6OpenGL's CMake files, which its Debian package does not bring.
PACKAGES=(
  cmake ninja-build g++ pkg-config
  qt6-base-dev qt6-serialport-dev qt6-serialbus-dev qt6-charts-dev libqt6opengl6-dev libgl-dev
  qt6-svg-dev libquazip1-qt6-dev
  dpkg-dev file gzip
)

# shellcheck source=packages.sh
source "$ROOT/scripts/packages.sh"
install_missing_packages "${PACKAGES[@]}"

# The flags Debian builds its own packages with (fortify, relro, bindnow).
CPPFLAGS="$(dpkg-buildflags --get CPPFLAGS)"
CXXFLAGS="$(dpkg-buildflags --get CXXFLAGS) $CPPFLAGS"
LDFLAGS="$(dpkg-buildflags --get LDFLAGS) -Wl,-z,now"
export CXXFLAGS LDFLAGS

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
  -DBUILD_GUI=ON -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF -DTRELLIM_FUZZ=OFF \
  -DCMAKE_CXX_FLAGS="$CXXFLAGS" -DCMAKE_EXE_LINKER_FLAGS="$LDFLAGS" >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
(cd "$BUILD_DIR" && rm -f trellim_*.deb trellim-*.tar.gz && cpack -G "DEB;TGZ" >cpack.log 2>&1) ||
  { cat "$BUILD_DIR/cpack.log"; exit 1; }

echo "Built:"
ls -1 "$BUILD_DIR"/trellim_*.deb "$BUILD_DIR"/trellim-*.tar.gz
