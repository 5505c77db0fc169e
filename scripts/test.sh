#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole suite headless. A
# second configuration without widgets proves the core, the CLI and their
# tests build and pass with QtCore and QtXml only.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
# Warnings are errors in both configurations, so a new one fails the run.
"$ROOT/scripts/setup.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON

cmake -S "$ROOT" -B "$ROOT/build-core" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBUILD_GUI=OFF \
  -DCMAKE_COMPILE_WARNING_AS_ERROR=ON >/dev/null
cmake --build "$ROOT/build-core" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
(cd "$ROOT/build-core" && ctest --output-on-failure --timeout 600 -j "$(nproc)")
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 -j "$(nproc)"
