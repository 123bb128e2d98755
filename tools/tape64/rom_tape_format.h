// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <cstddef>
#include <cstdint>

// Facts of the standard C64 ROM tape format shared by the encoder and the
// decoder.
namespace c64::tape64::rom {

// Nominal pulse lengths in TAP units (tap::kCyclesPerUnit) at PAL speed.
constexpr std::uint32_t kShortUnits = 0x30;
constexpr std::uint32_t kMediumUnits = 0x42;
constexpr std::uint32_t kLongUnits = 0x56;

// Leader lengths in short pulses.
constexpr std::size_t kFirstHeaderLeader = 27136;
constexpr std::size_t kDataLeader = 5376;
constexpr std::size_t kRepeatLeader = 79;
constexpr std::size_t kTrailer = 78;

constexpr std::size_t kCountdownSize = 9;
constexpr std::uint8_t kFirstCountdown = 0x89;   // 0x89 down to 0x81
constexpr std::uint8_t kRepeatCountdown = 0x09;  // 0x09 down to 0x01

// Pulses per byte: the long-medium marker, eight data bits and the parity bit
// as pairs.
constexpr std::size_t kPulsesPerByte = 20;

// Header block payload.
constexpr std::size_t kHeaderSize = 192;
constexpr std::size_t kHeaderNameOffset = 5;
constexpr std::size_t kHeaderExtraOffset = 21;
constexpr std::size_t kHeaderExtraSize = 171;

// File types in the header's first byte.
constexpr std::uint8_t kRelocatableProgram = 1;
constexpr std::uint8_t kDataFileBlock = 2;
constexpr std::uint8_t kAbsoluteProgram = 3;
constexpr std::uint8_t kDataFileHeader = 4;
constexpr std::uint8_t kEndOfTape = 5;

// Where a relocatable program is loaded.
constexpr std::uint16_t kBasicStart = 0x0801;

// The length of a program's data from its header addresses; the end is one
// past the last byte, so 0x0000 stands for 0x10000. Zero when the end lies
// before the start.
constexpr std::uint32_t programLength(std::uint16_t start, std::uint16_t end) {
    const std::uint32_t stop = end == 0 ? 0x10000u : end;
    return stop >= start ? stop - start : 0;
}

}  // namespace c64::tape64::rom
