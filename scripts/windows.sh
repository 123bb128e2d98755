#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# The suite for Windows, cross-built on Debian and tried under Wine:
#  1. Qt 6 for MinGW-w64, built once from Debian's source into a cache folder
#     (scripts/build-qt-mingw.sh), reused by later runs;
#  2. the four programs, tape64 and tapegen as static .exe files that import
#     only system DLLs, and every test, run under Wine through CTest (the
#     windows on Qt's offscreen platform); failures other than the known ones
#     in scripts/windows-known-failures.txt stop the script; the tests that
#     name files as a Polish user does run once more in a Wine session of the
#     pl_PL locale (ANSI code page 1250);
#  3. the release zip c64prep-windows.zip, built twice in two folders and
#     compared byte for byte;
#  4. with the programs from the zip: tape64 and tapegen write the same files
#     as the Linux build, the README's examples work as written, file names
#     outside any ANSI code page, a hard kill leaves no temporary file, the
#     version resource and icon;
#  5. end to end on a virtual display (Xvfb), the windows on Qt's Windows
#     platform, as a Polish user has them (the pl_PL locale, made here, code
#     page 1250; the zip unpacked into C:\users\Użytkownik\Pulpit\Kasety Żółw):
#     Velmora converts a version 0 image and a recording, asks about the
#     version 1 Żółw.tap and analyses the recording through tape64.exe,
#     Drunvik links two images and a pause (the same bytes as the Linux
#     Drunvik), Ostrelle and Quarnel run a stand-in tool found beside them
#     that writes code page 1250; the log lines, the files, and each window's
#     frame (no sizing border, no maximise box) are checked; screenshots of the
#     four windows.
# Everything goes into build-windows/ (or the folder given), the screenshots
# into its screenshots/; the checkout is left as it was.
# Usage: scripts/windows.sh [build folder]
# C64_JOBS: parallel jobs (8); C64_WINE_TESTS=0 leaves out the tests under Wine;
# C64_REFRESH_SCREENSHOTS=1 writes the screenshots into docs/screenshots/windows/.
set -Eeuo pipefail
trap 'echo "Error: scripts/windows.sh stopped at line $LINENO" >&2' ERR
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
out="${1:-$root/build-windows}"
mkdir -p "$out"
out="$(cd "$out" && pwd)"
jobs="${C64_JOBS:-8}"
started=$SECONDS
checkout_before="$(git -C "$root" status --porcelain 2>/dev/null || true)"
step() { echo; echo "==== $* ($((SECONDS - started)) s)"; }

# ---- What is missing gets installed (Debian packages).
packages=(build-essential cmake ninja-build libgtest-dev googletest dpkg-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
  wine wine64 zip unzip xvfb xauth xdotool xclip x11-utils imagemagick fonts-liberation locales
  qt6-translations-l10n)  # Qt's own translations, compiled into the programs
source "$root/scripts/install_packages.sh"
install_missing "${packages[@]}"

# ---- Qt for MinGW, once.
step "Qt for MinGW"
qt_version="$(dpkg-query -W -f='${Version}' qt6-base-dev)"
qt_version="${qt_version%%+*}"
qt_version="${qt_version%%-*}"
qt="$out/qt-$qt_version-mingw"
"$root/scripts/build-qt-mingw.sh" "$qt" "$jobs"

# The Polish locale of the Wine sessions that play a Polish user's system,
# made in the build folder (LOCPATH) rather than installed.
locales="$out/locales"
if [ ! -f "$locales/pl_PL.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$locales"
  localedef -i pl_PL -f UTF-8 "$locales/pl_PL.UTF-8" || [ -f "$locales/pl_PL.UTF-8/LC_CTYPE" ]
fi

wine_cmd="$(command -v wine)"
export WINEPREFIX="$out/wine-prefix" WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine reads the arguments and file names as UTF-8.
export LC_ALL=C.UTF-8
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "Preparing the Wine prefix $WINEPREFIX"
  "$wine_cmd" wineboot --init >/dev/null 2>&1 || true
  wineserver -w || true
fi
# Runs a Windows program under Wine, without Wine's own notes on standard error.
wrun() { "$wine_cmd" "$@" 2> >(grep -v '^wine: Read access denied' >&2 || true); }
# Wine does not pass QT_* variables from Linux; a Windows program reads them
# from the prefix's registry. qt_platform NAME|default: the platform the Qt
# programs of the next Wine session take.
# Qt's offscreen platform on Windows reads its fonts from QT_QPA_FONTDIR: the
# Liberation fonts, as the tests have them on Linux.
qt_platform() {
  wineserver -k 2>/dev/null || true
  local key='HKCU\Environment'
  if [ "$1" = default ]; then
    "$wine_cmd" reg delete "$key" /v QT_QPA_PLATFORM /f >/dev/null 2>&1 || true
    "$wine_cmd" reg delete "$key" /v QT_QPA_FONTDIR /f >/dev/null 2>&1 || true
  else
    "$wine_cmd" reg add "$key" /v QT_QPA_PLATFORM /d "$1" /f >/dev/null 2>&1
    "$wine_cmd" reg add "$key" /v QT_QPA_FONTDIR /f >/dev/null 2>&1 \
      /d "$("$wine_cmd" winepath -w /usr/share/fonts/truetype/liberation 2>/dev/null | tr -d '\r')"
  fi
  wineserver -w || true
}

# ---- The Linux build of the same programs, the reference for the comparisons.
step "Linux reference build"
cmake -S "$root" -B "$out/linux" -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build "$out/linux" -j "$jobs" --target tape64 tapegen drunvik

# ---- The cross-build and its tests under Wine.
programs=(velmora drunvik ostrelle quarnel tape64 tapegen)
# configure_windows FOLDER: configures a Windows build of the suite there.
configure_windows() {
  "$qt/bin/qt-cmake" -S "$root" -B "$1" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DQT_CHAINLOAD_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
    -DC64_GTEST_SOURCE=/usr/src/googletest -DCMAKE_CROSSCOMPILING_EMULATOR="$wine_cmd" >/dev/null
}
step "Windows build"
build_start=$SECONDS
configure_windows "$out/mingw"
cmake --build "$out/mingw" -j "$jobs"
echo "Windows build: $((SECONDS - build_start)) s"
bin="$out/mingw/bin"

# Static executables: nothing but system DLLs.
for exe in "${programs[@]}"; do
  dlls="$(x86_64-w64-mingw32-objdump -p "$bin/$exe.exe" | sed -n 's/.*DLL Name: //p' | tr '\n' ' ')"
  echo "$exe.exe imports: $dlls"
  if echo "$dlls" | grep -qiE 'libstdc|libgcc|libwinpthread|Qt6'; then
    echo "Error: $exe.exe needs DLLs that Windows does not have; it is not static" >&2
    exit 1
  fi
done

if [ "${C64_WINE_TESTS:-1}" = 0 ]; then
  echo "C64_WINE_TESTS=0: the tests under Wine are left out"
else
step "Tests under Wine"
qt_platform offscreen
tests_start=$SECONDS
test_log="$out/wine-tests.log"
ctest --test-dir "$out/mingw" -j "$(( jobs < 6 ? jobs : 6 ))" --timeout 300 >"$test_log" 2>&1 || true
# Now and then a test program under Wine does not start at all (no output,
# ended at once); the tests that failed are run once more, alone, and said.
if grep -qE '\(Failed\)$' "$test_log"; then
  ctest --test-dir "$out/mingw" --rerun-failed --timeout 300 >"$test_log.again" 2>&1 || true
  again="$(grep -E 'tests passed|tests failed' "$test_log.again" || true)"
  if [ -n "$again" ]; then
    echo "Failed tests run once more: $again"
    grep -E '^ *[0-9]+/[0-9]+ Test +#[0-9]+: .* Passed' "$test_log.again" |
      sed 's/^.*Test *#[0-9]*: \([^ ]*\).*/  passed the second time: \1/' || true
    # The second run's list of failures is the one that counts.
    sed -i '/^The following tests FAILED:/,$d' "$test_log"
    sed -n '/^The following tests FAILED:/,$p' "$test_log.again" >>"$test_log"
  fi
fi
wineserver -k 2>/dev/null || true
summary="$(grep -E 'tests passed|tests failed' "$test_log" || true)"
if [ -z "$summary" ]; then
  echo "Error: CTest under Wine gave no summary, see $test_log" >&2
  exit 1
fi
echo "$summary"
echo "Tests under Wine: $((SECONDS - tests_start)) s (log: $test_log)"
# The end of CTest's output lists each test that did not pass: "N - name (Failed)".
failed="$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).* (\(Failed\|Timeout\|Not Run\|.*Exception\|SEGFAULT\|.*Killed\))$/\1/p' "$test_log" | sort -u)"
skipped="$(sed -n 's/^[[:space:]]*[0-9]* - \([^ ]*\).* (Skipped)$/\1/p' "$test_log" | sort -u)"
if [ -n "$skipped" ]; then
  echo "Skipped under Wine (each says why in $test_log):"
  echo "$skipped" | sed 's/^/  /'
fi
known="$(sed -e 's/#.*//' -e 's/[[:space:]]*$//' -e '/^$/d' "$root/scripts/windows-known-failures.txt" | sort -u)"
unexpected="$(comm -23 <(echo "$failed") <(echo "$known") | sed '/^$/d')"
if [ -n "$failed" ]; then
  echo "Failed under Wine (reasons in scripts/windows-known-failures.txt):"
  echo "$failed" | sed 's/^/  /'
fi
if [ -n "$unexpected" ]; then
  echo "Error: tests failed under Wine that are not known to:" >&2
  echo "$unexpected" | sed 's/^/  /' >&2
  exit 1
fi

# The tests that name files and tool lines as a Polish user's are, once more
# in a Wine session of the pl_PL locale (ANSI code page 1250), where none of
# them may be skipped. Qt Test on Windows logs to the debugger unless told
# otherwise; QT_FORCE_STDERR_LOGGING puts its lines (and a skip) in the output.
polish_log="$out/wine-tests-polish.log"
wineserver -k 2>/dev/null || true
"$wine_cmd" reg add 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /d 1 /f >/dev/null 2>&1
wineserver -w || true
LOCPATH="$locales" LC_ALL=pl_PL.UTF-8 ctest --test-dir "$out/mingw" -j "$(( jobs < 6 ? jobs : 6 ))" \
  --timeout 300 -V -R '[Pp]olish|ToolText' >"$polish_log" 2>&1 || true
wineserver -k 2>/dev/null || true
"$wine_cmd" reg delete 'HKCU\Environment' /v QT_FORCE_STDERR_LOGGING /f >/dev/null 2>&1 || true
wineserver -w || true
polish_summary="$(grep -E '% tests passed' "$polish_log" || true)"
polish_skips="$(grep -cE '^[0-9]+: (SKIP   :|\[  SKIPPED \] [A-Za-z])' "$polish_log" || true)"
echo "In the pl_PL locale: $polish_summary, $polish_skips skipped (log: $polish_log)"
if [ -z "$polish_summary" ] || ! grep -q '100% tests passed' <<<"$polish_summary" ||
  [ "$polish_skips" != 0 ]; then
  echo "Error: the Polish tests did not all pass in the pl_PL locale, see $polish_log" >&2
  exit 1
fi
fi

# ---- The release zip, reproducible: no link time in the executables (the
# toolchain file), the last commit's time in the stripped ones and on the
# files, which are always stored in the same order.
version="$(sed -n 's/^project(c64prep .*VERSION \([0-9.]*\).*/\1/p' "$root/CMakeLists.txt")"
epoch="${SOURCE_DATE_EPOCH:-$(git -C "$root" log -1 --format=%ct 2>/dev/null || echo 0)}"
# pack BUILD-BIN ZIP: the release zip from the programs in BUILD-BIN.
pack() {
  local from="$1" zip_file="$2" stage
  stage="$(mktemp -d "$out/stage.XXXXXX")"
  for exe in "${programs[@]}"; do
    # strip writes a time into the header: the last commit's.
    SOURCE_DATE_EPOCH="$epoch" x86_64-w64-mingw32-strip -o "$stage/$exe.exe" "$from/$exe.exe"
  done
  grep -v '^#' "$root/scripts/windows-readme.txt" | sed -e "s/@VERSION@/$version/" -e 's/$/\r/' \
    >"$stage/README.txt"
  sed 's/$/\r/' "$root/LICENSE" >"$stage/LICENSE.txt"
  touch -d "@$epoch" "$stage"/*
  rm -f "$zip_file"
  (cd "$stage" && TZ=UTC zip -q -X -D -9 "$zip_file" \
    velmora.exe drunvik.exe ostrelle.exe quarnel.exe tape64.exe tapegen.exe README.txt LICENSE.txt)
  rm -rf "$stage"
}
step "Release zip"
zip_file="$out/c64prep-windows.zip"
pack "$bin" "$zip_file"
# The same zip from a second build, from nothing, in another folder.
again_start=$SECONDS
rm -rf "$out/mingw-again"
configure_windows "$out/mingw-again"
cmake --build "$out/mingw-again" -j "$jobs" --target "${programs[@]}" >/dev/null
pack "$out/mingw-again/bin" "$out/c64prep-windows-again.zip"
if ! cmp "$zip_file" "$out/c64prep-windows-again.zip"; then
  echo "Error: two builds gave different zips" >&2
  exit 1
fi
echo "Second build and zip: $((SECONDS - again_start)) s; the zips are byte-identical" \
  "($(sha256sum "$zip_file" | cut -c1-16)...)"
rm -f "$out/c64prep-windows-again.zip"
unzip -l "$zip_file"

# ---- The programs from the zip.
check="$out/check"
rm -rf "$check" && mkdir -p "$check/unpacked"
unzip -q "$zip_file" -d "$check/unpacked"
zipped="$check/unpacked"
linux="$out/linux/bin"

step "tape64.exe and tapegen.exe against the Linux build"
# A clean recording and a worn one (22.05 kHz, 8-bit, inverted, fast, noisy,
# with wow, flutter, jitter, a dropout and clicks).
for tape in "sample" "worn -rate:22050 -bits:8 -invert -speed:1.04 -snr:30 -wow:0.5 -flutter:0.2 -jitter:3 -dropouts:1 -clicks:3"; do
  read -r name options <<<"$tape"
  on_linux="$check/$name/linux" on_windows="$check/$name/windows"
  mkdir -p "$on_linux/out" "$on_windows/out"
  # shellcheck disable=SC2086 # the options are separate arguments
  (cd "$on_linux" && "$linux/tapegen" -o:sample.wav $options >/dev/null)
  # shellcheck disable=SC2086
  (cd "$on_windows" && wrun "$zipped/tapegen.exe" -o:sample.wav $options >/dev/null)
  cmp "$on_linux/sample.wav" "$on_windows/sample.wav"
  (cd "$on_linux" && "$linux/tape64" -i:sample.wav -ot:x.t64 >report.txt &&
    "$linux/tape64" -i:sample.wav -or:x >/dev/null &&
    "$linux/tape64" -i:sample.wav -n -op:out/sample >/dev/null)
  (cd "$on_windows" && wrun "$zipped/tape64.exe" -i:sample.wav -ot:x.t64 >report.txt &&
    wrun "$zipped/tape64.exe" -i:sample.wav -or:x >/dev/null &&
    wrun "$zipped/tape64.exe" -i:sample.wav -n '-op:out\sample' >/dev/null)
  cmp "$on_linux/x.t64" "$on_windows/x.t64"
  cmp "$on_linux/x.tap" "$on_windows/x.tap"
  diff -r "$on_linux/out" "$on_windows/out"
  # The report is the same text, with Windows line ends.
  diff "$on_linux/report.txt" <(tr -d '\r' <"$on_windows/report.txt")
  if LC_ALL=C grep -q '[^ -~]' <(tr -d '\r' <"$on_windows/report.txt"); then
    echo "Error: tape64.exe printed something that is not plain ASCII" >&2
    exit 1
  fi
  echo "$name.wav: the same WAV, T64, TAP, $(find "$on_windows/out" -name '*.p00' | wc -l) P00 files and report from both builds"
done

step "The README's examples, as written"
examples="$check/examples"
mkdir -p "$examples"
cp "$zipped"/*.exe "$examples/"
count=0
while IFS= read -r line; do
  line="${line%$'\r'}"
  line="${line#"${line%%[! ]*}"}"
  (cd "$examples" && wrun cmd /c "$line" >/dev/null) || {
    echo "Error: the README's example failed: $line" >&2
    exit 1
  }
  count=$((count + 1))
done < <(grep -E '^  (tapegen|tape64|mkdir) ' "$zipped/README.txt")
[ "$count" -ge 4 ] || { echo "Error: only $count examples found in README.txt" >&2; exit 1; }
ls "$examples/out" | grep -qi '\.p00$' || { echo "Error: no P00 file in out" >&2; exit 1; }
echo "$count example lines ran, each with exit status 0"

step "File names outside the ANSI code page"
unicode="$check/unicode"
mkdir -p "$unicode"
(cd "$unicode" && wrun "$zipped/tapegen.exe" -o:Żółw.wav >tapegen.txt &&
  wrun "$zipped/tapegen.exe" -o:Żółw2.wav >/dev/null &&
  wrun "$zipped/tape64.exe" -i:Żółw.wav -or:Żółw >tape64.txt &&
  wrun "$zipped/tape64.exe" -i:Żółw.wav -ot:Żółw.t64 >/dev/null)
for name in Żółw.wav Żółw2.wav Żółw.tap Żółw.t64; do
  [ -f "$unicode/$name" ] || { echo "Error: $name was not written by that name" >&2; ls "$unicode" >&2; exit 1; }
done
cmp "$unicode/Żółw.tap" "$check/sample/linux/x.tap"
grep -q 'Wrote "Żółw.wav"' "$unicode/tapegen.txt"
grep -q 'Żółw.wav' "$unicode/tape64.txt"
echo "tapegen.exe wrote Żółw.wav and Żółw2.wav; tape64.exe -i:Żółw.wav wrote Żółw.tap and Żółw.t64;" \
  "both printed the names in UTF-8"

step "A hard kill leaves no temporary file"
killed="$check/killed"
mkdir -p "$killed"
# A large TAP image: the conversion writes while it reads.
{ printf 'C64-TAPE-RAW\x01\x00\x00\x00\x00\x00\x00\x20'; head -c $((512 << 20)) /dev/zero | tr '\0' '\60'; } >"$killed/big.tap"
for replacing in no yes; do
  rm -f "$killed/big2.tap"
  [ "$replacing" = no ] || echo "old" >"$killed/big2.tap"
  (cd "$killed" && exec "$wine_cmd" "$zipped/tape64.exe" -i:big.tap -or:big2 -y >/dev/null 2>&1) &
  pid=$!
  for _ in $(seq 600); do
    compgen -G "$killed/big2.tap.tape64-*.tmp" >/dev/null && break
    sleep 0.05
  done
  compgen -G "$killed/big2.tap.tape64-*.tmp" >/dev/null ||
    { echo "Error: tape64.exe never began its temporary file" >&2; kill -9 "$pid"; exit 1; }
  kill -9 "$pid"
  wait "$pid" 2>/dev/null || true
  # The system removes the file as the process's handles go.
  for _ in $(seq 100); do
    compgen -G "$killed/big2.tap.tape64-*.tmp" >/dev/null || break
    sleep 0.1
  done
  if compgen -G "$killed/big2.tap.tape64-*.tmp" >/dev/null; then
    echo "Error: a killed tape64.exe left its temporary file" >&2
    exit 1
  fi
  if [ "$replacing" = yes ]; then
    [ "$(cat "$killed/big2.tap")" = old ] || { echo "Error: the replaced target changed" >&2; exit 1; }
  else
    [ ! -e "$killed/big2.tap" ] || { echo "Error: a killed tape64.exe left a partial target" >&2; exit 1; }
  fi
done
rm -f "$killed/big.tap"
echo "tape64.exe killed while writing (SIGKILL to its Wine process), new and replacing: no temporary file, target untouched"

step "Version resource and icon"
for exe in "${programs[@]}"; do
  # The version strings and resource names are UTF-16, the manifest is UTF-8.
  text="$(strings -el "$zipped/$exe.exe"; strings -a "$zipped/$exe.exe" | grep activeCodePage)"
  for want in "ProductVersion" "c64prep, the C64 image preparation suite" "GPL-2.0-or-later" "$exe.exe" "IDI_ICON1" ">UTF-8<"; do
    grep -qF -- "$want" <<<"$text" || { echo "Error: $exe.exe has no \"$want\" in its resources" >&2; exit 1; }
  done
done
echo "All six carry a version resource (product, version, licence), the icon and the UTF-8 manifest"

# ---- End to end on a virtual display, as a Polish user has the suite: the
# zip unpacked into a folder of the desktop under a user folder with Polish
# letters, in a Wine session whose locale is pl_PL (code page 1250, Polish as
# the system's locale), cartconv and pucrunch beside the programs.
step "End to end under Wine on a virtual display, as a Polish user"
export LOCPATH="$locales"
# (This shell's own C library does not see LOCPATH, and says so.)
{ export LC_ALL=pl_PL.UTF-8; } 2>/dev/null
wineserver -k 2>/dev/null || true
acp="$("$wine_cmd" reg query 'HKLM\System\CurrentControlSet\Control\Nls\CodePage' /v ACP 2>/dev/null |
  tr -d '\r' | sed -n 's/.*REG_SZ *//p')"
[ "$acp" = 1250 ] || { echo "Error: the Polish Wine session has ANSI code page '$acp', not 1250" >&2; exit 1; }
echo "Wine session in pl_PL.UTF-8: ANSI code page $acp"
gui="$check/gui"
user_folder="$WINEPREFIX/drive_c/users/Użytkownik"
desk="$user_folder/Pulpit/Kasety Żółw"
rm -rf "$gui" "$user_folder" && mkdir -p "$gui/samples" "$gui/home" "$gui/linux" "$desk"
unzip -q "$zip_file" -d "$desk"
# cartconv and pucrunch: the test stand-in (fake_tool.exe), which has no
# manifest, as those tools have none: it gets its arguments in the system's
# ANSI code page and prints them in it, as they do; its cp1250 lines are
# code page 1250 bytes. It records its arguments as they were passed.
cp "$bin/fake_tool.exe" "$desk/cartconv.exe"
cp "$bin/fake_tool.exe" "$desk/pucrunch.exe"
cp "$bin/window_style.exe" "$gui/"
printf '%s\n' 'out cartconv stand-in, arguments: $1 $2 $3 $4 $5 $6\n' 'out Input file: $4\n' \
  'out Output file: $6\n' 'cp1250 Zapisano plik Moduł (Użytkownik, Żółw)\n' 'exit 0' \
  >"$desk/cartconv.exe.script"
printf '%s\n' 'out pucrunch stand-in, arguments: $1 $2 $3 $4 $5 $6 $7 $8 $9\n' \
  'out Crunching the file: $4\n' 'cp1250 Skompresowano plik Moduł\n' 'exit 0' >"$desk/pucrunch.exe.script"
# The user's files, by Polish names: a recording, a version 0 TAP image, the
# small BASIC program, a cartridge image.
"$root/scripts/make-samples.sh" "$linux" "$gui/samples"
cp "$gui/samples/sample.wav" "$desk/Żółw.wav"
cp "$gui/samples/hi.prg" "$desk/Moduł.prg"
cp "$gui/samples/sample.crt" "$desk/Moduł.crt"
# Version 0: long pulses are single zero bytes.
{ printf 'C64-TAPE-RAW\x00\x00\x00\x00\xad\x0d\x00\x00'; head -c 2000 /dev/zero | tr '\0' '\60'
  printf '\x00'; head -c 1500 /dev/zero | tr '\0' '\102'; } >"$desk/Stara Łódź.tap"
winpath() { wrun winepath -w "$1" | tr -d '\r'; }
desk_win="$(winpath "$desk")"
case "$desk_win" in
  'C:\users\Użytkownik\Pulpit\Kasety Żółw') ;;
  *) echo "Error: the desktop folder is $desk_win under Wine" >&2; exit 1 ;;
esac

# Screenshots into the build folder; C64_REFRESH_SCREENSHOTS=1 refreshes the
# tracked ones instead.
if [ "${C64_REFRESH_SCREENSHOTS:-0}" = 1 ]; then
  shots="$root/docs/screenshots/windows"
else
  shots="$out/screenshots"
fi
mkdir -p "$shots"
display=":$((190 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
gui_pids=()
cleanup_gui() {
  for pid in "${gui_pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup_gui EXIT
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
# A new Wine session, on this display, with Qt's own choice of platform.
qt_platform default

# start_program TITLE COMMAND...: starts a program in the folder of its file
# (the last word) and waits for its window; sets $window and $program_pid.
start_program() {
  local title="$1"
  shift
  (cd "$(dirname "${!#}")" && exec "$@" >/dev/null 2>&1) &
  program_pid=$!
  gui_pids+=("$program_pid")
  window="$(timeout 60 xdotool search --sync --onlyvisible --name "^$title\$" | head -1)"
  sleep 2
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.7; }
# Puts text where the focus is, through the clipboard: typed keys reach a Wine
# program only for the letters of the X keyboard map, which has no Polish
# ones. Replaces what the field held.
put_text() {
  printf '%s' "$1" | xclip -selection clipboard -i
  sleep 0.3
  xdotool key ctrl+a ctrl+v
  sleep 0.3
}
# Answers the file dialog that has the focus. Without a window manager the
# window's first click after a dialog only makes it active again: where the
# window sets $neutral ("x y" of a spot without a control), a click there
# does that.
neutral=""
answer() {
  sleep 1.5
  put_text "$1"
  xdotool key Return
  sleep 1.5
  if [ -n "$neutral" ]; then
    # shellcheck disable=SC2086 # two numbers
    click $neutral
  fi
}
# wait_until COMMAND...: waits (up to a minute) until COMMAND succeeds.
wait_until() {
  for _ in $(seq 600); do "$@" 2>/dev/null && return 0; sleep 0.1; done
  echo "Error: waited in vain for: $*; the screen then: $out/screen-at-failure.png" >&2
  import -window root "$out/screen-at-failure.png" || true
  exit 1
}
wait_for() { wait_until test -e "$1"; }
stop_program() {
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
}
# log_text X Y: the whole log pane at X, Y of the window, as it shows it
# (selected and copied with the keyboard, read from the clipboard).
log_text() {
  click "$1" "$2"
  xdotool key ctrl+a ctrl+c
  sleep 1
  xclip -o -selection clipboard | tr -d '\r'
}
# has_line TEXT LINE: the log text holds LINE as a whole line.
has_line() {
  grep -qxF -- "$2" <<<"$1" || {
    echo "Error: the log has no line \"$2\"; it holds:" >&2
    echo "$1" >&2
    exit 1
  }
}
# frame TITLE WORDS: the shown window's frame, as Windows holds it, is WORDS
# (no sizing border, no maximise box), and it tells the X window manager a
# fixed size: minimum and maximum the window's own.
frame() {
  local style
  style="$(wrun "$gui/window_style.exe" "$1" | tr -d '\r' | head -1)"
  [ "$style" = "$2" ] || { echo "Error: $1's frame is \"$style\", not \"$2\"" >&2; exit 1; }
  local hints size
  hints="$(xprop -id "$window" WM_NORMAL_HINTS)"
  size="$(xwininfo -id "$window" | sed -n 's/^ *Width: //p;s/^ *Height: //p' | tr '\n' ' ' |
    sed 's/ \(.*\) $/ by \1/')"
  grep -qF "program specified minimum size: $size" <<<"$hints" &&
    grep -qF "program specified maximum size: $size" <<<"$hints" ||
    { echo "Error: $1 gives the window manager no fixed size $size: $hints" >&2; exit 1; }
  echo "$1: frame \"$style\", fixed at $size for the window manager"
}

# Velmora: the version 0 image and the recording converted, the version 1
# question for the converted Żółw.tap, the recording analysed into a T64 file.
start_program Velmora "$wine_cmd" "$desk/velmora.exe"
frame Velmora "caption sysmenu minimize"
click 65 381                # the page "WAV/TAP v.0->TAP v.1"
click 421 378               # Start: input, then output
answer "$desk_win\\Stara Łódź.tap"
answer "$desk_win\\Łódź nowa"
wait_for "$desk/Łódź nowa.tap"
click 421 378
answer "$desk_win\\Żółw.wav"
answer "$desk_win\\Żółw"
wait_for "$desk/Żółw.tap"
sleep 1
click 421 378               # Żółw.tap is version 1 now: the question comes
answer "$desk_win\\Żółw.tap"
box="$(timeout 20 xdotool search --sync --onlyvisible --name '^Confirm$' | head -1)" ||
  { echo "Error: no version 1 question for Żółw.tap" >&2; exit 1; }
xdotool key n               # No: nothing is run
box_gone() { [ -z "$(xdotool search --onlyvisible --name '^Confirm$')" ]; }
wait_until box_gone
echo "Velmora: the version 1 question came for Żółw.tap (window $box), answered No"
click 190 381               # the page "WAV/TAP->T64/P00"
click 130 407               # the input box
put_text "$desk_win\\Żółw.wav"
click 15 455                # T64
click 421 378               # Start: the T64 file
answer "$desk_win\\Żółw.t64"
wait_for "$desk/Żółw.t64"
sleep 2
import -window "$window" "$shots/velmora.png"
log="$(log_text 300 340)"
stop_program
# The same runs of the Linux tape64 on the same names (a T64 file holds its
# tape's name); what it writes after the file's name.
cp "$desk/Żółw.wav" "$desk/Stara Łódź.tap" "$gui/linux/"
wrote="$("$linux/tape64" -i:"$gui/linux/Żółw.wav" -v0:100 -y -or:"$gui/linux/Żółw" |
  sed -n 's/^Wrote "[^"]*": //p')"
has_line "$log" "tape64 -i:\"$desk_win\\Żółw.wav\" -y -s:1.0 -ot:\"$desk_win\\Żółw.t64\""
has_line "$log" "Wrote \"$desk_win\\Żółw.tap\": $wrote"
grep -q "^Input \"$(sed 's/\\/\\\\/g' <<<"$desk_win")\\\\Żółw.wav\"" <<<"$log" ||
  { echo "Error: tape64's input line is not in the log: $log" >&2; exit 1; }
[ "$(grep -c '^tape64 -i:' <<<"$log")" = 3 ] ||
  { echo "Error: Velmora ran tape64 other than three times: $log" >&2; exit 1; }
"$linux/tape64" -i:"$gui/linux/Stara Łódź.tap" -v0:100 -y -or:"$gui/linux/Łódź nowa" >/dev/null
"$linux/tape64" -i:"$gui/linux/Żółw.wav" -y -s:1.0 -ot:"$gui/linux/Żółw.t64" >/dev/null
for file in "Łódź nowa.tap" Żółw.tap Żółw.t64; do
  cmp "$desk/$file" "$gui/linux/$file"
done
rm "$gui/linux/Żółw.wav" "$gui/linux/Łódź nowa.tap" "$gui/linux/Żółw.t64"
echo "Velmora: Stara Łódź.tap (version 0) and Żółw.wav converted, Żółw.wav analysed into Żółw.t64," \
  "the same files as the Linux tape64's; tape64's lines show the Polish names"

# Drunvik: Żółw.tap, a 5 s pause and the version 0 image (which tape64.exe
# converts first), linked; the Linux Drunvik does the same, worked the same way.
link_with() {  # link_with COMMAND... ; the input folder and output name come from $link_in, $link_out
  start_program Drunvik "$@"
  neutral="323 190"         # between the down and the link button
  sleep 1
  click 323 83              # add files
  answer "$link_in/Żółw.tap"
  sleep 1
  click 323 115             # insert a pause: 1, 2, 4, 5 ... seconds
  sleep 2.5                 # the menu rolls open
  xdotool key --delay 300 Down Down Down Down Return
  sleep 1.5
  click 323 83
  answer "$link_in/Stara Łódź.tap"
  sleep 1
  click 323 235             # link
  answer "$link_out"
  neutral=""
}
link_in="$desk_win" link_out="$desk_win\\Połączone.tap"
link_with "$wine_cmd" "$desk/drunvik.exe"
wait_for "$desk/Połączone.tap"
sleep 1
frame Drunvik "caption sysmenu"
import -window "$window" "$shots/drunvik.png"
stop_program
(
  export HOME="$gui/home" XDG_RUNTIME_DIR="$gui/home"
  link_in="$gui/linux" link_out="$gui/linux/Połączone.tap"
  link_with "$out/linux/bin/drunvik"
  wait_for "$gui/linux/Połączone.tap"
  sleep 1
  stop_program
)
cmp "$desk/Połączone.tap" "$gui/linux/Połączone.tap"
cmp "$desk/Stara Łódź.tap1.tap" "$gui/linux/Stara Łódź.tap1.tap"
echo "Drunvik: Żółw.tap, a pause and Stara Łódź.tap (converted by tape64.exe) linked into" \
  "Połączone.tap, $(stat -c %s "$desk/Połączone.tap") bytes, the same as the Linux Drunvik's"

# Ostrelle: Moduł.crt to a raw binary, through the stand-in.
start_program Ostrelle "$wine_cmd" "$desk/ostrelle.exe"
frame Ostrelle "caption sysmenu minimize"
click 184 306               # destination list
xdotool key Up Return       # "Pure Binary .bin file"
sleep 0.7
click 261 260               # Start: input, then output
answer "$desk_win\\Moduł.crt"
answer "$desk_win\\Moduł"
args_hold() { tr '\0' ' ' <"$1" | grep -q -- "$2"; }
wait_until args_hold "$desk/cartconv.exe.args" '-t bin -i'
sleep 2
import -window "$window" "$shots/ostrelle.png"
log="$(log_text 200 120)"
stop_program
has_line "$log" "Input file: $desk_win\\Moduł.crt"
has_line "$log" "Output file: $desk_win\\Moduł.BIN"
has_line "$log" "Zapisano plik Moduł (Użytkownik, Żółw)"
echo "Ostrelle: ran cartconv.exe beside it: $(tr '\0' ' ' <"$desk/cartconv.exe.args");" \
  "its code page 1250 lines show the Polish names"

# Quarnel: Moduł.prg crunched through the stand-in.
start_program Quarnel "$wine_cmd" "$desk/quarnel.exe"
frame Quarnel "caption sysmenu minimize"
click 229 260               # Run: input, then output
answer "$desk_win\\Moduł.prg"
answer "$desk_win\\Moduł spakowany.prg"
wait_until args_hold "$desk/pucrunch.exe.args" 'spakowany'
sleep 3
import -window "$window" "$shots/quarnel.png"
log="$(log_text 200 120)"
stop_program
has_line "$log" "Crunching the file: $desk_win\\Moduł.prg"
grep -qF "Skompresowano plik Moduł" <<<"$log" ||
  { echo "Error: the stand-in's code page 1250 line is not in the log: $log" >&2; exit 1; }
echo "Quarnel: ran pucrunch.exe beside it: $(tr '\0' ' ' <"$desk/pucrunch.exe.args");" \
  "its code page 1250 lines show the Polish names"

trap - EXIT
cleanup_gui
wineserver -k 2>/dev/null || true
echo "Screenshots in $shots"

step "Done"
if [ "$(git -C "$root" status --porcelain 2>/dev/null)" != "$checkout_before" ]; then
  echo "Error: the run changed the checkout:" >&2
  git -C "$root" status --short >&2
  exit 1
fi
echo "The checkout is as it was before the run"
echo "Package $zip_file: $(stat -c %s "$zip_file") bytes"
