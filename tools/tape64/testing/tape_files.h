// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "program_image.h"
#include "rom_tape_encoder.h"

#include <cstdint>
#include <optional>
#include <ostream>
#include <vector>

namespace c64::tape64 {
// Failures show a program by its name, load address and size.
void PrintTo(const ProgramImage& program, std::ostream* os);
}  // namespace c64::tape64

// Test helpers that make tapes and read the containers back, independently of
// the writers under test.
namespace c64::tape64::testing {

// A program with `size` bytes of varied data.
TapeProgram testProgram(const char* name, std::uint16_t start, std::size_t size, std::uint8_t seed);

// The pulses of a tape holding `programs`, with short leaders (the decoder
// needs no particular length) and `pause` seconds between programs.
RomTapeEncoder encodeTape(const std::vector<TapeProgram>& programs,
                          LeaderLengths leaders = {1500, 500, rom::kRepeatLeader, rom::kTrailer},
                          double pause = 0.5);

// A whole TAP version 1 file of those pulses.
std::vector<std::uint8_t> tapOf(const Pulses& pulses);

// A TAP data section read whole, byte by byte, written apart from the
// streaming reader as its oracle: the pulses (a version 0 zero byte as
// `zeroCycles`, long pulses split as appendPulse splits them, a record cut
// off at the end left out) and the version 1 form (zero bytes as long-pulse
// records, a record cut off at the end left out).
Pulses wholeTapPulses(std::uint8_t version, const std::vector<std::uint8_t>& data,
                      std::uint64_t zeroCycles);
std::vector<std::uint8_t> wholeTapVersion1Data(std::uint8_t version,
                                               const std::vector<std::uint8_t>& data,
                                               std::uint64_t zeroCycles);

// What a program looks like once extracted.
ProgramImage imageOf(const TapeProgram& program);
// The bytes of the program as a PRG file: its load address, low byte first,
// then its data.
std::vector<std::uint8_t> prgOf(const TapeProgram& program);

// Reads the programs of a T64 file: directory entries and their data. Nothing
// when the layout is broken.
std::optional<std::vector<ProgramImage>> readT64(const std::vector<std::uint8_t>& file);

// Reads a P00 file; nothing when its header is wrong.
std::optional<ProgramImage> readP00(const std::vector<std::uint8_t>& file);

}  // namespace c64::tape64::testing
