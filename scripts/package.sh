#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package of the suite with CPack and lists what it holds.
# Usage: scripts/package.sh [build folder]    (default: build-package)
# Install it with: sudo apt install ./build-package/c64prep_VERSION_ARCH.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"

"$root/scripts/setup.sh" "$build" Release >/dev/null
(cd "$build" && rm -f ./*.deb && cpack -G DEB >/dev/null)
deb="$(ls "$build"/*.deb)"

echo "Package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Package Version Architecture Depends Suggests
contents="$(dpkg-deb --contents "$deb")"
echo "Files:"
awk '$NF !~ /\/$/ {print "  " $NF}' <<<"$contents"

# The package must hold every file of the install tree and must not depend on
# what only the tests use.
missing=0
for f in bin/velmora bin/drunvik bin/ostrelle bin/quarnel bin/tape64 bin/tapegen \
         share/man/man1/tape64.1 share/man/man1/tapegen.1; do
  grep -q "./usr/$f\$" <<<"$contents" || { echo "missing: /usr/$f" >&2; missing=1; }
done
for app in Velmora Drunvik Ostrelle Quarnel; do
  id="org.c64prep.$app"
  for f in "applications/$id.desktop" "metainfo/$id.metainfo.xml" \
           "icons/hicolor/scalable/apps/$id.svg" "icons/hicolor/48x48/apps/$id.png" \
           "icons/hicolor/256x256/apps/$id.png"; do
    grep -q "./usr/share/$f\$" <<<"$contents" || { echo "missing: /usr/share/$f" >&2; missing=1; }
  done
done
if dpkg-deb --field "$deb" Depends | grep -q cbmconvert; then
  echo "the package depends on cbmconvert" >&2
  missing=1
fi
exit "$missing"
