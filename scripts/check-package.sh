#!/usr/bin/env bash
# Builds the Debian package and checks it without installing it: its file
# list, the desktop entry, the AppStream metainfo, the man pages and lintian.
# Usage: scripts/check-package.sh [BUILD_DIR]
#   BUILD_DIR: an existing build folder with the desktop tool, packaged with
#   cpack there; without it, scripts/package.sh builds in build-package/.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD_DIR="${1:-}"

PACKAGES=(desktop-file-utils appstream lintian man-db groff-base dpkg-dev file gzip)
# shellcheck source=packages.sh
source "$ROOT/scripts/packages.sh"
install_missing_packages "${PACKAGES[@]}"

if [ -n "$BUILD_DIR" ]; then
  [ -f "$BUILD_DIR/CMakeCache.txt" ] || { echo "check-package: $BUILD_DIR is not a build folder" >&2; exit 2; }
  BUILD_DIR="$(cd "$BUILD_DIR" && pwd)"
  cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target trellim trellim-cli dist_files
  (cd "$BUILD_DIR" && rm -f trellim_*.deb && cpack -G DEB >cpack.log 2>&1) || { cat "$BUILD_DIR/cpack.log"; exit 1; }
else
  "$ROOT/scripts/package.sh"
  BUILD_DIR="${PACKAGE_BUILD_DIR:-$ROOT/build-package}"
fi

debs=("$BUILD_DIR"/trellim_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "check-package: no single trellim_*.deb in $BUILD_DIR" >&2; exit 1; }
DEB="${debs[0]}"
echo "== Checking $DEB"

failures=0
fail() {
  echo "FAIL: $*" >&2
  failures=$((failures + 1))
}

APP_ID=com.example.Trellim
EXPECTED=(
  usr/bin/trellim
  usr/bin/trellim-cli
  usr/share/applications/$APP_ID.desktop
  usr/share/metainfo/$APP_ID.metainfo.xml
  usr/share/icons/hicolor/scalable/apps/$APP_ID.svg
  usr/share/man/man1/trellim.1.gz
  usr/share/man/man1/trellim-cli.1.gz
  usr/share/bash-completion/completions/trellim-cli
  usr/share/doc/trellim/copyright
  usr/share/doc/trellim/changelog.gz
  usr/share/trellim/README.md
)
for size in 16 22 24 32 48 64 128 256; do
  EXPECTED+=("usr/share/icons/hicolor/${size}x${size}/apps/$APP_ID.png")
done
contents="$(dpkg-deb --contents "$DEB" | awk '{print $NF}' | sed 's|^\./||')"
for file in "${EXPECTED[@]}"; do
  grep -qxF "$file" <<<"$contents" || fail "dpkg-deb --contents does not list $file"
done
# Nothing but /usr: the tool never brings files elsewhere.
outside="$(grep -v -e '^usr/' -e '^$' <<<"$contents" || true)"
[ -z "$outside" ] || fail "files outside /usr: $outside"
echo "contents: ${#EXPECTED[@]} expected files listed"

UNPACKED="$(mktemp -d)"
trap 'rm -rf "$UNPACKED"' EXIT
dpkg-deb -x "$DEB" "$UNPACKED"

desktop-file-validate "$UNPACKED/usr/share/applications/$APP_ID.desktop" || fail "desktop-file-validate"
echo "desktop-file-validate: passed"
appstreamcli validate --no-net "$UNPACKED/usr/share/metainfo/$APP_ID.metainfo.xml" || fail "appstreamcli validate"

for page in trellim trellim-cli; do
  warnings="$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l "$UNPACKED/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)" ||
    fail "man -l $page.1.gz failed"
  [ -z "$warnings" ] || fail "man -l $page.1.gz: $warnings"
done
echo "man pages: render without warnings"

version="$(sed -n 's/^Version: //p' <(dpkg-deb --field "$DEB"))"
cli_version="$("$UNPACKED/usr/bin/trellim-cli" --version)"
[ "$cli_version" = "trellim-cli $version" ] || fail "trellim-cli --version says '$cli_version', the package is $version"

lintian_output="$(lintian --fail-on error --display-info "$DEB" 2>&1)" || fail "lintian reports errors"
grep -E '^[EWI]: ' <<<"$lintian_output" || true
echo "lintian: $(grep -c '^E:' <<<"$lintian_output" || true) errors, $(grep -c '^W:' <<<"$lintian_output" || true) warnings"

if [ "$failures" -gt 0 ]; then
  echo "check-package: $failures checks failed" >&2
  exit 1
fi
echo "check-package: all checks passed for $(basename "$DEB")"
