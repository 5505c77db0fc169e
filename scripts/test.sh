#!/usr/bin/env bash
# Installs what is missing, builds, lints the core (scripts/lint.sh) and runs
# the whole suite headless. A second configuration builds the core, the CLI
# and their tests without widgets, with clang under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs them: it proves the core needs no
# widgets and catches memory and undefined-behaviour faults the plain build
# cannot. SANITIZE_GUI=ON puts the desktop tool and its tests into that build
# too (the whole suite under the sanitizers; it takes about as long again to
# build).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${BUILD_DIR:-$ROOT/build}"
SANITIZE_DIR="${SANITIZE_DIR:-$ROOT/build-sanitize}"
SANITIZE_GUI="${SANITIZE_GUI:-OFF}"
# Warnings are errors in the plain build, so a new one fails the run.
TRELLIM_EXTRA_PACKAGES="clang libclang-rt-14-dev" \
  "$ROOT/scripts/setup.sh" -DCMAKE_COMPILE_WARNING_AS_ERROR=ON
"$ROOT/scripts/lint.sh" "$BUILD_DIR"

cmake -S "$ROOT" -B "$SANITIZE_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DBUILD_GUI="$SANITIZE_GUI" \
  -DBUILD_BENCHMARKS=OFF -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_CXX_FLAGS="-O1 -fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
  -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$SANITIZE_DIR" --parallel "$(nproc)"

export QT_QPA_PLATFORM=offscreen
SUPPRESSIONS="$ROOT/tests/sanitizers"
(
  export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1"
  export LSAN_OPTIONS="suppressions=$SUPPRESSIONS/lsan.supp:print_suppressions=0"
  export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
  cd "$SANITIZE_DIR" && ctest --output-on-failure --timeout 600 -j "$(nproc)"
)
cd "$BUILD_DIR"
ctest --output-on-failure --timeout 600 -j "$(nproc)"

# The Debian package of that build, checked without installing it.
"$ROOT/scripts/check-package.sh" "$BUILD_DIR"
