#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the suite needs (Debian/Ubuntu), then configures and builds it.
# Usage: scripts/setup.sh [build folder] [build type, default RelWithDebInfo]
# C64_JOBS sets the number of parallel build jobs (default: all processors).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
build_type="${2:-RelWithDebInfo}"

# desktop-file-utils, appstream and groff-base check the menu entries, the
# metainfo and the manual pages in the test suite; strace holds a tape64 run
# at a chosen call for a test that kills it there; qt6-translations-l10n gives
# Qt's own texts in the system's language (a test shows them in Polish).
packages=(build-essential cmake ninja-build qt6-base-dev libgtest-dev cbmconvert fonts-liberation
          desktop-file-utils appstream groff-base strace qt6-translations-l10n)
# Callers may ask for more (scripts/screenshots.sh wants an X server).
read -r -a extra <<<"${C64_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")
source "$root/scripts/install_packages.sh"
install_missing "${packages[@]}"

# Optimised builds take the distribution's flags: stack protector, fortified
# libc calls, read-only relocations and immediate binding (the compiler makes
# position-independent executables by default). C64_REPRODUCIBLE=1 (a build to
# compare) also writes the source and build folders into the binaries as "." and
# "build", so a build in another folder gives the same bytes; other builds keep
# the real paths for the debugger.
flags=()
case "$build_type" in
  Release|RelWithDebInfo|MinSizeRel)
    if command -v dpkg-buildflags >/dev/null; then
      options="hardening=+all"
      [ -n "${C64_REPRODUCIBLE:-}" ] || options+=" reproducible=-fixfilepath,-fixdebugpath"
      buildflag() { (cd "$root" && DEB_BUILD_MAINT_OPTIONS="$options" dpkg-buildflags --get "$1"); }
      cxxflags="$(buildflag CPPFLAGS) $(buildflag CXXFLAGS)"
      if [ -n "${C64_REPRODUCIBLE:-}" ]; then
        mkdir -p "$build"
        cxxflags+=" -ffile-prefix-map=$(cd "$build" && pwd)=build"
      fi
      ldflags="$(buildflag LDFLAGS)"
      flags=(-DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
             -DCMAKE_SHARED_LINKER_FLAGS="$ldflags" -DCMAKE_MODULE_LINKER_FLAGS="$ldflags")
    fi
    ;;
esac

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" "${flags[@]}" >/dev/null
cmake --build "$build" -j "${C64_JOBS:-$(nproc)}"
