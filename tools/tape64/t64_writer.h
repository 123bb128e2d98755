// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "program_image.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The T64 tape container: a 64-byte header, one 32-byte directory entry per
// program, then the programs' data without load addresses.
namespace c64::tape64 {

constexpr std::size_t kT64HeaderSize = 64;
constexpr std::size_t kT64EntrySize = 32;
constexpr std::size_t kT64TapeNameSize = 24;

// The most programs one T64 file holds: its entry count is 16-bit.
constexpr std::size_t kT64MaxPrograms = 0xFFFF;

// Why `programs` cannot go into one T64 file (too many of them, or data
// beyond the 32-bit offsets of its directory), or nothing when they can.
std::optional<std::string> t64Refusal(const std::vector<ProgramImage>& programs);

// The whole T64 file for `programs` (which t64Refusal accepts), in order. The tape name is shown in
// upper case, cut to 24 characters and padded with blanks. Each program's end
// address is one past its last byte (0x0000 for a program ending at 0xFFFF).
std::vector<std::uint8_t> t64Image(const std::vector<ProgramImage>& programs,
                                   std::string_view tapeName);

}  // namespace c64::tape64
