#pragma once

#include "program_image.h"

#include <cstdint>
#include <string_view>
#include <vector>

// The T64 tape container: a 64-byte header, one 32-byte directory entry per
// program, then the programs' data without load addresses.
namespace c64::tape64 {

constexpr std::size_t kT64HeaderSize = 64;
constexpr std::size_t kT64EntrySize = 32;
constexpr std::size_t kT64TapeNameSize = 24;

// The whole T64 file for `programs`, in order. The tape name is shown in
// upper case, cut to 24 characters and padded with blanks. Each program's end
// address is one past its last byte (0x0000 for a program ending at 0xFFFF).
std::vector<std::uint8_t> t64Image(const std::vector<ProgramImage>& programs,
                                   std::string_view tapeName);

}  // namespace c64::tape64
