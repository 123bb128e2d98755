// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

// Facts of the Turbo Tape format (the common turbo of home users, also
// called "Turbo 250") shared by the encoder and the decoder: one pulse per
// bit, a short one for 0 and a long one for 1, bytes most significant bit
// first with nothing between them.
namespace c64::tape64::turbo {

// Every block starts with a pilot of these bytes, then a countdown from
// kCountdownStart (some tapes start lower) down to 1, then the block's ID.
constexpr std::uint8_t kPilotByte = 0x02;
constexpr std::uint8_t kCountdownStart = 0x09;

// IDs: 0 is a data block; an odd one a header of a program relocated to the
// BASIC start on load (normally 1), an even one an absolute program (normally 2).
constexpr std::uint8_t kDataId = 0x00;
constexpr std::uint8_t kBasicId = 0x01;
constexpr std::uint8_t kAbsoluteId = 0x02;
constexpr bool isBasicId(std::uint8_t id) {
    return (id & 1) != 0;
}

// Header fields, counted from the ID: start and end address (little-endian,
// the end exclusive), the saver's timing value, the 16-byte name padded with
// blanks. Headers are longer on most tapes; only these fields are read.
constexpr std::size_t kStartOffset = 1;
constexpr std::size_t kEndOffset = 3;
constexpr std::size_t kTimingOffset = 5;
constexpr std::size_t kNameOffset = 6;
constexpr std::size_t kHeaderFieldsSize = 22;
// The common header length, ID included.
constexpr std::size_t kHeaderSize = 192;

// Where a BASIC-type program is loaded.
constexpr std::uint16_t kBasicStart = 0x0801;

// The C64 loaders' threshold between 0 and 1, in cycles.
constexpr std::uint32_t kLoaderThresholdCycles = 263;

// Bit lengths in cycles as savers write them. The documentation gives 0 as
// 200 to 216 cycles and 1 as 312 (or 320) to 348 cycles; these are the
// timings that our generator offers, in TAP units of 8 cycles.
struct Timing {
    std::uint32_t zeroCycles;
    std::uint32_t oneCycles;
};
constexpr std::array<Timing, 3> kTimings = {{{200, 312}, {208, 320}, {216, 344}}};

}  // namespace c64::tape64::turbo
