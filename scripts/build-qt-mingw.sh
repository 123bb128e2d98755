#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Qt 6 (qtbase) for 64-bit Windows, cross-built with MinGW-w64 from Debian's
# own source package, static, into a cache folder that later runs reuse.
# The host tools (moc, rcc, uic) are Debian's Qt of the same version.
# Usage: scripts/build-qt-mingw.sh CACHE-FOLDER [JOBS]
# Prints nothing but progress; CACHE-FOLDER/bin/qt-cmake is the result.
set -euo pipefail
trap 'echo "Error: scripts/build-qt-mingw.sh stopped at line $LINENO" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$1"
jobs="${2:-8}"
toolchain="$root/cmake/qt-mingw.cmake"

# The recipe: a change to these flags or to the toolchain file builds Qt again.
configure_flags=(-release -static -static-runtime -opensource -confirm-license
  -nomake examples -nomake tests -no-opengl -no-dbus -no-icu
  -qt-zlib -qt-libpng -qt-libjpeg -qt-freetype -qt-harfbuzz -qt-pcre
  -no-feature-sql -no-feature-network -qt-host-path /usr)
cmake_flags=("-DCMAKE_TOOLCHAIN_FILE=$toolchain"
  -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake
  # Debian's +dfsg source drops the tablet header the platform plugin includes.
  -DFEATURE_tabletevent=OFF -GNinja)
host_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
# The same recipe from any checkout: the toolchain file by its name and text,
# not by the folder it is in.
stamp="$( (echo "$host_version" "${configure_flags[*]}" "${cmake_flags[*]/#-DCMAKE_TOOLCHAIN_FILE=*/-DCMAKE_TOOLCHAIN_FILE=qt-mingw.cmake}"
  cat "$toolchain") | sha256sum | cut -c1-16)"
if [ -x "$prefix/bin/qt-cmake" ] && [ "$(cat "$prefix/.recipe" 2>/dev/null)" = "$stamp" ]; then
  echo "Qt for MinGW: reusing $prefix"
  exit 0
fi

# The host Qt decides the version: the source must be the same release.
upstream="${host_version%%-*}"   # 6.4.2+dfsg
work="$(dirname "$prefix")/qt-mingw-work"
mkdir -p "$work"
tarball="$work/qt6-base_${upstream}.orig.tar.xz"
if [ ! -f "$tarball" ]; then
  # apt-get source needs a deb-src entry for the release in use. One added
  # here goes again once the source is downloaded (or the download failed).
  entry=/etc/apt/sources.list.d/debian-src.sources
  sudo_cmd=()
  [ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)
  added=""
  remove_entry() {
    if [ -n "$added" ]; then
      echo "Removing the deb-src entry again ($entry)"
      "${sudo_cmd[@]}" rm -f "$entry"
      "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq || true
      added=""
    fi
  }
  trap remove_entry EXIT
  if ! grep -rqs '^Types:.*deb-src\|^deb-src ' /etc/apt/sources.list /etc/apt/sources.list.d/; then
    suite="$(. /etc/os-release && echo "$VERSION_CODENAME")"
    echo "Adding a deb-src entry for $suite ($entry)"
    added=yes
    printf 'Types: deb-src\nURIs: http://deb.debian.org/debian\nSuites: %s\nComponents: main\nSigned-By: /usr/share/keyrings/debian-archive-keyring.gpg\n' \
      "$suite" | "${sudo_cmd[@]}" tee "$entry" >/dev/null
    "${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout=900 update -qq
  fi
  (cd "$work" && apt-get source --download-only "qt6-base=$host_version")
  remove_entry
  trap - EXIT
fi

echo "Qt for MinGW: building qtbase $upstream into $prefix ($jobs jobs)"
start=$SECONDS
src="$work/src" build="$work/build"
rm -rf "$src" "$build" "$prefix"
mkdir -p "$src" "$build"
tar -xf "$tarball" -C "$src" --strip-components=1
(cd "$build" && "$src/configure" -prefix "$prefix" "${configure_flags[@]}" -- "${cmake_flags[@]}" >configure.log 2>&1) ||
  { tail -40 "$build/configure.log" >&2; exit 1; }
cmake --build "$build" --parallel "$jobs" >"$work/build.log" 2>&1 ||
  { tail -40 "$work/build.log" >&2; exit 1; }
cmake --install "$build" >/dev/null
echo "$stamp" >"$prefix/.recipe"
rm -rf "$src" "$build"
echo "Qt for MinGW: built in $((SECONDS - start)) s, $(du -sh "$prefix" | cut -f1)"
