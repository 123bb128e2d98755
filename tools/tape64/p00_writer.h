// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "program_image.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// P00 files: a 26-byte header with the C64 name, then the program as a PRG
// (load address and data), named after the prefix and the C64 name.
namespace c64::tape64 {

constexpr std::size_t kP00HeaderSize = 26;

// The whole P00 file for one program.
std::vector<std::uint8_t> p00Image(const ProgramImage& program);

// The C64 name made safe for a file name: letters to lower case, anything that
// is not a letter, digit, dash or underscore to "_", "noname" when the name is
// empty.
std::string safeFileName(const C64Name& name);

// The extensions of one name run from ".p00" to this one.
constexpr unsigned kLastP00Extension = 99;

// Hands out the P00 file names of one run: prefix, with numbering the tape
// position as two digits (or more) and "_", the safe name, and ".p00" (lower
// case: every reader accepts it, some only it); a name already handed out
// takes ".p01", ".p02" and so on up to ".p99". Each name costs the same
// however many came before.
class P00Namer {
  public:
    P00Namer(std::string prefix, bool numbered) : prefix_(std::move(prefix)), numbered_(numbered) {}

    // The next file name for `name`, or nothing when ".p99" is taken already.
    std::optional<std::string> next(const C64Name& name, std::size_t tapePosition);

  private:
    std::string prefix_;
    bool numbered_;
    // Names without extension, and how many extensions each has taken. The
    // extension has a fixed length and the safe name no ".", so different
    // names never give the same file name.
    std::unordered_map<std::string, unsigned> taken_;
};

}  // namespace c64::tape64
