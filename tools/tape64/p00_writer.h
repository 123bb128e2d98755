#pragma once

#include "program_image.h"

#include <cstddef>
#include <optional>
#include <set>
#include <string>
#include <string_view>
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

// Hands out the P00 file names of one run: prefix, with numbering the tape
// position as two digits (or more) and "_", the safe name, and ".P00"; a name
// already handed out takes ".P01", ".P02" and so on.
class P00Namer {
  public:
    P00Namer(std::string prefix, bool numbered) : prefix_(std::move(prefix)), numbered_(numbered) {}

    std::string next(const C64Name& name, std::size_t tapePosition);

  private:
    std::string prefix_;
    bool numbered_;
    std::set<std::string> used_;
};

}  // namespace c64::tape64
