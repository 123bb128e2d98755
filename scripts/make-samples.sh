#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-2.0-or-later
# Makes the sample inputs the screenshots and the Windows end-to-end runs use:
# tapegen's tape as WAV and TAP, a small BASIC program (10 PRINT "HI") as PRG
# and on tape, and a generic 8 KiB cartridge as a CRT image.
# Usage: scripts/make-samples.sh FOLDER-WITH-TAPEGEN OUTPUT-FOLDER
set -euo pipefail
bin="$1"
samples="$2"
mkdir -p "$samples"
"$bin/tapegen" -o:"$samples/sample.wav" >/dev/null
"$bin/tapegen" -o:"$samples/sample.tap" >/dev/null
# A loader in the ROM format and a Turbo Tape file, a little noisy.
"$bin/tapegen" -o:"$samples/turbo.wav" -turbo -snr:26 -clicks:4 >/dev/null
# 10 PRINT "HI", loaded at $0801.
printf '\x01\x08\x0b\x08\x0a\x00\x99\x22\x48\x49\x22\x00\x00\x00' >"$samples/hi.prg"
"$bin/tapegen" -o:"$samples/hi.tap" -p:"$samples/hi.prg" >/dev/null
# Header, one CHIP packet at $8000 whose ROM starts with the reset vectors and
# the "CBM80" signature.
{
  printf 'C64 CARTRIDGE   \x00\x00\x00\x40\x01\x00\x00\x00\x00\x01\x00\x00\x00\x00\x00\x00'
  printf 'SAMPLE'; head -c 26 /dev/zero
  printf 'CHIP\x00\x00\x20\x10\x00\x00\x00\x00\x80\x00\x20\x00'
  printf '\x09\x80\x09\x80\xc3\xc2\xcd\x38\x30'
  head -c 8183 /dev/zero | tr '\0' '\352'
} >"$samples/sample.crt"
