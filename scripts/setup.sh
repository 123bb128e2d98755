#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Installs what the suite needs (Debian/Ubuntu), then configures and builds it.
# Usage: scripts/setup.sh [build folder] [build type, default RelWithDebInfo]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
build_type="${2:-RelWithDebInfo}"

# desktop-file-utils, appstream and groff-base check the menu entries, the
# metainfo and the manual pages in the test suite; strace holds a tape64 run
# at a chosen call for a test that kills it there.
packages=(build-essential cmake ninja-build qt6-base-dev libgtest-dev cbmconvert fonts-liberation
          desktop-file-utils appstream groff-base strace)
# Callers may ask for more (scripts/screenshots.sh wants an X server).
read -r -a extra <<<"${C64_EXTRA_PACKAGES:-}"
packages+=("${extra[@]}")
source "$root/scripts/install_packages.sh"
install_missing "${packages[@]}"

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$build_type" >/dev/null
cmake --build "$build" -j "$(nproc)"
