// SPDX-License-Identifier: GPL-2.0-or-later
#pragma once

#include "rom_tape_encoder.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Programs for sample tapes: two small built-in ones, and PRG files.
namespace c64::tape64 {

// A BASIC program from its lines: each line's number and tokenised bytes.
// The line links are computed for loading at 0x0801.
std::vector<std::uint8_t> basicProgram(
    const std::vector<std::pair<std::uint16_t, std::vector<std::uint8_t>>>& lines);

// "HELLO" (a relocatable BASIC program that prints a greeting) and "COLOURS"
// (an absolute machine-code program at 0xC000 that cycles the border colour).
std::vector<TapeProgram> samplePrograms();

// A program from the bytes of a PRG file (load address, then data), named
// `name`; nothing when the file has no load address. A program loading at
// 0x0801 is saved as relocatable, any other as absolute.
std::optional<TapeProgram> programFromPrg(std::span<const std::uint8_t> prg, std::string_view name);

}  // namespace c64::tape64
