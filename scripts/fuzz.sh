#!/usr/bin/env bash
# Builds the libFuzzer targets of fuzz/ with clang in build-fuzz/ and runs
# each one for SECONDS (default 60), one after the other. Fails on the first
# target that reports a finding; its reproducer and log stay in
# build-fuzz/findings/. Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
# The normal build makes each target a test program (test_fuzz_*) that runs
# its seeds once; only this script builds them for libFuzzer.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${FUZZ_BUILD_DIR:-$ROOT/build-fuzz}"
SECONDS_PER_TARGET="${1:-60}"
shift || true

PACKAGES=(clang libclang-rt-dev cmake ninja-build qt6-base-dev qt6-serialbus-dev)
as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}
installed() {
  dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"
}
missing=()
for package in "${PACKAGES[@]}"; do
  # Any versioned clang runtime will do (libclang-rt-14-dev on Debian 12).
  if [ "$package" = libclang-rt-dev ]; then
    compgen -G "/usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a" >/dev/null || missing+=("$package")
    continue
  fi
  installed "$package" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  as_root env DEBIAN_FRONTEND=noninteractive apt-get update -q
  as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

cmake -S "$ROOT" -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang -DTRELLIM_FUZZ=ON \
  -DBUILD_GUI=OFF -DBUILD_TESTING=OFF -DBUILD_BENCHMARKS=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target fuzzers

# Target and the seed folder under fuzz/seeds it starts from.
declare -A SEEDS=(
  [fuzz_xml_roundtrip]=xml
  [fuzz_table_reader]=table
  [fuzz_integer_text]=integer
  [fuzz_compose_image]=compose
  [fuzz_image_decoder]=image
  [fuzz_eds_variables]=eds
  [fuzz_sdo_csv]=csv
)
# Target and its dictionary under fuzz/, where it is not xml.dict.
declare -A DICTS=(
  [fuzz_sdo_csv]=csv.dict
)
TARGETS=("$@")
if [ ${#TARGETS[@]} -eq 0 ]; then
  TARGETS=(fuzz_xml_roundtrip fuzz_table_reader fuzz_integer_text fuzz_compose_image fuzz_image_decoder fuzz_eds_variables
    fuzz_sdo_csv)
fi

FINDINGS="$BUILD_DIR/findings"
mkdir -p "$FINDINGS"
status=0
for target in "${TARGETS[@]}"; do
  seeds="${SEEDS[$target]:?unknown target $target}"
  # The grown corpus stays in the build folder; only the seeds are in the tree.
  corpus="$BUILD_DIR/corpus/$target"
  mkdir -p "$corpus"
  log="$FINDINGS/$target.log"
  echo "== $target for $SECONDS_PER_TARGET s"
  if ASAN_OPTIONS=detect_leaks=1 "$BUILD_DIR/bin/$target" "$corpus" "$ROOT/fuzz/seeds/$seeds" \
      -dict="$ROOT/fuzz/${DICTS[$target]:-xml.dict}" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
      -artifact_prefix="$FINDINGS/$target-" -print_final_stats=1 >"$log" 2>&1; then
    grep -E "^stat::number_of_executed_units" "$log" | sed "s/^/$target: /"
  else
    echo "$target: FINDING (see $log)"
    tail -n 40 "$log"
    status=1
  fi
done
exit $status
