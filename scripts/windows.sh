#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# tape64 and tapegen for Windows: cross-builds them with MinGW-w64 (the targets
# without Qt, -DC64_WITH_QT=OFF), runs their tests under Wine through CTest,
# checks that tape64.exe writes the same files as the Linux build, and packs
# tape64.exe, tapegen.exe and a short text file into a zip.
# Everything goes into build-windows/ (or the folder given).
# Usage: scripts/windows.sh [build folder]
set -euo pipefail
trap 'echo "Error: scripts/windows.sh stopped at line $LINENO" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build-windows}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
jobs="$(nproc)"

# ---- What is missing gets installed (Debian packages).
packages=(build-essential cmake ninja-build libgtest-dev g++-mingw-w64-x86-64-posix
  wine wine64 zip unzip)
source "$root/scripts/install_packages.sh"
install_missing "${packages[@]}"

wine_cmd="$(command -v wine)"
export WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix $WINEPREFIX"
  "$wine_cmd" wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi

# ---- The Linux build of the same programs, the reference for the comparison.
cmake -S "$root" -B "$out/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release -DC64_WITH_QT=OFF >/dev/null
cmake --build "$out/linux" -j "$jobs" --target tape64 tapegen

# ---- The cross-build and its tests under Wine.
cmake -S "$root" -B "$out/mingw" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DC64_WITH_QT=OFF \
  -DC64_GTEST_SOURCE=/usr/src/googletest -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_cmd" >/dev/null
cmake --build "$out/mingw" -j "$jobs"
bin="$out/mingw/bin"

# Static executables: nothing but system DLLs.
for exe in tape64 tapegen; do
  dlls="$(x86_64-w64-mingw32-objdump -p "$bin/$exe.exe" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
  echo "$exe.exe imports: $dlls"
  if echo "$dlls" | grep -qiE 'libstdc|libgcc|libwinpthread'; then
    echo "Error: $exe.exe needs the compiler's DLLs; it is not static" >&2
    exit 1
  fi
done

ctest --test-dir "$out/mingw" -j "$jobs" --output-on-failure --timeout 600

# ---- The package.
stage="$out/package"
rm -rf "$stage" && mkdir -p "$stage"
for exe in tape64 tapegen; do
  x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$bin/$exe.exe"
done
sed 's/$/\r/' >"$stage/README.txt" <<'EOF'
tape64 and tapegen for Windows (64-bit)

tape64.exe  converts C64 tape recordings (WAV) and TAP images to TAP version 1,
            and extracts the programs on them into T64 or P00 files.
tapegen.exe makes sample tapes (TAP or WAV) to try the suite out.

Both are console programs; they need no other files. Examples:

  tapegen -o:sample.wav
  tape64 -i:sample.wav -ot:sample.t64
  tape64 -i:sample.wav -n -op:out\sample
  tape64 -i:sample.wav -or:converted
  tape64 -h

The front ends start tape64.exe from their own folder: put it beside them.
EOF
zip_file="$out/tape64-windows.zip"
rm -f "$zip_file"
(cd "$stage" && zip -q -X "$zip_file" tape64.exe tapegen.exe README.txt)

# ---- The same files from both builds, with the executables from the zip:
# a clean recording and a worn one (22.05 kHz, 8-bit, inverted, fast, noisy,
# with wow, flutter, jitter, a dropout and clicks).
check="$out/check"
rm -rf "$check" && mkdir -p "$check/unpacked"
unzip -q "$zip_file" -d "$check/unpacked"
for tape in "sample" "worn -rate:22050 -bits:8 -invert -speed:1.04 -snr:30 -wow:0.5 -flutter:0.2 -jitter:3 -dropouts:1 -clicks:3"; do
  read -r name options <<<"$tape"
  linux="$check/$name/linux" windows="$check/$name/windows"
  mkdir -p "$linux/out" "$windows/out"
  # shellcheck disable=SC2086 # the options are separate arguments
  (cd "$linux" && "$out/linux/bin/tapegen" -o:sample.wav $options >/dev/null)
  # shellcheck disable=SC2086
  (cd "$windows" && "$wine_cmd" "$check/unpacked/tapegen.exe" -o:sample.wav $options >/dev/null)
  cmp "$linux/sample.wav" "$windows/sample.wav"
  (cd "$linux" && "$out/linux/bin/tape64" -i:sample.wav -ot:x.t64 >report.txt &&
    "$out/linux/bin/tape64" -i:sample.wav -or:x >/dev/null &&
    "$out/linux/bin/tape64" -i:sample.wav -n -op:out/sample >/dev/null)
  (cd "$windows" && "$wine_cmd" "$check/unpacked/tape64.exe" -i:sample.wav -ot:x.t64 >report.txt &&
    "$wine_cmd" "$check/unpacked/tape64.exe" -i:sample.wav -or:x >/dev/null &&
    "$wine_cmd" "$check/unpacked/tape64.exe" -i:sample.wav -n '-op:out\sample' >/dev/null)
  cmp "$linux/x.t64" "$windows/x.t64"
  cmp "$linux/x.tap" "$windows/x.tap"
  diff -r "$linux/out" "$windows/out"
  # The report is the same text, with Windows line ends, in plain ASCII.
  diff "$linux/report.txt" <(tr -d '\r' <"$windows/report.txt")
  if LC_ALL=C grep -q '[^ -~]' <(tr -d '\r' <"$windows/report.txt"); then
    echo "Error: tape64.exe printed something that is not plain ASCII" >&2
    exit 1
  fi
  echo "$name.wav: the same WAV, T64, TAP, $(find "$windows/out" -name '*.p00' | wc -l) P00 files and report from both builds"
done

echo
echo "Package $zip_file:"
unzip -l "$zip_file"
