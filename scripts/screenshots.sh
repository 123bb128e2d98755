#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the README's screenshots: builds the suite, makes sample inputs (a
# tape from tapegen, a small PRG file, a cartridge image), starts each window
# on a virtual X display (Xvfb), works it with xdotool as a user would, and
# captures it into docs/screenshots/*.png.
#
# cartconv and pucrunch are taken from the PATH when they are installed. When
# one is not, an empty stand-in lets its window start as it does with the tool
# present (found line in the log); the stand-in prints nothing, so the log
# shows only what the window itself writes.
# Usage: scripts/screenshots.sh [build folder]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${1:-$root/build}"
out="$root/docs/screenshots"

C64_EXTRA_PACKAGES="xvfb xauth xdotool imagemagick" "$root/scripts/setup.sh" "$build" >/dev/null
bin="$build/bin"
# A short fixed folder, since its paths show in the windows.
work=/tmp/c64prep-screenshots
rm -rf "$work"
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

# --- sample inputs -----------------------------------------------------------
samples="$work/samples"
mkdir -p "$samples" "$work/home" "$work/tools"
"$root/scripts/make-samples.sh" "$bin" "$samples"

for tool in cartconv pucrunch; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed: its window starts with an empty stand-in"
    printf '#!/bin/sh\nexit 0\n' >"$work/tools/$tool"
    chmod +x "$work/tools/$tool"
  fi
done

# --- the display -------------------------------------------------------------
display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
pids+=($!)
export DISPLAY="$display"
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
export HOME="$work/home" XDG_RUNTIME_DIR="$work/home" LC_ALL=C.UTF-8
export PATH="$bin:$work/tools:$PATH"

# Starts a program and waits for its window; sets $window.
start() {
  "$bin/$1" 2>/dev/null &
  program_pid=$!
  pids+=("$program_pid")
  window="$(xdotool search --sync --onlyvisible --name "^$2\$" | head -1)"
  sleep 1
}
click() { xdotool mousemove --window "$window" "$1" "$2" click 1; sleep 0.5; }
type_line() { xdotool type --delay 5 "$1"; sleep 0.2; }
# Answers the file dialog that has the focus.
answer() { sleep 0.8; type_line "$1"; xdotool key Return; sleep 0.8; }
capture() {
  import -window "$window" "$out/$1.png"
  kill "$program_pid" 2>/dev/null || true
  wait "$program_pid" 2>/dev/null || true
  echo "wrote docs/screenshots/$1.png"
}

mkdir -p "$out"

# Velmora: analysis of the sample recording with our tape64.
start velmora Velmora
click 130 407              # the input box
type_line "$samples/sample.wav"
click 421 378              # Start
sleep 3
capture velmora

# Velmora's tape map of a loader with Turbo Tape files, slightly worn: the
# analysis, then "Show tape map" from the log's context menu (its last entry).
start velmora Velmora
click 130 407              # the input box
type_line "$samples/turbo.wav"
click 421 378              # Start
sleep 3
xdotool mousemove --window "$window" 260 200 click 3
sleep 0.5
xdotool key Up Return
map="$(xdotool search --sync --onlyvisible --name "^Tape map - turbo.wav\$" | head -1)"
sleep 3
import -window "$map" "$out/tape-map.png"
kill "$program_pid" 2>/dev/null || true
wait "$program_pid" 2>/dev/null || true
echo "wrote docs/screenshots/tape-map.png"

# Drunvik: the sample tape, a 5 s pause and the tape of the small PRG.
start drunvik Drunvik
click 323 83               # add files
answer "$samples/sample.tap"
click 323 115              # insert a pause: 1, 2, 4, 5 ... seconds
xdotool key Down Down Down Down Return
sleep 0.5
click 323 83
answer "$samples/hi.tap"
capture drunvik

# Ostrelle: the sample cartridge image to a raw binary.
start ostrelle Ostrelle
click 184 306              # destination list
xdotool key Up Return      # "Pure Binary .bin file"
sleep 0.5
click 261 260              # Start: input, then output
answer "$samples/sample.crt"
answer "$samples/sample"    # the dialog adds ".BIN"
sleep 1
capture ostrelle

# Quarnel: its options as it starts.
start quarnel Quarnel
capture quarnel
