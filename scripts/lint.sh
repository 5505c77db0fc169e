#!/usr/bin/env bash
# Checks that every source is formatted as .clang-format says, then runs
# clang-tidy (the checks in .clang-tidy) over the widget-free core, using the
# compile commands of a configured build (default build/). Prints every
# finding and exits 1 if there is any.
# Usage: scripts/lint.sh [--all] [BUILD_DIR]
#        scripts/lint.sh --format   (formats every source in place, then stops)
# By default it lints the libraries that read the documents, compose the image
# and the EDS, check projects and talk to devices: about three minutes on two
# cores. --all adds the CLI and the report (about a third longer).
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
# shellcheck source=packages.sh
source "$ROOT/scripts/packages.sh"
install_missing_packages clang-format clang-tidy python3

# Every C++ source and header of the tree, as git knows them.
mapfile -t SOURCES < <(git -C "$ROOT" ls-files '*.cpp' '*.h' 2>/dev/null || true)
if [ "${#SOURCES[@]}" -eq 0 ]; then
  echo "lint.sh: not in a git checkout: the format check needs git's list of sources" >&2
  exit 2
fi
if [ "${1:-}" = --format ]; then
  (cd "$ROOT" && clang-format -i "${SOURCES[@]}")
  exit 0
fi
if ! (cd "$ROOT" && clang-format --dry-run -Werror "${SOURCES[@]}" 2>&1 | head -n 40; exit "${PIPESTATUS[0]}"); then
  echo "lint.sh: sources differ from .clang-format's style (scripts/lint.sh --format formats them)" >&2
  exit 1
fi
echo "lint.sh: ${#SOURCES[@]} sources formatted"
# The folders linted.
FOLDERS=(documents image eds check workspace probe map)
if [ "${1:-}" = --all ]; then
  FOLDERS+=(report cli)
  shift
fi
BUILD_DIR="${1:-${BUILD_DIR:-$ROOT/build}}"

if [ ! -f "$BUILD_DIR/compile_commands.json" ]; then
  echo "lint.sh: $BUILD_DIR/compile_commands.json is missing; configure the build first" >&2
  exit 2
fi

# A compile database of just those sources. GCC's precompiled headers are of
# no use to clang: each source includes the header they were made from
# instead, which keeps whatever the header brings.
DATABASE="$(mktemp -d)"
trap 'rm -rf "$DATABASE"' EXIT
python3 - "$ROOT" "$BUILD_DIR/compile_commands.json" "$DATABASE/compile_commands.json" "${FOLDERS[@]}" <<'EOF'
import json, re, shlex, sys
root, source, target, folders = sys.argv[1], sys.argv[2], sys.argv[3], sys.argv[4:]
wanted = tuple(f"{root}/src/{folder}/" for folder in folders)

def without_pch(arguments):
    result = []
    for i, argument in enumerate(arguments):
        if argument == "-Winvalid-pch":
            continue
        if i > 0 and arguments[i - 1] == "-include" and argument.endswith("cmake_pch.hxx"):
            with open(argument) as header:
                result.append(re.search(r'#include "([^"]+)"', header.read()).group(1))
            continue
        result.append(argument)
    return result

entries = []
for entry in json.load(open(source)):
    if not entry["file"].startswith(wanted):
        continue
    arguments = entry.get("arguments") or shlex.split(entry["command"])
    entries.append({"directory": entry["directory"], "file": entry["file"], "arguments": without_pch(arguments)})
json.dump(entries, open(target, "w"), indent=1)
print(f"lint.sh: {len(entries)} sources", file=sys.stderr)
EOF

OUTPUT="$DATABASE/output.txt"
status=0
run-clang-tidy -quiet -j "$(nproc)" -p "$DATABASE" \
  -header-filter="^$ROOT/src/($(IFS='|'; echo "${FOLDERS[*]}"))/" >"$OUTPUT" 2>&1 || status=$?
# Without the command lines and counts run-clang-tidy prints, and without
# colours; a header's finding is counted once, whichever sources include it.
sed -e 's/\x1b\[[0-9;]*m//g' "$OUTPUT" |
  grep -v -E "^(clang-tidy|/usr/bin/clang-tidy|[0-9]+ warnings? (and [0-9]+ errors? )?generated|Suppressed [0-9]+ warnings|Use -header-filter|Running clang-tidy|Enabled checks:)" || true
findings=$(sed -e 's/\x1b\[[0-9;]*m//g' "$OUTPUT" | { grep -E "^/.*:[0-9]+:[0-9]+: (warning|error):" || true; } | sort -u | wc -l)
if [ "$status" -ne 0 ]; then
  echo "lint.sh: clang-tidy failed (exit $status), $findings findings" >&2
  exit 1
fi
if [ "$findings" -gt 0 ]; then
  echo "lint.sh: $findings findings" >&2
  exit 1
fi
echo "lint.sh: no findings"
