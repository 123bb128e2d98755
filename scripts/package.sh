#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Builds the Debian package of the suite with CPack, lists what it holds and
# checks it: every file of the install tree in place, lintian without an error
# or warning, hardening-check on every binary, and a second build in another
# folder that gives the same bytes.
# Usage: scripts/package.sh [build folder]    (default: build-package; the
#        second build goes into the same name with "-again" appended)
# Install it with: sudo apt install ./build-package/c64prep_VERSION_ARCH.deb
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build-package}"
again="${build%/}-again"

# lintian and hardening-check (devscripts) check the package; the build's own
# packages come with scripts/setup.sh.
source "$root/scripts/install_packages.sh"
install_missing lintian devscripts

# Same sources, same bytes: every time in the package is the last commit's
# (or, outside a git checkout, the newest release's day), file modes do not
# follow the caller's umask, and the binaries name their folders the same way
# whichever folder they were built in.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH="$(git -C "$root" log -1 --format=%ct 2>/dev/null ||
    date -u -d "$(sed -n 's/^## [^ ]* (\(.*\))$/\1/p' "$root/CHANGELOG.md" | head -n 1)" +%s)"
fi
export SOURCE_DATE_EPOCH
export C64_REPRODUCIBLE=1
umask 022

# build_package FOLDER: builds the suite there and leaves one .deb in it.
build_package() {
  "$root/scripts/setup.sh" "$1" Release >/dev/null
  (cd "$1" && rm -f ./*.deb && cpack -G DEB >/dev/null)
}

build_package "$build"
deb="$(ls "$build"/*.deb)"

echo "Package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb --field "$deb" Package Version Architecture Maintainer Homepage Depends Recommends Suggests
contents="$(dpkg-deb --contents "$deb")"
echo "Files:"
awk '$NF !~ /\/$/ {print "  " $NF}' <<<"$contents"

# The package must hold every file of the install tree and must not depend on
# what only the tests use.
failed=0
for f in bin/velmora bin/drunvik bin/ostrelle bin/quarnel bin/tape64 bin/tapegen \
         share/doc/c64prep/copyright share/doc/c64prep/changelog.gz \
         share/man/man1/velmora.1.gz share/man/man1/drunvik.1.gz share/man/man1/ostrelle.1.gz \
         share/man/man1/quarnel.1.gz share/man/man1/tape64.1.gz share/man/man1/tapegen.1.gz; do
  grep -q "./usr/$f\$" <<<"$contents" || { echo "missing: /usr/$f" >&2; failed=1; }
done
for app in Velmora Drunvik Ostrelle Quarnel; do
  id="org.c64prep.$app"
  for f in "applications/$id.desktop" "metainfo/$id.metainfo.xml" \
           "icons/hicolor/scalable/apps/$id.svg" "icons/hicolor/48x48/apps/$id.png" \
           "icons/hicolor/256x256/apps/$id.png"; do
    grep -q "./usr/share/$f\$" <<<"$contents" || { echo "missing: /usr/share/$f" >&2; failed=1; }
  done
done
if dpkg-deb --field "$deb" Depends | grep -q cbmconvert; then
  echo "the package depends on cbmconvert" >&2
  failed=1
fi

echo "lintian:"
if ! lintian --fail-on error,warning --display-info --pedantic "$deb" 2>/dev/null; then
  echo "lintian found errors or warnings" >&2
  failed=1
fi

echo "hardening-check:"
unpacked="$(mktemp -d)"
trap 'rm -rf "$unpacked"' EXIT
dpkg-deb --extract "$deb" "$unpacked"
# A program is marked as protected against control-flow attacks only when all
# of its objects are; where the C library's start files are not (Debian 12),
# no program can be, so that item is left out.
checks=()
readelf -n "$(g++ -print-file-name=Scrt1.o)" | grep -q 'x86 feature: IBT, SHSTK' ||
  checks+=(--nocfprotection)
for bin in "$unpacked"/usr/bin/*; do
  report="$(hardening-check --verbose "${checks[@]}" "$bin")" && status=0 || status=$?
  sed "s|$unpacked||" <<<"$report"
  [ "$status" -eq 0 ] && continue
  # Fortified calls are made where the compiler knows the size of the target;
  # a program whose only candidates are memcpy, memmove and memset (string
  # and container code on buffers sized at run time) has none to show, which
  # hardening-check's manual names as a false alarm. Every other item must
  # still pass.
  unprotected="$(sed -n 's/^\tunprotected: //p' <<<"$report" | sort | tr '\n' ' ')"
  if grep -q '^ Fortify Source functions: no, only unprotected functions found!' <<<"$report" &&
     [[ "$unprotected" =~ ^((memcpy|memmove|memset)\ )+$ ]] &&
     hardening-check --quiet --nofortify "${checks[@]}" "$bin"; then
    echo "   (fortify: compiled with it; only ${unprotected}on buffers sized at run time)"
  else
    echo "hardening-check failed for ${bin#"$unpacked"}" >&2
    failed=1
  fi
done

# The same package once more, from scratch in a second folder.
rm -rf "$again"
build_package "$again"
deb_again="$(ls "$again"/*.deb)"
if cmp "$deb" "$deb_again"; then
  echo "reproducible: $deb and $deb_again are identical ($(sha256sum <"$deb" | cut -d' ' -f1))"
else
  echo "not reproducible: $deb and $deb_again differ" >&2
  failed=1
fi
exit "$failed"
